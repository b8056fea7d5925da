#ifndef UT_PROCESS_H
#define UT_PROCESS_H

#include "SYS_Types.h"
#include "UT_Nap.h"

#include <sys/types.h>

// Process control and small system functions.
//
// The spawn state and the busy callback are process-wide and unguarded:
// start one child at a time, from one thread. No function here throws or
// adds error records; failures are return values.

class UT_String;
class UT_StringArray;
struct timeval;

// UTnap and UTnapInterval are the utility core's (UT_Nap.h).

// ---- children ----------------------------------------------------------------

// Exit code of a child that could not run its program (exec failed, or it
// died before its exec).
enum { UT_SPAWN_FAILED = 127 };

// Splits a command line into words (shell-like quoting, no shell is run) and
// starts it with UTspawnArgs. Returns the child's id, or -1 when the line
// has no words or fork fails.
pid_t UTspawn(const char *command, int closeStdin = 0, bool quiet = false);

// Starts argv[0] (searched along PATH) with the null-terminated word list.
// closeStdin gives the child /dev/null as its standard input; quiet sends
// its standard output and error to /dev/null. When the exec fails the child
// prints "Spawn Error: " with the reason and the argument list to the
// original standard error and exits with UT_SPAWN_FAILED. Returns the
// child's id, or -1 (no words, or fork failed). Wait for the child with
// UTwaitForProcess or UTcheckProcess so that it is reaped.
pid_t UTspawnArgs(const char *const *argv, int closeStdin = 0,
                  bool quiet = false);

// Waits for a child of this process and reaps it. Returns its exit code, the
// number of the signal that killed it, or -1 when there is no such child
// (a bad id, or it was reaped already).
int UTwaitForProcess(pid_t pid);

// Busy callback: called with 0 before a wait, 1 every 10 ms while the child
// runs, 2 when it has ended.
typedef void (*UT_WaitCallback)(int phase);
void UTsetWaitCallback(UT_WaitCallback callback);
void UTwaitCallbackBegin();
void UTwaitCallbackStep();
void UTwaitCallbackEnd();

// UTwaitForProcess, calling the busy callback while it waits when one is set.
int UTwaitForProcessWithCallback(pid_t pid);

// True while the child runs. Once it has ended it is reaped and *status
// (when given) becomes its exit code or killing signal; -1 when there is no
// such child. Ids <= 0 are refused (false, status untouched).
bool UTcheckProcess(pid_t pid, int *status = nullptr);

// True when a process with this id exists (also one we may not signal).
// Ids <= 0 are refused.
bool UTisAnyProcessRunning(pid_t pid);

// SIGKILL or SIGTERM to one process; ids <= 0 (process groups, every
// process) are refused. True when the signal was sent.
bool UTkillProcess(pid_t pid);
bool UTterminateProcess(pid_t pid);

// Moves the program into the background: the foreground process leaves
// (exit code 0) after one second and the caller continues in a new session
// without a controlling terminal. A daemon also closes descriptors 3 to 255,
// puts /dev/null on the standard streams, works in "/" with the file
// creation mask 022 and reports to the system log. Returns the new process
// id, or 0 when fork failed and the program stays in the foreground (a
// daemon exits with 1 then).
pid_t UTdetachProcess(const char *programName, bool daemon);

// Runs a command line. Without waiting it is handed to the shell (system(),
// trusted text only) and the raw result is returned. With waiting it is
// split into words (no shell), started with UTspawn and waited for with the
// busy callback: the exit code, or -1 when it could not be started.
int UTexecute(const char *command, bool wait, int closeStdin);

// Runs a word list without a shell. With waiting: its exit code or killing
// signal, -1 when it could not be started. Without waiting it runs in the
// background (it is not our child, no zombie stays): 0 once it started,
// UT_SPAWN_FAILED when its program could not be run, -1 when fork failed or
// the list is empty.
int UTexecuteArgs(const UT_StringArray &args, bool wait, int closeStdin);

// system() of a trusted command line: the exit code or killing signal, -1
// when no shell could be started.
int UTsystem(const char *command);

// ---- commands run for the user ----------------------------------------------
// Settings name trusted commands; they are split into words. Caller text
// (file names, titles, messages, questions) always goes to the program as
// separate literal arguments; no shell sees it.

// The editor: the setting VISUAL (windowed), else EDITOR, else
// "/usr/bin/gedit" (windowed).
const char *UTgetEditor(bool &windowed);

// Edits a file: a windowed editor runs directly, any other in a terminal
// with the title. True when it started (or, waiting, ended with 0).
bool UTeditFile(const char *file, bool wait, const char *title = nullptr);

// Runs a command line (split into words) or a word list in a terminal
// window ("xterm"). True when the result was 0.
bool UTrunInTerminal(const char *command, bool wait,
                     const char *title = nullptr);
bool UTrunInTerminalArgs(const UT_StringArray &command, bool wait,
                         const char *title = nullptr);

// Opens a terminal window. True when the result was 0.
bool UTopenTerminal(bool wait, const char *title = nullptr);

// Runs a command line (split into words) or a word list with /dev/null as
// its standard input. True when the result was 0.
bool UTrunCommand(const char *command, bool wait);
bool UTrunCommandArgs(const UT_StringArray &args, bool wait);

// Shows a message box: the setting CORVANE_MESSAGE_COMMAND (read once) or
// "xmessage", with the text (at most 511 bytes) as its last argument.
// Returns the child's id (wait for it to reap it) or -1.
pid_t UTshowMessage(const char *text);

// Asks a yes/no question: the setting CORVANE_CONFIRM_COMMAND (read once)
// or "xmessage -buttons Yes:1,No:2 -print", with the question as its last
// argument. Yes when the first line of its output starts with "yes" in any
// case.
bool UTconfirm(const char *question);
// Runs a question program and reads its answer as UTconfirm does.
bool UTconfirmArgs(const UT_StringArray &args);

// The effective user's name from the password database, or "user"; with
// validName made a valid variable name.
void UTgetUserName(UT_String &name, bool validName = false);

// Word lists of the commands above (args is cleared first).
// The words of a trusted command line, then text as one argument cut at
// 511 bytes (not inside a UTF-8 sequence). A command without words gives
// an empty list.
void UTbuildCommandArgs(UT_StringArray &args, const char *command,
                        const char *text);
// "xterm" with -geometry 80x24+100+100, -title title and -e and the
// command's words; without a command (null) only "xterm" and the title.
void UTbuildTerminalArgs(UT_StringArray &args, const UT_StringArray *command,
                         const char *title);
// The editor's words, then the file as one argument.
void UTbuildEditArgs(UT_StringArray &args, const char *editor,
                     const char *file);

// ---- directories and names --------------------------------------------------

// The temporary directory, computed once: the variable CORVANE_TEMP_DIR of
// the private environment without one trailing "/", or "/tmp".
const char *UTgetTmpDir();
// New copies (free() them): "/tmp", and "$HOME/Desktop" expanded without a
// trailing "/".
char *UTgetDefaultTmpDir();
char *UTgetDesktopDir();
// Creates a new empty file (mode 0600) named UTgetTmpDir()/<prefix>XXXXXX
// with mkstemp and gives its name; the caller removes it. A '/' in the
// prefix becomes '_'. False (and a null name) when it cannot be created.
bool UTgetTmpName(UT_String &name, const char *prefix);

// ---- system functions under their older names -------------------------------

// gettimeofday without a time zone.
int gettimeofday(struct timeval *tv);
// buf (at least 25 bytes) gets the local time of *clock as asctime text
// without its newline; format is not used. Returns the length.
int cftime(char *buf, const char *format, const time_t *clock);
// Command 0: the number of configured processors (at least 1). Any other
// command: 0.
int sysmp(int command, ...);
// Counts the "processor" lines of /proc/cpuinfo (or path); a "CPUs probed"
// line gives the count itself. 0 when the file cannot be read.
int parse_cpuinfo_for_nprocs(const char *path = "/proc/cpuinfo");
// msgctl with a scratch queue description.
int msgctl(int queueId, int command);
// Do nothing; return 0.
int sproc(void (*func)(void *), unsigned flags, void *arg);
int usconfig(int a, int b);
// Class of a float: NaN 0, -inf 2, +inf 3, other negative 4, other positive
// 5, -0 8, +0 9.
int fp_class_f(fpreal32 value);

#endif
