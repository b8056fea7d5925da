// Signal sets change process-wide actions: every case runs in a forked child.

#include "UT_Signal.h"

#include "UT_EnvControl.h"
#include "UT_Environment.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{

int thePipe = -1;

void
note(char c)
{
    if (::write(thePipe, &c, 1) != 1)
        ::_exit(99);
}

void intA(int) { note('a'); }
void intB(int) { note('b'); }
void argC(UTsignalHandlerArg arg) { note(arg.getSignal() == SIGUSR1 ? 'c' : 'C'); }

struct ChildResult
{
    int status;  // exit status, or 128 + signal
    std::string notes;
};

// Runs body in a child; what its handlers noted comes back through a pipe.
ChildResult
inChild(const std::function<int()> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {-1, ""};
    pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        thePipe = fds[1];
        struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::_exit(body());
    }
    ::close(fds[1]);
    std::string notes;
    char c;
    while (::read(fds[0], &c, 1) == 1)
        notes += c;
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), notes};
}

bool
isDefault(int sig)
{
    struct sigaction sa;
    ::sigaction(sig, nullptr, &sa);
    return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_DFL;
}

} // namespace

TEST(UT_Signal, NewestSetFirstUnlessExclusive)
{
    struct Case
    {
        const char *what;
        std::function<int()> body;
        std::string notes;
    } cases[] = {
        {"newest first",
         [] {
             UT_Signal older(SIGINT, intA);
             UT_Signal newer(SIGINT, intB);
             ::raise(SIGINT);
             return 0;
         },
         "ba"},
        {"exclusive stops the walk",
         [] {
             UT_Signal older(SIGINT, intA);
             UT_Signal newer(SIGINT, intB, true);
             ::raise(SIGINT);
             return 0;
         },
         "b"},
        {"an ignoring slot is passed over, exclusive or not",
         [] {
             UT_Signal older(SIGINT, intA);
             UT_Signal newer(SIGINT, SIG_IGN, true);
             ::raise(SIGINT);
             return 0;
         },
         "a"},
        {"sets without a slot for the signal are passed over; argument handlers",
         [] {
             UT_Signal older(SIGUSR1, argC);
             UT_Signal other(SIGUSR2, intB, true);
             ::raise(SIGUSR1);
             return 0;
         },
         "c"},
        {"a destroyed set no longer runs",
         [] {
             UT_Signal older(SIGINT, intA);
             {
                 UT_Signal newer(SIGINT, intB);
             }
             ::raise(SIGINT);
             return 0;
         },
         "a"},
        {"list of signals and added slots",
         [] {
             const int list[] = {SIGUSR1, 99, SIGUSR2, 0};
             UT_Signal set(list, intA);
             if (set.addSignal(64, intB) || set.addSignal(0, intB))
                 return 2;
             set.addSignal(SIGUSR2, argC); // replaces; installed with the next set
             UT_Signal next(SIGHUP, intB);
             ::raise(SIGUSR1);
             ::raise(SIGUSR2);
             return 0;
         },
         "aC"},
    };
    for (const auto &c : cases)
    {
        ChildResult r = inChild(c.body);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.notes, c.notes) << c.what;
    }
}

TEST(UT_Signal, ActionsFollowTheLiveSets)
{
    ChildResult r = inChild([] {
        if (!isDefault(SIGINT))
            return 1;
        {
            UT_Signal set(SIGINT, intA);
            if (isDefault(SIGINT))
                return 2;
        }
        if (!isDefault(SIGINT))
            return 3;
        {
            // Signal 0: every signal 1..31.
            UT_Signal all(0, intA);
            for (int s : {SIGHUP, SIGUSR1, SIGPIPE, SIGCHLD, SIGSYS})
                if (isDefault(s))
                    return 4;
            if (!isDefault(40))
                return 5;
        }
        if (!isDefault(SIGUSR1))
            return 6;
        // Without sets the default action is back: SIGINT ends us.
        ::raise(SIGINT);
        return 7;
    });
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_EQ(r.notes, "");
}

// The fatal path ends the process through exit(): it runs in a fresh copy
// of this program (a forked copy may hold other libraries' threads that its
// exit would wait for).  Run alone, this case does nothing.
TEST(UT_Signal, DISABLED_FatalSignalChild)
{
    const char *fd = std::getenv("UT_SIGNAL_CHILD_FD");
    const char *coredump = std::getenv("UT_SIGNAL_CHILD_COREDUMP");
    if (!fd || !coredump)
        GTEST_SKIP();
    thePipe = std::atoi(fd);
    struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    CorvaneSetenv("CORVANE_COREDUMP", coredump);
    UT_EnvControl::varChanged("CORVANE_COREDUMP");
    UT_Signal older(SIGTERM, intA);
    UT_Signal newer(SIGTERM, intB);
    ::raise(SIGTERM);
    note('x'); // not reached
}

TEST(UT_Signal, FatalSignalsEndTheProcessAfterTheHandlers)
{
    for (bool coredump : {false, true})
    {
        ChildResult r = inChild([coredump] {
            std::string fd = std::to_string(thePipe);
            ::setenv("UT_SIGNAL_CHILD_FD", fd.c_str(), 1);
            ::setenv("UT_SIGNAL_CHILD_COREDUMP", coredump ? "1" : "0", 1);
            ::execl("/proc/self/exe", "test_programs_common", "--gtest_also_run_disabled_tests",
                    "--gtest_filter=UT_Signal.DISABLED_FatalSignalChild", (char *)nullptr);
            return 98;
        });
        EXPECT_EQ(r.notes, "ba") << coredump;
        EXPECT_EQ(r.status, coredump ? 128 + SIGABRT : 1) << coredump;
    }
}

void
keepA(int)
{
    note('k');
    UT_Signal::keepRunning();
}

// A handler that only records a fatal signal keeps the process alive for
// that delivery; the next delivery without it ends the process again.
TEST(UT_Signal, KeepRunningAfterAFatalSignal)
{
    ChildResult r = inChild([] {
        {
            UT_Signal keep(SIGTERM, keepA);
            ::raise(SIGTERM);
            note('g');
        }
        return 7;
    });
    EXPECT_EQ(r.notes, "kg");
    EXPECT_EQ(r.status, 7);
}
