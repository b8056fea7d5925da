/*
 * Exercises the process helpers with real children: spawning, waiting, signalling, background
 * runs, argument lists, editor and message commands, temporary names, detaching and some system
 * functions. Children write to temporary files or to redirected output streams, which the test
 * reads back afterwards. Tests that change settings or other process-wide state mostly run their
 * body in a forked child, where a failed check becomes a numbered exit code that the parent
 * compares with 0. Work that finishes on its own time is polled with a limit of about two seconds.
 */
#include "UT_Process.h"

#include "UT_EnvControl.h"
#include "UT_Environment.h"
#include "UT_String.h"
#include "UT_StringArray.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/msg.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(UT_ProcessTest, NapInterval)
{
    struct Case
    {
        int ms;
        bool sleeps;
        int64 sec, usec;
    };
    // Whole seconds and the rest in microseconds: 2500 ms is 2 s and 500 * 1000 = 500000 us. Zero
    // and negative times mean no sleep.
    const Case cases[] = {
        {1, true, 0, 1000},       {2500, true, 2, 500000}, {10, true, 0, 10000},
        {999, true, 0, 999000},   {1000, true, 1, 0},      {60000, true, 60, 0},
        {1005, true, 1, 5000},
        {0, false, 0, 0},         {-5, false, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.ms);
        // Starting from -1 shows that both results are written even when the function returns
        // false.
        int64 s = -1, us = -1;
        EXPECT_EQ(UTnapInterval(c.ms, s, us), c.sleeps);
        EXPECT_EQ(s, c.sec);
        EXPECT_EQ(us, c.usec);
    }
}

TEST(UT_ProcessTest, NapSleeps)
{
    typedef std::chrono::steady_clock Clock;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(UTnap(15), 0);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // The bound sits just under 15 ms to leave room for rounding.
    EXPECT_GE(ms, 14.9);

    t0 = Clock::now();
    EXPECT_EQ(UTnap(0), 0);
    EXPECT_EQ(UTnap(-3), 0);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Neither call may sleep; the 5 ms only allow for scheduling.
    EXPECT_LT(ms, 5.0);
}

namespace
{

// A fresh empty file under the test temp directory, removed at the end.
class TempFile
{
public:
    TempFile()
    {
        std::string tmpl = testing::TempDir() + "ut_process_XXXXXX";
        // mkstemp writes the unique name over the X's, so it needs the string's own buffer. The
        // descriptor is closed at once because users reopen the file by its path.
        int fd = ::mkstemp(&tmpl[0]);
        if (fd >= 0)
            ::close(fd);
        myPath = tmpl;
    }
    // The result is ignored, so a test may unlink the file earlier itself.
    ~TempFile() { ::unlink(myPath.c_str()); }

    const std::string &path() const { return myPath; }
    // Opens the file anew on every call, so a polling loop sees what a child has written since. A
    // missing file reads as empty.
    std::string contents() const
    {
        std::ifstream in(myPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string myPath;
};

// Sends this process's standard output and error (and so a child's) to a
// file while it lives.
class CaptureOutput
{
public:
    CaptureOutput()
    {
        // Text already buffered must go to the real output before the descriptors are switched.
        std::fflush(nullptr);
        mySavedOut = ::dup(STDOUT_FILENO);
        mySavedErr = ::dup(STDERR_FILENO);
        // Both streams become duplicates of one open file and share its offset, so output and
        // error text follow each other in the order written and do not overwrite one another.
        int fd = ::open(myFile.path().c_str(), O_WRONLY | O_TRUNC);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CaptureOutput() { restore(); }

    // Ends the capture before reading, so later test messages reach the real output. Call it once
    // the child has ended, or its text may be incomplete.
    std::string text()
    {
        restore();
        return myFile.contents();
    }

private:
    void restore()
    {
        // A saved descriptor of -1 means already restored, which makes the destructor harmless
        // after text().
        if (mySavedOut < 0)
            return;
        // Flushing while still redirected puts text buffered during the capture into the file.
        std::fflush(nullptr);
        ::dup2(mySavedOut, STDOUT_FILENO);
        ::dup2(mySavedErr, STDERR_FILENO);
        ::close(mySavedOut);
        ::close(mySavedErr);
        mySavedOut = mySavedErr = -1;
    }

    TempFile myFile;
    int mySavedOut = -1;
    int mySavedErr = -1;
};

// Runs body in a forked child (process-wide state stays untouched here) and
// returns its result: 0 for success, else the number of the failed check.
template <typename F>
int
runInChild(F body)
{
    // Leaves the child no copy of pending text that could come out twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    // The child leaves through _exit, so neither the test framework's shutdown nor the destructors
    // of the caller's objects run there. A TempFile owned by the test therefore survives for the
    // parent to read.
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // Death by a signal is moved above the 0 to 255 range of exit codes, so SIGKILL gives 1009 and
    // cannot pass for a failed check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::vector<std::string>
words(const UT_StringArray &args)
{
    std::vector<std::string> v;
    args.toStdVectorOfStrings(v);
    return v;
}

UT_StringArray
makeArgs(std::initializer_list<const char *> list)
{
    UT_StringArray args;
    // Words are added whole, so "my file" stays one argument.
    for (const char *w : list)
        args.append(w);
    return args;
}

// A trusted command line that writes its last argument, unchanged, to path.
std::string
writerCommand(const std::string &path)
{
    // Splits into four words: the shell, -c, the script and the path. The shell takes the path as
    // $0, and the argument added by the caller becomes $1, which printf %s writes without a
    // newline. The path must hold no single quote.
    return "/bin/sh -c 'printf %s \"$1\" > \"$0\"' '" + path + "'";
}

// Text that a shell would act on in every way it can.
const char *const theNastyText =
    "it's \"quoted\"; echo $(id) `uname` \\ $HOME | cat & > x\n* ~ 'end";

// Global because the wait callback is a plain function without user data; a test clears it before
// use.
std::vector<int> thePhases;
void
recordPhase(int phase)
{
    thePhases.push_back(phase);
}

// Polls until the process runs the named program (up to 2 s).
bool
waitForExec(pid_t pid, const std::string &program)
{
    // The kernel cuts this name to 15 characters and drops the directory, so program must be a
    // short bare name.
    std::string path = "/proc/" + std::to_string(pid) + "/comm";
    for (int i = 0; i < 1000; ++i)
    {
        std::ifstream in(path);
        std::string name;
        if (std::getline(in, name) && name == program)
            return true;
        UTnap(2);
    }
    return false;
}

bool
fileExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// ---- spawning and waiting -----------------------------------------------------

TEST(UT_ProcessTest, SpawnAndWaitGiveExitCodesAndSignals)
{
    struct Case
    {
        const char *command;
        int expected;
    };
    // Exit codes and signal numbers come back in the same plain form: 3 for exit 3, 9 for a child
    // killed by signal 9. The value alone does not tell the two apart.
    const Case cases[] = {
        {"/bin/true", 0},
        {"/bin/false", 1},
        {"/bin/sh -c 'exit 3'", 3},
        {"/bin/sh -c 'kill -9 $$'", 9},
        {"true", 0}, // found along PATH
        {"/nonexistent/corvane-prog", UT_SPAWN_FAILED},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.command);
        int first, second;
        {
            // Keeps the report of the failing program out of the test's output. The block ends the
            // capture before the expectations, so their messages stay visible.
            CaptureOutput capture;
            pid_t pid = UTspawn(c.command, 0, false);
            first = UTwaitForProcess(pid);
            // Reaped: a second wait finds no child.
            second = UTwaitForProcess(pid);
        }
        EXPECT_EQ(first, c.expected);
        EXPECT_EQ(second, -1);
    }
}

TEST(UT_ProcessTest, SpawnRefusesEmptyCommands)
{
    // None of these names a program, so there is nothing to run. The -1 may be passed on to a
    // wait, which refuses it too.
    EXPECT_EQ(UTspawn(nullptr), -1);
    EXPECT_EQ(UTspawn(""), -1);
    EXPECT_EQ(UTspawn("  \t \n"), -1);
    const char *none[] = {nullptr};
    EXPECT_EQ(UTspawnArgs(none), -1);
    EXPECT_EQ(UTspawnArgs(nullptr), -1);
}

TEST(UT_ProcessTest, FailedExecReportsAndExits127)
{
    // The list numbers the program itself as 0, and "arg one" stays one entry despite its blank.
    const std::string expected =
        "Spawn Error: No such file or directory\n"
        "Error running /nonexistent/corvane-prog\n"
        "Argument list:\n"
        "   0: /nonexistent/corvane-prog\n"
        "   1: arg one\n";
    for (bool quiet : {false, true})
    {
        SCOPED_TRACE(quiet);
        CaptureOutput capture;
        const char *argv[] = {"/nonexistent/corvane-prog", "arg one", nullptr};
        int rc = UTwaitForProcess(UTspawnArgs(argv, 0, quiet));
        std::string text = capture.text();
        EXPECT_EQ(rc, UT_SPAWN_FAILED);
        // Quiet or not, the report reaches the original standard error.
        EXPECT_EQ(text, expected);
    }
}

TEST(UT_ProcessTest, QuietSilencesTheChild)
{
    const char *argv[] = {"/bin/sh", "-c", "echo out; echo err >&2", nullptr};
    // The pass without quiet proves that the child really prints to both streams, so an empty
    // capture in the other pass means silence and not a broken script.
    for (bool quiet : {true, false})
    {
        CaptureOutput capture;
        int rc = UTwaitForProcess(UTspawnArgs(argv, 0, quiet));
        std::string text = capture.text();
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(text, quiet ? "" : "out\nerr\n");
    }
}

TEST(UT_ProcessTest, CloseStdinGivesEndOfInput)
{
    TempFile input, output;
    {
        // The unnamed stream closes at the end of the statement, so the line is in the file before
        // the shell reads it.
        std::ofstream(input.path()) << "hello\n";
    }
    int savedIn = ::dup(STDIN_FILENO);
    int fd = ::open(input.path().c_str(), O_RDONLY);
    // Stops before standard input is replaced, so a failure here leaves the test process as it
    // was.
    ASSERT_GE(fd, 0);

    std::string script = "read x; printf '[%s]' \"$x\" > '" + output.path() + "'";
    const char *argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    // The child shares the file offset with this process, so each pass rewinds the file; otherwise
    // the second would start where the first shell stopped reading.
    for (int closeStdin : {0, 1})
    {
        ::dup2(fd, STDIN_FILENO);
        ::lseek(fd, 0, SEEK_SET);
        int rc = UTwaitForProcess(UTspawnArgs(argv, closeStdin, false));
        ::dup2(savedIn, STDIN_FILENO);
        EXPECT_EQ(rc, 0);
        // With its input closed the shell's read finds no line, x stays empty and the output is
        // "[]".
        EXPECT_EQ(output.contents(), closeStdin ? "[]" : "[hello]");
    }
    ::close(fd);
    ::close(savedIn);
}

TEST(UT_ProcessTest, SpawnRestoresSignalActions)
{
    struct sigaction mine, old, now;
    std::memset(&mine, 0, sizeof(mine));
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &old), 0);

    // This signal is only inspected, never changed, so its action before and after the spawn must
    // agree.
    struct sigaction segvBefore, segvAfter;
    ::sigaction(SIGSEGV, nullptr, &segvBefore);

    EXPECT_EQ(UTwaitForProcess(UTspawn("/bin/true")), 0);

    ::sigaction(SIGTERM, &old, &now);
    ::sigaction(SIGSEGV, nullptr, &segvAfter);
    // The call that put the old SIGTERM action back also handed out the one it replaced, so now
    // holds what the spawn left in force.
    EXPECT_EQ(now.sa_handler, mine.sa_handler);
    EXPECT_EQ(segvAfter.sa_sigaction, segvBefore.sa_sigaction);
    // SA_SIGINFO says which of the two handler forms is in use, so it has to match along with the
    // pointer.
    EXPECT_EQ(segvAfter.sa_flags & SA_SIGINFO, segvBefore.sa_flags & SA_SIGINFO);
}

TEST(UT_ProcessTest, KillTerminateAndCheckRunningChildren)
{
    struct Case
    {
        bool (*send)(pid_t);
        int signal;
    };
    const Case cases[] = {{UTkillProcess, SIGKILL},
                          {UTterminateProcess, SIGTERM}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.signal);
        pid_t pid = UTspawn("sleep 5");
        ASSERT_GT(pid, 0);
        // Before its exec a child ends as a failed spawn: wait for the exec.
        ASSERT_TRUE(waitForExec(pid, "sleep"));
        EXPECT_TRUE(UTisAnyProcessRunning(pid));
        // No exit code or signal gives -7, so finding it unchanged shows that checking a running
        // child leaves status alone. Once the child is reaped the same call sets it to -1.
        int status = -7;
        EXPECT_TRUE(UTcheckProcess(pid, &status));
        EXPECT_EQ(status, -7);
        EXPECT_TRUE(c.send(pid));
        // The wait returns the signal number itself, 9 for SIGKILL and 15 for SIGTERM.
        EXPECT_EQ(UTwaitForProcess(pid), c.signal);
        // Reaped: gone, and no child to check any more.
        EXPECT_FALSE(UTisAnyProcessRunning(pid));
        EXPECT_FALSE(UTcheckProcess(pid, &status));
        EXPECT_EQ(status, -1);
    }
}

TEST(UT_ProcessTest, CheckProcessReapsAnEndedChild)
{
    pid_t pid = UTspawn("/bin/sh -c 'exit 4'");
    ASSERT_GT(pid, 0);
    int status = -7;
    typedef std::chrono::steady_clock Clock;
    Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    // The check returns false once the child has ended; the deadline keeps a hanging child from
    // blocking the test.
    while (UTcheckProcess(pid, &status) && Clock::now() < end)
        UTnap(2);
    EXPECT_EQ(status, 4);
    // The check has already reaped the child, so the wait finds none.
    EXPECT_EQ(UTwaitForProcess(pid), -1);
}

TEST(UT_ProcessTest, BadProcessIdsAreRefused)
{
    EXPECT_TRUE(UTisAnyProcessRunning(::getpid()));
    EXPECT_TRUE(UTisAnyProcessRunning(1)); // exists even without permission

    // In a process group of its own, so that a signal to "group 0" could
    // only end the child.
    int rc = runInChild([] {
        ::setpgid(0, 0);
        // For kill(), 0 means the caller's own process group and -5 means group 5, so both must be
        // refused before any signal is sent.
        for (pid_t bad : {0, -5})
        {
            int status = -7;
            if (UTisAnyProcessRunning(bad)) return 1;
            if (UTkillProcess(bad)) return 2;
            if (UTterminateProcess(bad)) return 3;
            // A refused id leaves status untouched at -7, unlike a valid id without a child, which
            // sets it to -1.
            if (UTcheckProcess(bad, &status) || status != -7) return 4;
            if (UTwaitForProcess(bad) != -1) return 5;
        }
        // -1 would mean "any child": it must not reap this one.
        pid_t child = UTspawn("/bin/true");
        // Gives the child time to end, so a wait for any child would have something to take. The
        // wait for the child itself then returns 0 only if it was left alone.
        UTnap(50);
        if (UTwaitForProcess(-1) != -1) return 6;
        if (UTwaitForProcess(child) != 0) return 7;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(UT_ProcessTest, WaitCallbackSeesEveryPhase)
{
    thePhases.clear();
    UTsetWaitCallback(recordPhase);
    pid_t pid = UTspawn("/bin/sh -c 'sleep 0.05; exit 5'");
    int rc = UTwaitForProcessWithCallback(pid);
    // Cleared before the checks, since a failed ASSERT returns at once and would leave the
    // callback set for later tests.
    UTsetWaitCallback(nullptr);
    EXPECT_EQ(rc, 5);
    // Phase 0 comes at the start, 1 while waiting and 2 at the end. The child sleeps 50 ms, so at
    // least one middle call is expected.
    ASSERT_GE(thePhases.size(), 3u);
    EXPECT_EQ(thePhases.front(), 0);
    EXPECT_EQ(thePhases.back(), 2);
    for (size_t i = 1; i + 1 < thePhases.size(); ++i)
        EXPECT_EQ(thePhases[i], 1);

    // Without a callback: a plain wait.
    thePhases.clear();
    EXPECT_EQ(UTwaitForProcessWithCallback(UTspawn("/bin/false")), 1);
    // Calling a phase directly without a callback set must do nothing either.
    UTwaitCallbackBegin();
    EXPECT_TRUE(thePhases.empty());
}

TEST(UT_ProcessTest, ExecuteAndSystem)
{
    EXPECT_EQ(UTexecute("/bin/sh -c 'exit 3'", true, 0), 3);
    EXPECT_EQ(UTexecute("   ", true, 0), -1);
    EXPECT_EQ(UTexecute(nullptr, false, 0), -1);
    // The command is shell text, and its status comes back undecoded: 2 << 8 is 512. UTsystem
    // below decodes its result, so exit 3 gives 3.
    EXPECT_EQ(UTexecute("exit 2", false, 0), 2 << 8); // the raw system() result
    EXPECT_EQ(UTsystem("exit 3"), 3);
    EXPECT_EQ(UTsystem("kill -9 $$"), 9);
    EXPECT_EQ(UTsystem(nullptr), -1);
}

TEST(UT_ProcessTest, BackgroundRunsLeaveNoChildAndReportFailedPrograms)
{
    // A freshly forked process starts without children, so the final waitpid can only find ones
    // that these calls left behind.
    int rc = runInChild([] {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        if (UTexecuteArgs(makeArgs({"/bin/true"}), false, 0) != 0) return 1;
        // Even though the run is in the background, a program that cannot be started is reported
        // to the caller.
        if (UTexecuteArgs(makeArgs({"/nonexistent/x"}), false, 0) != UT_SPAWN_FAILED)
            return 2;
        if (UTexecuteArgs(UT_StringArray(), false, 0) != -1) return 3;
        if (!UTrunCommand("/bin/true", false)) return 4;
        if (UTrunCommand("/nonexistent/x -a", false)) return 5;
        // The programs were not our children: nothing is left to reap.
        int status;
        if (::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD) return 6;
        return 0;
    });
    EXPECT_EQ(rc, 0);

    // With true the result tells whether the program exited with 0, so /bin/false counts as a
    // failure. With false it tells whether the program could be started.
    EXPECT_TRUE(UTrunCommand("/bin/sh -c 'exit 0'", true));
    EXPECT_FALSE(UTrunCommand("/bin/false", true));
    EXPECT_FALSE(UTrunCommand("", true));
    EXPECT_FALSE(UTrunCommand(nullptr, false));
}

TEST(UT_ProcessTest, CallerTextReachesTheChildAsOneLiteralArgument)
{
    TempFile out;
    UT_StringArray args;
    UTbuildCommandArgs(args, writerCommand(out.path()).c_str(), theNastyText);
    // Four words come from the command and the fifth is the caller's text, kept whole although it
    // holds quotes, blanks and a newline.
    ASSERT_EQ(args.entries(), 5);
    EXPECT_STREQ(args(4).buffer(), theNastyText);

    EXPECT_EQ(UTexecuteArgs(args, true, 0), 0);
    EXPECT_EQ(out.contents(), theNastyText);

    // The same through a background run.
    ::truncate(out.path().c_str(), 0);
    // The file was emptied first, so the text found below must come from this run. It is polled
    // because the call does not wait for the program.
    ASSERT_TRUE(UTrunCommandArgs(args, false));
    typedef std::chrono::steady_clock Clock;
    Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    while (out.contents() != theNastyText && Clock::now() < end)
        UTnap(5);
    EXPECT_EQ(out.contents(), theNastyText);
}

TEST(UT_ProcessTest, CommandArgsSplitTheCommandAndCutTheText)
{
    UT_StringArray args;
    UTbuildCommandArgs(args, "xmessage -buttons Yes:1,No:2 -print", "Sure?");
    EXPECT_EQ(words(args), (std::vector<std::string>{
                               "xmessage", "-buttons", "Yes:1,No:2", "-print",
                               "Sure?"}));

    // Null text still adds a last argument, an empty one.
    UTbuildCommandArgs(args, "'/opt/my tools/msg'", nullptr);
    EXPECT_EQ(words(args), (std::vector<std::string>{"/opt/my tools/msg", ""}));

    std::string longText(600, 'a');
    UTbuildCommandArgs(args, "msg", longText.c_str());
    EXPECT_EQ(args(1).length(), 511);
    // A two-byte character on the 511-byte mark goes whole.
    std::string utf8 = std::string(510, 'a') + "\xC3\xA9" + "b";
    // The two-byte character would fill bytes 511 and 512, one past the limit, so the cut falls
    // back to 510 bytes and leaves no half character.
    UTbuildCommandArgs(args, "msg", utf8.c_str());
    EXPECT_EQ(std::string(args(1).buffer()), std::string(510, 'a'));

    for (const char *none : {"", "  ", (const char *)nullptr})
    {
        // A command without words empties the list, including what the previous call left in it,
        // and the text is not added.
        UTbuildCommandArgs(args, none, "text");
        EXPECT_EQ(args.entries(), 0);
    }
}

TEST(UT_ProcessTest, TerminalAndEditorArgs)
{
    typedef std::vector<std::string> Words;
    const char *title = "My \"T\" $(x)";
    UT_StringArray command = makeArgs({"vi", "my file"});
    UT_StringArray args;

    // The -e option must come last, because xterm takes everything after it as the command to run.
    UTbuildTerminalArgs(args, &command, title);
    EXPECT_EQ(words(args), (Words{"xterm", "-geometry", "80x24+100+100",
                                  "-title", title, "-e", "vi", "my file"}));
    // An empty title drops the option along with its value.
    UTbuildTerminalArgs(args, &command, "");
    EXPECT_EQ(words(args), (Words{"xterm", "-geometry", "80x24+100+100", "-e",
                                  "vi", "my file"}));
    // Without a command the geometry goes too, not just -e.
    UTbuildTerminalArgs(args, nullptr, title);
    EXPECT_EQ(words(args), (Words{"xterm", "-title", title}));
    UTbuildTerminalArgs(args, nullptr, nullptr);
    EXPECT_EQ(words(args), (Words{"xterm"}));

    // The editor setting is split into words, but the file name is added whole.
    UTbuildEditArgs(args, "emacs -nw", theNastyText);
    EXPECT_EQ(words(args), (Words{"emacs", "-nw", theNastyText}));
    UTbuildEditArgs(args, "'/opt/My Editor/ed'", "f");
    EXPECT_EQ(words(args), (Words{"/opt/My Editor/ed", "f"}));
    UTbuildEditArgs(args, "", "f");
    EXPECT_EQ(args.entries(), 0);

    // Nothing to run in the terminal: nothing is started.
    EXPECT_FALSE(UTrunInTerminal("  ", false, title));
}

TEST(UT_ProcessTest, EditorComesFromTheSettings)
{
    TempFile out;
    std::string writer = writerCommand(out.path());
    int rc = runInChild([&] {
        bool windowed = false;
        // Clearing both variables brings out the built-in default, which counts as windowed.
        UT_EnvControl::setStringVar(ENV_VISUAL, nullptr);
        UT_EnvControl::setStringVar(ENV_EDITOR, nullptr);
        if (std::strcmp(UTgetEditor(windowed), "/usr/bin/gedit") || !windowed)
            return 1;
        UT_EnvControl::setStringVar(ENV_EDITOR, "vi");
        // The flag was true from the call before, so false here shows that it is written for a
        // terminal editor as well.
        if (std::strcmp(UTgetEditor(windowed), "vi") || windowed) return 2;
        UT_EnvControl::setStringVar(ENV_EDITOR, "/usr/bin/gedit");
        UTgetEditor(windowed);
        if (!windowed) return 3;
        // EDITOR is still set to gedit, so this result shows that VISUAL comes first.
        UT_EnvControl::setStringVar(ENV_VISUAL, "code -w");
        if (std::strcmp(UTgetEditor(windowed), "code -w") || !windowed)
            return 4;

        // A windowed editor runs directly, the file name as one argument.
        UT_EnvControl::setStringVar(ENV_VISUAL, writer.c_str());
        // The parent reads the file once, without polling, so the edit has to be over when this
        // returns.
        if (!UTeditFile(theNastyText, true, "title")) return 5;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.contents(), theNastyText);
}

TEST(UT_ProcessTest, ShowMessageUsesTheKeptCommand)
{
    TempFile first, second;
    int rc = runInChild([&] {
        UT_EnvControl::setStringVar(ENV_CORVANE_MESSAGE_COMMAND,
                                    writerCommand(first.path()).c_str());
        pid_t pid = UTshowMessage(theNastyText);
        if (pid <= 0 || UTwaitForProcess(pid) != 0) return 1;
        // Read once: a later change of the setting is not seen.
        UT_EnvControl::setStringVar(ENV_CORVANE_MESSAGE_COMMAND,
                                    writerCommand(second.path()).c_str());
        pid = UTshowMessage("again");
        if (pid <= 0 || UTwaitForProcess(pid) != 0) return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // Both messages went to the first file, and the shell's redirection empties it on each run, so
    // the later text alone remains. The second file stays empty because its command was never
    // used.
    EXPECT_EQ(first.contents(), "again");
    EXPECT_EQ(second.contents(), "");
}

TEST(UT_ProcessTest, ConfirmReadsTheFirstLineOfTheAnswer)
{
    struct Case
    {
        const char *answer;
        bool yes;
    };
    // The first three letters decide, in either case. A leading blank spoils the match, and a yes
    // on the second line is ignored.
    const Case cases[] = {
        {"yes", true},   {"Yes please", true}, {"YES\n", true},
        {"ye", false},   {"no\nyes", false},   {"", false},
        {" yes", false}, {"No", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.answer);
        UT_StringArray args;
        // The word sh fills $0, so the answer becomes $1 and is printed as it stands.
        UTbuildCommandArgs(args, "/bin/sh -c 'printf %s \"$1\"' sh", c.answer);
        EXPECT_EQ(UTconfirmArgs(args), c.yes);
    }
    // A long answer, and one that never ends its line.
    std::string longYes = "yes" + std::string(2000, 'x') + "\nno";
    UT_StringArray args;
    // The text is cut to 511 bytes, so the child prints "yes" and 508 x's, and the line ends only
    // with the output itself.
    UTbuildCommandArgs(args, "/bin/sh -c 'printf %s \"$1\"' sh", longYes.c_str());
    EXPECT_TRUE(UTconfirmArgs(args));
    // With no program to ask, the answer counts as no.
    EXPECT_FALSE(UTconfirmArgs(UT_StringArray()));
    bool missing;
    {
        CaptureOutput capture;
        missing = UTconfirmArgs(makeArgs({"/nonexistent/ask", "yes"}));
    }
    EXPECT_FALSE(missing);

    // Through the setting: the question is echoed back as one argument.
    int rc = runInChild([] {
        UT_EnvControl::setStringVar(ENV_CORVANE_CONFIRM_COMMAND, "/bin/echo");
        // Echo returns the question as its own answer, so the outcome follows from its first
        // letters. A shell would have split it at the semicolon.
        if (!UTconfirm("Yes; rm -rf `x` $(y) 'z'?")) return 1;
        if (UTconfirm("no; echo yes")) return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(UT_ProcessTest, UserName)
{
    struct passwd *pw = ::getpwuid(::geteuid());
    UT_String name;
    UTgetUserName(name);
    // A user without a password entry is called "user".
    EXPECT_STREQ(name.buffer(), pw && pw->pw_name ? pw->pw_name : "user");

    // With true the name is made fit for an identifier: letters, digits and underscores, with no
    // digit in front.
    UTgetUserName(name, true);
    ASSERT_TRUE(name.isstring());
    EXPECT_FALSE(name(0) >= '0' && name(0) <= '9');
    // The cast matters because isalnum is undefined for negative char values.
    for (const char *p = name.buffer(); *p; ++p)
        EXPECT_TRUE(::isalnum((unsigned char)*p) || *p == '_') << name.buffer();
}

// ---- directories and names ----------------------------------------------------

namespace
{

// Sets the temporary-directory variable for a fresh process (the directory
// may be fixed while a process starts up) and restores it afterwards.
class TmpDirVariable
{
public:
    explicit TmpDirVariable(const char *value)
    {
        const char *old = CorvaneGetenv("CORVANE_TEMP_DIR");
        // Remembered apart from the text, so a variable that was unset is removed again and not
        // left behind empty.
        myHadOld = old != nullptr;
        myOld = old ? old : "";
        CorvaneSetenv("CORVANE_TEMP_DIR", value);
        // This style starts the program afresh for the death test, so the child has the new value
        // in its environment from the beginning.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    ~TmpDirVariable()
    {
        if (myHadOld)
            CorvaneSetenv("CORVANE_TEMP_DIR", myOld.c_str());
        else
            CorvaneUnsetenv("CORVANE_TEMP_DIR");
    }

private:
    bool myHadOld;
    std::string myOld;
};

} // namespace

TEST(UT_ProcessDeathTest, TmpDirIsComputedOnce)
{
    // The trailing slash is stripped, as the expected path shows. Changing the variable after the
    // first call must have no effect.
    TmpDirVariable var("/var/tmp/");
    EXPECT_EXIT(
        {
            bool first = std::strcmp(UTgetTmpDir(), "/var/tmp") == 0;
            CorvaneSetenv("CORVANE_TEMP_DIR", "/elsewhere");
            bool kept = std::strcmp(UTgetTmpDir(), "/var/tmp") == 0;
            std::_Exit(first && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(UT_ProcessDeathTest, TmpNameFailsInAMissingDirectory)
{
    // The name starts out as "stale", so a null buffer afterwards proves that a failure clears it
    // and leaves no old path to be used by mistake.
    TmpDirVariable var("/nonexistent/dir");
    EXPECT_EXIT(
        {
            UT_String name("stale", 1);
            bool made = UTgetTmpName(name, "x");
            std::_Exit(!made && name.buffer() == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(UT_ProcessTest, TmpNameIsANewPrivateFile)
{
    UT_String a, b;
    ASSERT_TRUE(UTgetTmpName(a, "ab/c"));
    ASSERT_TRUE(UTgetTmpName(b, "ab/c"));
    // The slash in the prefix turns into an underscore, so it cannot point into a subdirectory.
    std::string start = std::string(UTgetTmpDir()) + "/ab_c";
    EXPECT_EQ(std::string(a.buffer()).compare(0, start.size(), start), 0);
    // Six characters follow the prefix and make the name unique, so two calls with the same prefix
    // differ.
    EXPECT_EQ((size_t)a.length(), start.size() + 6);
    EXPECT_STRNE(a.buffer(), b.buffer());

    struct stat st;
    ASSERT_EQ(::stat(a.buffer(), &st), 0);
    // Only the owner may read or write the file. It already exists on return, so the caller has to
    // unlink it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    ::unlink(a.buffer());
    ::unlink(b.buffer());
}

TEST(UT_ProcessTest, DesktopAndDefaultTmpDir)
{
    char *tmp = UTgetDefaultTmpDir();
    EXPECT_STREQ(tmp, "/tmp");
    // The returned string belongs to the caller and is released with free(); the desktop directory
    // below follows the same rule.
    std::free(tmp);

    int rc = runInChild([] {
        CorvaneSetenv("HOME", "/home/tester");
        char *desk = UTgetDesktopDir();
        bool ok = std::strcmp(desk, "/home/tester/Desktop") == 0;
        std::free(desk);
        return ok ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

// ---- detaching ------------------------------------------------------------------

TEST(UT_ProcessTest, DetachIntoTheBackground)
{
    // Plain values sent through the pipe as raw bytes, which works because both ends are the same
    // program.
    struct Report
    {
        pid_t returned, pid, sid;
        mode_t mask;
    };
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    TempFile daemonReport;
    std::string reportPath = daemonReport.path();
    ::unlink(reportPath.c_str());

    std::fflush(nullptr);
    // Forked by hand, because detaching splits the process: the one that called it leaves with 0,
    // and the code after the call goes on in a new process. That process is not the test's child,
    // so its findings must travel through the pipe or a file.
    pid_t plain = ::fork();
    if (plain == 0)
    {
        ::close(fds[0]);
        ::umask(027);
        Report r;
        r.returned = UTdetachProcess("proctest", false);
        r.pid = ::getpid();
        r.sid = ::getsid(0);
        // The mask can only be read by setting a new one, which returns the old.
        r.mask = ::umask(0);
        ssize_t n = ::write(fds[1], &r, sizeof(r));
        ::_exit(n == (ssize_t)sizeof(r) ? 0 : 1);
    }
    ::close(fds[1]);

    pid_t daemon = ::fork();
    if (daemon == 0)
    {
        ::umask(0);
        // An extra open descriptor, there to show that a daemon closes what it inherited.
        int extra = ::open("/dev/null", O_RDONLY);
        pid_t returned = UTdetachProcess("proctest", true);
        char cwd[PATH_MAX];
        bool inRoot = ::getcwd(cwd, sizeof(cwd)) && std::strcmp(cwd, "/") == 0;
        struct stat in, null;
        // Comparing device numbers shows that standard input is /dev/null itself.
        bool nullIn = ::fstat(STDIN_FILENO, &in) == 0 &&
                      ::stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev;
        bool closed = ::fcntl(extra, F_GETFD) < 0;
        // Written under another name and renamed when complete, so the polling parent never sees
        // half a report. The report path was unlinked beforehand, which makes its appearance the
        // signal.
        std::string tmp = reportPath + ".part";
        FILE *fp = std::fopen(tmp.c_str(), "w");
        if (fp)
        {
            std::fprintf(fp, "%d %d %d %o %d %d %d", (int)(returned == ::getpid()),
                         (int)(::getsid(0) == ::getpid()), (int)(returned != 0),
                         (unsigned)::umask(0), (int)inRoot, (int)nullIn,
                         (int)closed);
            std::fclose(fp);
            std::rename(tmp.c_str(), reportPath.c_str());
        }
        ::_exit(0);
    }

    // The foreground processes leave with 0 after about a second.
    int status = -1;
    ASSERT_EQ(::waitpid(plain, &status, 0), plain);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::waitpid(daemon, &status, 0), daemon);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Report r;
    // The parent's write end is closed by now, so a detached process that ended early gives a
    // short read instead of blocking the test.
    ASSERT_EQ(::read(fds[0], &r, sizeof(r)), (ssize_t)sizeof(r));
    ::close(fds[0]);
    EXPECT_EQ(r.returned, r.pid);
    EXPECT_NE(r.pid, plain);
    EXPECT_EQ(r.sid, r.pid); // a session of its own
    EXPECT_EQ(r.mask, 027u); // only a daemon changes the mask

    typedef std::chrono::steady_clock Clock;
    Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    while (!fileExists(reportPath) && Clock::now() < end)
        UTnap(5);
    // Six checks are true, and the mask, printed in octal, is 022. It was 0 before the call, so
    // the daemon set it.
    EXPECT_EQ(daemonReport.contents(), "1 1 1 22 1 1 1");
}

// ---- system functions -------------------------------------------------------------

TEST(UT_ProcessTest, FloatClasses)
{
    struct Case
    {
        fpreal32 value;
        int cls;
    };
    const fpreal32 inf = std::numeric_limits<fpreal32>::infinity();
    // The sign of zero matters: -0 is class 8 and 0 is class 9. The value 1e-40 is too small for a
    // normal float, yet it falls in the same class as 2.0.
    const Case cases[] = {
        {std::numeric_limits<fpreal32>::quiet_NaN(), 0},
        {-inf, 2}, {inf, 3}, {-1.5f, 4}, {2.0f, 5}, {-0.0f, 8}, {0.0f, 9},
        {1e-40f, 5}, {-1e-40f, 4}, {std::numeric_limits<fpreal32>::max(), 5},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fp_class_f(c.value), c.cls);
    }
}

TEST(UT_ProcessTest, ProcessorCounts)
{
    EXPECT_EQ(sysmp(0), ::get_nprocs_conf());
    EXPECT_GE(sysmp(0), 1);
    EXPECT_EQ(sysmp(3), 0);
    EXPECT_GE(parse_cpuinfo_for_nprocs(), 1);

    struct Case
    {
        std::string text;
        int count;
    };
    // Lines starting with "processor" are counted, so the flags line adds nothing to the 2. A
    // "CPUs probed" line gives the number directly, and the processor line after it does not
    // change the 6.
    const Case cases[] = {
        {"processor\t: 0\nmodel\t: x\n\nprocessor\t: 1\nflags: processor\n", 2},
        {"cpu\t: sparc\nCPUs probed\t: 6 (CPUs active: 4)\nprocessor : 9\n", 6},
        {"", 0},
        // "processor" past the end of a long line starts no line.
        {std::string(1500, 'x') + "processor\nprocessor 0\n", 1},
    };
    for (const Case &c : cases)
    {
        TempFile f;
        {
            std::ofstream(f.path()) << c.text;
        }
        EXPECT_EQ(parse_cpuinfo_for_nprocs(f.path().c_str()), c.count)
            << c.text.substr(0, 40);
    }
    // A file that cannot be opened counts as no processors.
    EXPECT_EQ(parse_cpuinfo_for_nprocs("/nonexistent/cpuinfo"), 0);
}

TEST(UT_ProcessTest, TimeFunctions)
{
    struct timeval tv;
    ASSERT_EQ(gettimeofday(&tv), 0);
    // The two clock reads may fall on either side of a full second.
    EXPECT_LE(std::labs((long)(tv.tv_sec - ::time(nullptr))), 1);

    char buf[64];
    time_t t = 1000000000;
    // The date text depends on the time zone, but its length does not: 24 characters, without the
    // newline that ctime() would add.
    EXPECT_EQ(cftime(buf, "%c", &t), 24);
    EXPECT_EQ(std::strlen(buf), 24u);
    EXPECT_EQ(std::strchr(buf, '\n'), nullptr);
    // The buffer still holds the date, so an empty string shows that a missing format clears it.
    EXPECT_EQ(cftime(buf, nullptr, nullptr), 0);
    EXPECT_STREQ(buf, "");
}

TEST(UT_ProcessTest, MessageQueueControl)
{
    int id = ::msgget(IPC_PRIVATE, 0600);
    if (id < 0)
        GTEST_SKIP() << "no message queues here";
    EXPECT_EQ(msgctl(id, IPC_STAT), 0);
    // A queue outlives the process that made it, so this call also cleans up. The status request
    // after it must then fail.
    EXPECT_EQ(msgctl(id, IPC_RMID), 0);
    EXPECT_EQ(msgctl(id, IPC_STAT), -1);
}
