/*
 * Checks which exit callbacks run, in what order and how often, and how the console state changes.
 * Callbacks fire when a process ends, so each exit test runs its body in a forked child whose
 * callbacks write short tags into a pipe. The parent collects the tags and the exit status and
 * compares both. The console test needs no child and works in the test process itself.
 */
#include "UT_Exit.h"

#include "UT_Console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Where the callbacks of a child report: the write end of a pipe.
int theReportFd = -1;

// Writes straight to the descriptor, so no text waits in a stdio buffer while the process shuts
// down. A failed write ends the child with status 98.
void
report(const std::string &text)
{
    if (::write(theReportFd, text.data(), text.size()) < 0)
        std::_Exit(98);
}

// The callbacks' data pointers carry small numbers and are never dereferenced; tag and data
// convert between the two forms.
uintptr_t
tag(void *data)
{
    return reinterpret_cast<uintptr_t>(data);
}

void *
data(uintptr_t v)
{
    return reinterpret_cast<void *>(v);
}

void f(void *d) { report("f" + std::to_string(tag(d)) + " "); }
void g(void *d) { report("g" + std::to_string(tag(d)) + " "); }
void
console(void *)
{
    report(UT_Console::isConsoleInitialized() ? "console-on " : "console-off ");
}

struct ChildResult
{
    // Stays -1 when the pipe or fork fails or when a signal ends the child.
    int status = -1;
    std::string output;
};

// Runs body in a forked child that must end the process itself; returns
// its exit status and what its callbacks reported.
template <typename Body>
ChildResult
runChild(Body body)
{
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    // Text still buffered at the fork would be copied into the child and printed a second time
    // when the child exits.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        theReportFd = fds[1];
        // Callbacks registered in the parent are inherited by the fork and would otherwise run in
        // the child as well.
        UT_Exit::removeAllExitCallbacks();
        body();
        std::_Exit(99);   // body did not end the process
    }
    ::close(fds[1]);
    char buf[256];
    ssize_t n;
    // The read loop ends once every write end is closed, which is why the parent closes its own
    // first. Reading before waitpid also keeps a child from blocking on a full pipe.
    while ((n = ::read(fds[0], buf, sizeof(buf))) > 0)
        result.output.append(buf, (size_t)n);
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

} // namespace

TEST(UT_ExitTest, RunsOnceInOrderAtExit)
{
    const ChildResult r = runChild([] {
        const bool a = UT_Exit::addExitCallback(f, data(1));
        const bool b = UT_Exit::addExitCallback(g, data(2));
        // A callback is identified by function and data together: f with 1 is refused the second
        // time, while f with 3 is new. A null function is refused too.
        const bool again = UT_Exit::addExitCallback(f, data(1));
        const bool other = UT_Exit::addExitCallback(f, data(3));
        const bool none = UT_Exit::addExitCallback(nullptr, data(4));
        report(std::string(a ? "T" : "F") + (b ? "T" : "F") +
               (again ? "T" : "F") + (other ? "T" : "F") +
               (none ? "T" : "F") + " ");
        std::exit(0);
    });
    EXPECT_EQ(r.status, 0);
    // The callbacks run in the order they were added, unlike atexit handlers, which run in
    // reverse.
    EXPECT_EQ(r.output, "TTFTF f1 g2 f3 ");
}

TEST(UT_ExitTest, ExitClosesConsoleAndKeepsStatus)
{
    const ChildResult r = runChild([] {
        UT_Console::initConsole();
        UT_Exit::addExitCallback(console, nullptr);
        UT_Exit::addExitCallback(f, data(1));
        // The console is closed before the callbacks run, so the first one already reports it as
        // off.
        UT_Exit::exit(3);
    });
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.output, "console-off f1 ");
}

TEST(UT_ExitTest, RemovingKeepsOrder)
{
    const ChildResult r = runChild([] {
        UT_Exit::addExitCallback(f, data(1));
        UT_Exit::addExitCallback(f, data(2));
        UT_Exit::addExitCallback(f, data(3));
        const bool last = UT_Exit::removeExitCallback(f, data(3));
        const bool twice = UT_Exit::removeExitCallback(f, data(3));
        const bool never = UT_Exit::removeExitCallback(g, data(1));
        report(std::string(last ? "T" : "F") + (twice ? "T" : "F") +
               (never ? "T" : "F") + " ");
        UT_Exit::addExitCallback(g, data(4));
        UT_Exit::removeExitCallback(f, data(1));
        // A callback that was removed and added again loses its old place, so f1 now follows g4.
        UT_Exit::addExitCallback(f, data(1));   // back, now last
        std::exit(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "TFF f2 g4 f1 ");
}

TEST(UT_ExitTest, RemoveAllThenAdd)
{
    const ChildResult r = runChild([] {
        UT_Exit::addExitCallback(f, data(1));
        UT_Exit::addExitCallback(g, data(2));
        UT_Exit::removeAllExitCallbacks();
        // Clearing the list does not switch the mechanism off; a callback added later still runs
        // at exit.
        UT_Exit::addExitCallback(g, data(5));
        std::exit(4);
    });
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.output, "g5 ");

    const ChildResult empty = runChild([] {
        UT_Exit::addExitCallback(f, data(1));
        UT_Exit::removeAllExitCallbacks();
        std::exit(0);
    });
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.output, "");
}

TEST(UT_ExitTest, ExplicitRunHappensOnce)
{
    const ChildResult r = runChild([] {
        UT_Exit::addExitCallback(f, data(1));
        UT_Exit::addExitCallback(g, data(2));
        UT_Exit::runExitCallbacks();
        report("| ");
        // The explicit run uses the callbacks up, so neither this second call nor the exit below
        // repeats them.
        UT_Exit::runExitCallbacks();
        UT_Exit::addExitCallback(f, data(7));   // after the run: never called
        UT_Exit::exit(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "f1 g2 | ");
}

// A callback that changes the list while the callbacks run cannot upset
// the run: every callback present at the start runs once.
TEST(UT_ExitTest, CallbackChangingListDuringRun)
{
    const ChildResult r = runChild([] {
        UT_Exit::addExitCallback(
            [](void *) {
                report("r ");
                // The running callback removes g2, which has not run yet, and adds f9. Neither
                // change affects the current run: g2 is still called and f9 is not.
                UT_Exit::removeExitCallback(g, data(2));
                UT_Exit::addExitCallback(f, data(9));
            },
            nullptr);
        UT_Exit::addExitCallback(g, data(2));
        std::exit(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "r g2 ");
}

TEST(UT_ConsoleTest, ConsoleState)
{
    // The state belongs to the whole process, so the test first brings it to a known value.
    UT_Console::terminateConsole();
    EXPECT_FALSE(UT_Console::isConsoleInitialized());
    UT_Console::initConsole();
    EXPECT_TRUE(UT_Console::isConsoleInitialized());
    // Initialising is not counted: after two calls a single terminateConsole turns the console
    // off.
    UT_Console::initConsole();
    EXPECT_TRUE(UT_Console::isConsoleInitialized());
    UT_Console::terminateConsole();
    EXPECT_FALSE(UT_Console::isConsoleInitialized());

    EXPECT_FALSE(UT_Console::hasTextConsole());
    EXPECT_EQ(UT_Console::childProcessCreateWindowFlag(), 0);
    UT_Console::setWaitForUserToClose(1);
    EXPECT_FALSE(UT_Console::hasTextConsole());
}
