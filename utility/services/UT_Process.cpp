/*
 * Starts, watches and ends child processes, and builds on that to run editors, terminals and
 * dialogs; temporary names and a few older system calls follow. Commands arrive as one line or as
 * a word list and end as a null-terminated array, which forkSpawn runs through execChild. While it
 * forks, temporary signal handlers make a signalled child leave instead of running the parent's
 * handlers. A foreground child's id goes back to the caller, who has to wait for it once, while a
 * background program is started through a short-lived middle child that is reaped here.
 */
#include "UT_Process.h"

#include "UT_EnvControl.h"
#include "UT_Environment.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_WorkArgs.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/msg.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

const int theMaxSpawnArgs = 16384;
const int theMaxSignals = 64;
// Counted in bytes. It limits both the text handed to a dialog and the answer read back from one.
const size_t theMaxMessage = 511;

const int theSpawnSignals[] = {SIGFPE,  SIGILL,  SIGABRT, SIGBUS,
                               SIGSEGV, SIGQUIT, SIGTERM};
const int theSpawnSignalCount =
    (int)(sizeof(theSpawnSignals) / sizeof(theSpawnSignals[0]));

// Set only around fork: the id of the spawning process and the actions that
// the spawn handler replaced.
volatile pid_t theSpawningPid = 0;
struct sigaction theSavedActions[theMaxSignals];

UT_WaitCallback theWaitCallback = nullptr;

// Any process but the spawning one is a child that has not reached its exec
// yet: it leaves as a failed spawn. The spawning process passes the signal
// on; a default action is carried out by raising the signal again once this
// handler returns.
void
spawnHandler(int sig, siginfo_t *info, void *context)
{
    if (sig <= 0 || sig >= theMaxSignals)
        return;
    // _exit skips the exit callbacks and stdio buffers, which the child merely inherited from the
    // spawning process.
    if (::getpid() != theSpawningPid)
        ::_exit(UT_SPAWN_FAILED);

    const struct sigaction &old = theSavedActions[sig];
    if (old.sa_flags & SA_SIGINFO)
    {
        if (old.sa_sigaction)
            old.sa_sigaction(sig, info, context);
        return;
    }
    if (old.sa_handler == SIG_IGN)
        return;
    if (old.sa_handler == SIG_DFL)
    {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    old.sa_handler(sig);
}

void
installSpawnHandlers()
{
    // The id must be set before the first handler goes in; otherwise a signal arriving in between
    // would make the spawning process take itself for a child and exit.
    theSpawningPid = ::getpid();
    std::memset(theSavedActions, 0, sizeof(theSavedActions));

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = spawnHandler;
    sa.sa_flags = SA_RESTART | SA_SIGINFO | SA_NOCLDSTOP;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < theSpawnSignalCount; ++i)
        ::sigaction(theSpawnSignals[i], &sa,
                    &theSavedActions[theSpawnSignals[i]]);
}

void
restoreSpawnHandlers()
{
    // The handlers come out before the id is cleared, for the same reason: with an id of 0,
    // spawnHandler would end the spawning process itself.
    for (int i = 0; i < theSpawnSignalCount; ++i)
        ::sigaction(theSpawnSignals[i], &theSavedActions[theSpawnSignals[i]],
                    nullptr);
    theSpawningPid = 0;
}

// Folds a wait status into one number: exit(3) gives 3 and death by SIGKILL gives 9. Callers
// therefore cannot tell a signal from an equal exit code.
int
decodeStatus(int status)
{
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return WEXITSTATUS(status);
}

// waitpid for one child, retried on EINTR; stopped children are waited past.
pid_t
waitChild(pid_t pid, int &status, int options)
{
    for (;;)
    {
        pid_t r = ::waitpid(pid, &status, options);
        if (r < 0 && errno == EINTR)
            continue;
        // With WNOHANG a result of 0 leaves status unfilled, so the id is tested before the status
        // is looked at.
        if (r > 0 && WIFSTOPPED(status))
            continue;
        return r;
    }
}

// ---- writing from a child (async-signal-safe calls only) --------------------

void
writeAll(int fd, const void *data, size_t len)
{
    const char *p = (const char *)data;
    while (len > 0)
    {
        ssize_t n = ::write(fd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        // Write errors are dropped, since the child has nowhere left to report them.
        if (n <= 0)
            return;
        p += n;
        len -= (size_t)n;
    }
}

void
writeText(int fd, const char *text)
{
    if (text)
        writeAll(fd, text, std::strlen(text));
}

// " %3d: " of the argument list.
void
writeIndex(int fd, int index)
{
    char buf[24];
    char digits[16];
    int nd = 0;
    unsigned v = (unsigned)index;
    // The digits come out last first and are copied back in reverse; the do loop makes sure that 0
    // still gets one. Index 7 becomes three blanks, 7, a colon and a blank.
    do
    {
        digits[nd++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    int n = 0;
    buf[n++] = ' ';
    for (int pad = nd; pad < 3; ++pad)
        buf[n++] = ' ';
    while (nd)
        buf[n++] = digits[--nd];
    buf[n++] = ':';
    buf[n++] = ' ';
    writeAll(fd, buf, (size_t)n);
}

void
reportSpawnError(int fd, int err, char *const *argv, int argc)
{
    // The descriptor is -1 when execChild could not copy standard error, and the report is then
    // left out.
    if (fd < 0)
        return;
    char msg[256];
    writeText(fd, "Spawn Error: ");
    // The GNU form of strerror_r returns the text, which need not be in msg, so the result is
    // written and not the buffer.
    writeText(fd, ::strerror_r(err, msg, sizeof(msg)));
    writeText(fd, "\nError running ");
    writeText(fd, argv[0]);
    writeText(fd, "\nArgument list:\n");
    for (int i = 0; i < argc; ++i)
    {
        writeIndex(fd, i);
        writeText(fd, argv[i]);
        writeText(fd, "\n");
    }
}

void
reopenOnNull(int target, int flags)
{
    int fd = ::open("/dev/null", flags);
    if (fd < 0)
    {
        ::close(target);
        return;
    }
    // open returns the lowest free descriptor, which can be target itself if target was closed
    // before. Closing it then would undo the work.
    if (fd != target)
    {
        ::dup2(fd, target);
        ::close(fd);
    }
}

// Describes one spawn for the child. The pointers are borrowed and stay valid across fork, which
// copies the memory. myArgv must end with a null pointer for execvp; myArgc serves only the
// failure report.
struct ut_SpawnRequest
{
    char *const *myArgv;
    int myArgc;
    int myCloseStdin;
    bool myQuiet;
    int myStdout;     // descriptor for the child's standard output, or -1
    int myStatusPipe; // gets errno when the exec fails, or -1
};

// The child's side of a spawn: set up the standard streams and exec.
[[noreturn]] void
execChild(const ut_SpawnRequest &req)
{
    if (req.myCloseStdin)
        reopenOnNull(STDIN_FILENO, O_RDONLY);
    // The copy made by dup2 does not inherit close-on-exec, so a pipe end opened with O_CLOEXEC
    // survives the exec as standard output while its original closes.
    if (req.myStdout >= 0 && req.myStdout != STDOUT_FILENO)
        ::dup2(req.myStdout, STDOUT_FILENO);

    int errFd = STDERR_FILENO;
    if (req.myQuiet)
    {
        // The original standard error still gets a failure report; the
        // copy closes itself on a successful exec.
        errFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        // Quiet does not touch a redirected standard output, because somebody is reading it.
        if (req.myStdout < 0)
            reopenOnNull(STDOUT_FILENO, O_WRONLY);
        reopenOnNull(STDERR_FILENO, O_WRONLY);
    }

    ::execvp(req.myArgv[0], req.myArgv);

    // errno is saved at once, since the writes below can change it.
    int err = errno;
    if (req.myStatusPipe >= 0)
        writeAll(req.myStatusPipe, &err, sizeof(err));
    reportSpawnError(errFd, err, req.myArgv, req.myArgc);
    ::_exit(UT_SPAWN_FAILED);
}

// The word list as execvp wants it, cut at theMaxSpawnArgs words.
int
collectArgs(const char *const *argv, std::vector<char *> &out)
{
    out.clear();
    if (!argv || !argv[0])
        return 0;
    int argc = 0;
    while (argv[argc] && argc < theMaxSpawnArgs)
        ++argc;
    // Exactly 16384 words pass without the warning; it appears only when a further word is cut
    // off.
    if (argc == theMaxSpawnArgs && argv[argc])
        std::fprintf(stderr,
                     "Warning: (%s) command line has too many arguments.\n",
                     argv[0]);
    out.reserve((size_t)argc + 1);
    // Only pointers are stored, so the caller's words must live until the fork. The cast is there
    // because execvp takes non-const words, which it does not change.
    for (int i = 0; i < argc; ++i)
        out.push_back(const_cast<char *>(argv[i]));
    out.push_back(nullptr);
    return argc;
}

void
collectArgs(const UT_StringArray &args, std::vector<const char *> &out)
{
    out.clear();
    out.reserve((size_t)args.entries() + 1);
    // A null pointer in the middle would end the list early, hence nonNullBuffer.
    for (int i = 0; i < args.entries(); ++i)
        out.push_back(args(i).nonNullBuffer());
    out.push_back(nullptr);
}

// Forks a child that runs req (or, with background, a child that starts
// req in a grandchild and leaves at once). Returns the child's id or -1.
pid_t
forkSpawn(const ut_SpawnRequest &req, bool background)
{
    installSpawnHandlers();
    pid_t pid = ::fork();
    // Neither branch of the child returns from here, so the caller's code goes on in the spawning
    // process alone. The handlers need no reset in the child, because a successful exec puts
    // handled signals back to their defaults.
    if (pid == 0)
    {
        if (!background)
            execChild(req);
        pid_t grandchild = ::fork();
        if (grandchild == 0)
            execChild(req);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    // Reached by the spawning process whether or not the fork worked, so the replaced actions
    // always come back.
    restoreSpawnHandlers();
    return pid < 0 ? -1 : pid;
}

// Starts args in the background: the program is reparented to init, so no
// zombie stays. 0 once the exec succeeded, UT_SPAWN_FAILED when it failed,
// -1 when nothing could be started.
int
startInBackground(const char *const *argv, int closeStdin)
{
    std::vector<char *> words;
    int argc = collectArgs(argv, words);
    if (argc == 0)
        return -1;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;

    // The request carries the write end of the pipe; a failed exec sends errno through it, and a
    // successful one closes it through O_CLOEXEC.
    ut_SpawnRequest req = {words.data(), argc, closeStdin, false, -1, fds[1]};
    pid_t pid = forkSpawn(req, true);
    ::close(fds[1]);
    if (pid < 0)
    {
        ::close(fds[0]);
        return -1;
    }

    int status = 0;
    // This reaps the middle child, whose exit code says only whether the second fork worked; the
    // program itself is judged by the pipe.
    pid_t r = waitChild(pid, status, 0);
    bool forked = r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;

    // The pipe closes on the grandchild's exec; a failed exec sends errno.
    int err = 0;
    size_t got = 0;
    // Blocks until each copy of the write end is closed. That is why the copy here is closed
    // above: while it stayed open, the read would never see the end.
    while (got < sizeof(err))
    {
        ssize_t n = ::read(fds[0], (char *)&err + got, sizeof(err) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    ::close(fds[0]);

    if (!forked)
        return -1;
    return got > 0 ? UT_SPAWN_FAILED : 0;
}

bool
isSet(const char *value)
{
    return value && *value;
}

// A setting that is read once and kept (a copy: the table may change).
const char *
keptSetting(UT_StrControl slot, const char *fallback)
{
    const char *value = UT_EnvControl::getString(slot);
    // The copy is never freed. The callers keep the result in a static, so there is one copy for
    // each setting.
    return isSet(value) ? ::strdup(value) : fallback;
}

// The words of a trusted command line appended to args.
int
appendWords(UT_StringArray &args, const char *command)
{
    // The result is the number of words added, and callers take 0 as nothing to run.
    if (!command)
        return 0;
    UT_String line(command, 1);
    UT_WorkArgs words;
    int n = line.parseInPlace(words);
    for (int i = 0; i < n; ++i)
        args.append(words(i));
    return n;
}

void
stripTrailingSlash(char *s)
{
    size_t n = std::strlen(s);
    // A lone "/" stays, and only one slash is removed: "/a//" becomes "/a/".
    if (n > 1 && s[n - 1] == '/')
        s[n - 1] = '\0';
}

} // namespace

// ---- children ----------------------------------------------------------------

pid_t
UTspawn(const char *command, int closeStdin, bool quiet)
{
    if (!command)
        return -1;
    UT_String line(command, 1);
    UT_WorkArgs words;
    if (line.parseInPlace(words) == 0)
        return -1;
    return UTspawnArgs(words.getArgv(), closeStdin, quiet);
}

pid_t
UTspawnArgs(const char *const *argv, int closeStdin, bool quiet)
{
    std::vector<char *> words;
    int argc = collectArgs(argv, words);
    if (argc == 0)
        return -1;
    ut_SpawnRequest req = {words.data(), argc, closeStdin, quiet, -1, -1};
    return forkSpawn(req, false);
}

int
UTwaitForProcess(pid_t pid)
{
    // waitpid of 0 or a negative id would reap some other child.
    if (pid <= 0)
        return -1;
    int status = 0;
    if (waitChild(pid, status, 0) != pid)
        return -1;
    return decodeStatus(status);
}

void
UTsetWaitCallback(UT_WaitCallback callback)
{
    theWaitCallback = callback;
}

// The three helpers tell the callback the phase of a wait: 0 at the start, 1 after each nap, 2 at
// the end. Each one checks the pointer anew, so the callback may be removed in the middle of a
// wait.
void
UTwaitCallbackBegin()
{
    if (theWaitCallback)
        theWaitCallback(0);
}

void
UTwaitCallbackStep()
{
    if (theWaitCallback)
        theWaitCallback(1);
}

void
UTwaitCallbackEnd()
{
    if (theWaitCallback)
        theWaitCallback(2);
}

int
UTwaitForProcessWithCallback(pid_t pid)
{
    if (!theWaitCallback)
        return UTwaitForProcess(pid);

    UTwaitCallbackBegin();
    // UTcheckProcess leaves the status alone for an id of 0 or less, so the caller then gets -1,
    // as from UTwaitForProcess.
    int status = -1;
    while (UTcheckProcess(pid, &status))
    {
        UTnap(10);
        UTwaitCallbackStep();
    }
    UTwaitCallbackEnd();
    return status;
}

// True means still running. The call that finds the child finished also reaps it, so its status
// can be had only once; asking again returns false with -1.
bool
UTcheckProcess(pid_t pid, int *status)
{
    if (pid <= 0)
        return false;
    int st = 0;
    pid_t r = waitChild(pid, st, WNOHANG);
    if (r == 0)
        return true;
    if (status)
        *status = r == pid ? decodeStatus(st) : -1;
    return false;
}

bool
UTisAnyProcessRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only tests whether the process exists. EPERM means that it does but belongs to
    // someone else. Unlike UTcheckProcess, this works for processes that are not children, and it
    // counts an unreaped child as running.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool
UTkillProcess(pid_t pid)
{
    // The test for a positive id matters: kill with 0 reaches the whole process group, and with -1
    // nearly every process of the user. The child still has to be waited for afterwards.
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

bool
UTterminateProcess(pid_t pid)
{
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

// Moves the program into a child and ends the foreground process. Only the child returns, with its
// own id; a result of 0 means that the fork failed and the caller still runs in the foreground.
pid_t
UTdetachProcess(const char *programName, bool daemon)
{
    const char *name = programName ? programName : "";

    // Buffered output belongs to the foreground process alone.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
    {
        if (daemon)
        {
            ::syslog(LOG_AUTH | LOG_CRIT, "%s: Can't fork: %m", name);
            std::exit(1);
        }
        std::fprintf(stderr, "WARNING: %s cannot fork: %s\n", name,
                     std::strerror(errno));
        std::fprintf(stderr, "         Background jump failed.\n");
        return 0;
    }
    if (pid > 0)
    {
        // The program goes on in the child: its exit callbacks and stdio
        // buffers are the child's, so the foreground leaves with _exit.
        UTnap(1000);
        ::_exit(0);
    }

    ::signal(SIGTTOU, SIG_IGN);
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGTSTP, SIG_IGN);
    // setsid fails for a process group leader, which a freshly forked child is not.
    if (::setsid() < 0)
    {
        if (daemon)
            ::syslog(LOG_AUTH | LOG_ERR, "%s: Can't set session id: %m", name);
        else
            std::fprintf(stderr, "WARNING: %s can't set session id: %s\n",
                         name, std::strerror(errno));
    }
    // After a successful setsid there is no controlling terminal and this open fails. It matters
    // when setsid failed and the terminal has to be given up explicitly.
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty >= 0)
    {
        ::ioctl(tty, TIOCNOTTY, 0);
        ::close(tty);
    }

    if (daemon)
    {
        for (int fd = 3; fd < 256; ++fd)
            ::close(fd);
        reopenOnNull(STDIN_FILENO, O_RDONLY);
        reopenOnNull(STDOUT_FILENO, O_WRONLY);
        reopenOnNull(STDERR_FILENO, O_WRONLY);
        // Staying in the root directory keeps no mounted file system busy; a failure is ignored.
        if (::chdir("/") != 0)
        {
        }
        // Files the daemon creates are not writable by everyone.
        ::umask(022);
        ::syslog(LOG_INFO, "%s (%d): Started", name, (int)::getpid());
    }
    return ::getpid();
}

int
UTexecute(const char *command, bool wait, int closeStdin)
{
    if (!command)
        return -1;
    // The two paths differ: without wait a shell interprets the line, closeStdin plays no part and
    // the result is the raw status of system. With wait the line is split into words, and the
    // result is an exit code or signal number.
    if (!wait)
        return ::system(command);
    pid_t pid = UTspawn(command, closeStdin, false);
    if (pid < 0)
        return -1;
    return UTwaitForProcessWithCallback(pid);
}

int
UTexecuteArgs(const UT_StringArray &args, bool wait, int closeStdin)
{
    if (args.entries() == 0)
        return -1;
    std::vector<const char *> argv;
    collectArgs(args, argv);
    // 0 from this path means that the program was started; with wait it means that the program
    // ended with exit code 0.
    if (!wait)
        return startInBackground(argv.data(), closeStdin);
    pid_t pid = UTspawnArgs(argv.data(), closeStdin, false);
    if (pid < 0)
        return -1;
    return UTwaitForProcessWithCallback(pid);
}

int
UTsystem(const char *command)
{
    if (!command)
        return -1;
    int status = ::system(command);
    if (status == -1)
        return -1;
    return decodeStatus(status);
}

// ---- commands run for the user ----------------------------------------------

const char *
UTgetEditor(bool &windowed)
{
    static const char *const theDefaultEditor = "/usr/bin/gedit";
    const char *editor = UT_EnvControl::getString(ENV_VISUAL);
    // A program from ENV_VISUAL counts as having its own window, and so does the default editor.
    // Any other value of ENV_EDITOR, such as vi, gets a terminal from UTeditFile.
    windowed = isSet(editor);
    if (!windowed)
    {
        editor = UT_EnvControl::getString(ENV_EDITOR);
        if (!isSet(editor))
            editor = theDefaultEditor;
        windowed = std::strcmp(editor, theDefaultEditor) == 0;
    }
    return editor;
}

bool
UTeditFile(const char *file, bool wait, const char *title)
{
    bool windowed = false;
    const char *editor = UTgetEditor(windowed);
    UT_StringArray args;
    UTbuildEditArgs(args, editor, file);
    if (windowed)
        return UTrunCommandArgs(args, wait);
    return UTrunInTerminalArgs(args, wait, title);
}

bool
UTrunInTerminal(const char *command, bool wait, const char *title)
{
    UT_StringArray words;
    if (appendWords(words, command) == 0)
        return false;
    return UTrunInTerminalArgs(words, wait, title);
}

bool
UTrunInTerminalArgs(const UT_StringArray &command, bool wait,
                    const char *title)
{
    if (command.entries() == 0)
        return false;
    UT_StringArray args;
    UTbuildTerminalArgs(args, &command, title);
    // With wait, the status judged here is that of the terminal program, which is the direct
    // child.
    return UTexecuteArgs(args, wait, 0) == 0;
}

bool
UTopenTerminal(bool wait, const char *title)
{
    UT_StringArray args;
    UTbuildTerminalArgs(args, nullptr, title);
    return UTexecuteArgs(args, wait, 0) == 0;
}

bool
UTrunCommand(const char *command, bool wait)
{
    UT_StringArray words;
    if (appendWords(words, command) == 0)
        return false;
    return UTrunCommandArgs(words, wait);
}

bool
UTrunCommandArgs(const UT_StringArray &args, bool wait)
{
    // Standard input is taken from /dev/null, so a command run this way cannot read from the
    // terminal.
    return UTexecuteArgs(args, wait, 1) == 0;
}

pid_t
UTshowMessage(const char *text)
{
    // The setting is read on the first call; later changes to it have no effect in this process.
    static const char *theCommand =
        keptSetting(ENV_CORVANE_MESSAGE_COMMAND, "xmessage");
    UT_StringArray args;
    UTbuildCommandArgs(args, theCommand, text);
    if (args.entries() == 0)
        return -1;
    std::vector<const char *> argv;
    collectArgs(args, argv);
    // Returns while the message is still showing, so the caller gets the id and has to wait for
    // the child.
    return UTspawnArgs(argv.data(), 0, false);
}

bool
UTconfirm(const char *question)
{
    // The default command prints the label of the chosen button. Yes ends it with code 1, so the
    // answer is taken from its output and not from its exit code.
    static const char *theCommand = keptSetting(
        ENV_CORVANE_CONFIRM_COMMAND, "xmessage -buttons Yes:1,No:2 -print");
    UT_StringArray args;
    UTbuildCommandArgs(args, theCommand, question);
    return UTconfirmArgs(args);
}

bool
UTconfirmArgs(const UT_StringArray &args)
{
    if (args.entries() == 0)
        return false;
    std::vector<const char *> argv;
    collectArgs(args, argv);
    std::vector<char *> words;
    int argc = collectArgs(argv.data(), words);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ut_SpawnRequest req = {words.data(), argc, 0, false, fds[1], -1};
    pid_t pid = forkSpawn(req, false);
    ::close(fds[1]);
    if (pid < 0)
    {
        ::close(fds[0]);
        return false;
    }

    // The first line of the answer, at most 511 bytes.
    char line[theMaxMessage + 1];
    size_t len = 0;
    // A pipe may deliver the line in pieces, so reading goes on until a newline, the end or 511
    // bytes. Only the new bytes are searched, and whatever follows the newline is dropped.
    while (len < theMaxMessage)
    {
        ssize_t n = ::read(fds[0], line + len, theMaxMessage - len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const char *nl = (const char *)std::memchr(line + len, '\n', (size_t)n);
        len += (size_t)n;
        if (nl)
        {
            len = (size_t)(nl - line);
            break;
        }
    }
    line[len] = '\0';
    ::close(fds[0]);
    // The read end is already closed, so a child that keeps writing gets SIGPIPE or an error
    // instead of blocking on a full pipe while it is waited for.
    UTwaitForProcess(pid);

    // Only the first three letters count, in any case: "Yes" and "yes, please" agree, while an
    // empty answer or a failed start means no.
    return ::strncasecmp(line, "yes", 3) == 0;
}

void
UTgetUserName(UT_String &name, bool validName)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit. The buffer must outlive the use of pw_name, which
    // points into it.
    std::vector<char> buf(size > 0 ? (size_t)size : 16384);
    struct passwd pw;
    struct passwd *found = nullptr;
    const char *user = "user";
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 &&
        found && isSet(found->pw_name))
        user = found->pw_name;
    name.harden(user);
    if (validName)
        name.forceValidVariableName();
}

// The text always becomes one last argument, whatever blanks it holds. An empty command leaves
// args empty, which is what the callers test for.
void
UTbuildCommandArgs(UT_StringArray &args, const char *command, const char *text)
{
    args.clear();
    if (appendWords(args, command) == 0)
        return;
    const char *t = text ? text : "";
    size_t len = std::strlen(t);
    if (len > theMaxMessage)
    {
        // Example: with a two-byte character at offsets 510 and 511, t[511] is a continuation
        // byte, so len steps back to 510. There t[510] is the lead byte, the loop stops and 510
        // bytes remain.
        len = theMaxMessage;
        // t[len] is the first byte left out: do not split its character.
        while (len > 0 && ((unsigned char)t[len] & 0xC0) == 0x80)
            --len;
    }
    UT_String cut;
    cut.harden(t, (int)len);
    args.append(cut);
}

void
UTbuildTerminalArgs(UT_StringArray &args, const UT_StringArray *command,
                    const char *title)
{
    args.clear();
    args.append("xterm");
    if (command)
    {
        args.append("-geometry");
        args.append("80x24+100+100");
    }
    if (isSet(title))
    {
        args.append("-title");
        args.append(title);
    }
    if (command)
    {
        // This option must come last, because xterm takes everything after it as the command to
        // run.
        args.append("-e");
        for (int i = 0; i < command->entries(); ++i)
            args.append((*command)(i).nonNullBuffer());
    }
}

void
UTbuildEditArgs(UT_StringArray &args, const char *editor, const char *file)
{
    args.clear();
    if (appendWords(args, editor) == 0)
        return;
    // The file name is added after the splitting, so blanks in it do not break it up.
    args.append(file ? file : "");
}

// ---- directories and names --------------------------------------------------

const char *
UTgetTmpDir()
{
    // Only the variable's name is asked of the settings table: the table's
    // own defaults are built from this directory.
    static const char *theDir = [] {
        const char *var = UT_EnvControl::getStringVar(ENV_CORVANE_TEMP_DIR);
        const char *value = CorvaneGetenv(var ? var : "CORVANE_TEMP_DIR");
        // An empty variable counts as unset. The choice is made once for the whole process, and
        // the copied text is never freed.
        if (!isSet(value))
            return (const char *)"/tmp";
        char *dir = ::strdup(value);
        stripTrailingSlash(dir);
        return (const char *)dir;
    }();
    return theDir;
}

char *
UTgetDefaultTmpDir()
{
    // The caller owns the copy and releases it with free; the same goes for UTgetDesktopDir.
    return ::strdup("/tmp");
}

char *
UTgetDesktopDir()
{
    UT_String dir("$HOME/Desktop", 1);
    dir.expandVariables();
    char *result = ::strdup(dir.nonNullBuffer());
    stripTrailingSlash(result);
    return result;
}

bool
UTgetTmpName(UT_String &name, const char *prefix)
{
    std::string path(UTgetTmpDir());
    // The directory can still end in a slash when it is "/" or was given with several.
    if (path.empty() || path.back() != '/')
        path += '/';
    // Slashes in the prefix would lead into other directories: "a/b" under /tmp becomes /tmp/a_b
    // followed by six characters chosen by mkostemp.
    for (const char *p = prefix; p && *p; ++p)
        path += *p == '/' ? '_' : *p;
    path += "XXXXXX";

    // mkostemp creates the file as it picks the name, so no other process can take it in between.
    // The empty file stays, and the caller has to remove it.
    int fd = ::mkostemp(&path[0], O_CLOEXEC);
    if (fd < 0)
    {
        name = (const char *)nullptr;
        return false;
    }
    ::close(fd);
    name.harden(path.c_str());
    return true;
}

// ---- system functions under their older names -------------------------------

int
gettimeofday(struct timeval *tv)
{
    // The two arguments select the system's function and not this overload, so there is no
    // recursion.
    return ::gettimeofday(tv, nullptr);
}

int
cftime(char *buf, const char *format, const time_t *clock)
{
    (void)format;
    if (!buf)
        return 0;
    buf[0] = '\0';
    if (!clock)
        return 0;
    struct tm tm;
    char text[64];
    // The format is ignored and the text has asctime's form without its newline: 24 characters for
    // a four-digit year, so buf needs 25 bytes. Failures return 0 and leave buf empty.
    if (!::localtime_r(clock, &tm) || !::asctime_r(&tm, text))
        return 0;
    size_t len = std::strlen(text);
    if (len > 0 && text[len - 1] == '\n')
        --len;
    std::memcpy(buf, text, len);
    buf[len] = '\0';
    return (int)len;
}

int
sysmp(int command, ...)
{
    if (command != 0)
        return 0;
    int n = ::get_nprocs_conf();
    if (n <= 0)
        n = parse_cpuinfo_for_nprocs();
    // Callers can divide by the count, as it is never less than 1.
    return n > 0 ? n : 1;
}

int
parse_cpuinfo_for_nprocs(const char *path)
{
    FILE *fp = path ? std::fopen(path, "re") : nullptr;
    if (!fp)
        return 0;
    static const char theProbed[] = "CPUs probed";
    int count = 0;
    char line[1024];
    while (std::fgets(line, sizeof(line), fp))
    {
        // Either each line starting with "processor" counts as one, or a "CPUs probed" line gives
        // the total, replaces the count so far and ends the search.
        if (std::strncmp(line, "processor", 9) == 0)
            ++count;
        else if (std::strncmp(line, theProbed, sizeof(theProbed) - 1) == 0)
        {
            // The first d in that line is the last letter of "probed", so the scan for digits
            // starts right after the label: "CPUs probed : 4" gives 4.
            const char *p = std::strchr(line, 'd') + 1;
            while (*p && (*p < '0' || *p > '9'))
                ++p;
            count = std::atoi(p);
            break;
        }
        // The rest of a line longer than the buffer starts no new line.
        size_t len = std::strlen(line);
        while (len > 0 && line[len - 1] != '\n' &&
               std::fgets(line, sizeof(line), fp))
            len = std::strlen(line);
    }
    std::fclose(fp);
    return count;
}

int
msgctl(int queueId, int command)
{
    struct msqid_ds scratch;
    // Commands that fill in a buffer get this one, and what they write is discarded.
    std::memset(&scratch, 0, sizeof(scratch));
    return ::msgctl(queueId, command, &scratch);
}

int
sproc(void (*func)(void *), unsigned flags, void *arg)
{
    (void)func;
    (void)flags;
    (void)arg;
    return 0;
}

int
usconfig(int a, int b)
{
    (void)a;
    (void)b;
    return 0;
}

int
fp_class_f(fpreal32 value)
{
    // signbit also sees the sign of a zero, which a comparison with 0 would miss: -0.0 gives 8 and
    // 0.0 gives 9. Subnormal values fall under the default and share 4 and 5 with normal ones.
    switch (std::fpclassify(value))
    {
    case FP_NAN: return 0;
    case FP_INFINITE: return std::signbit(value) ? 2 : 3;
    case FP_ZERO: return std::signbit(value) ? 8 : 9;
    default: return std::signbit(value) ? 4 : 5;
    }
}
