/*
 * Turns signals into bits that the program collects when it is ready. The handler adds a bit to
 * theNoted and then writes to the pipe, whose read end wakes a waiting loop; take empties both.
 * install must run again after holdForChild to bring the handlers back.
 */
#include "SPY_Signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// lock-free, so safe to change from a handler
std::atomic<int> theNoted(0);
static_assert(std::atomic<int>::is_always_lock_free, "handler-safe flags");
int thePipe[2] = {-1, -1};

void
onSignal(int sig)
{
    // The write may change errno, which the interrupted code might be about to read.
    int saved = errno;
    int kind = 0;
    switch (sig)
    {
    case SIGINT: kind = SPY_Signals::INTERRUPT; break;
    case SIGQUIT: kind = SPY_Signals::QUIT; break;
    case SIGTERM:
    case SIGHUP: kind = SPY_Signals::TERMINATE; break;
    case SIGTSTP: kind = SPY_Signals::SUSPEND; break;
    case SIGWINCH: kind = SPY_Signals::RESIZE; break;
    default: break;
    }
    // Signals that arrive before take merge, for example INTERRUPT and RESIZE into 17.
    theNoted.fetch_or(kind);
    if (thePipe[1] >= 0)
    {
        char c = 1;
        ssize_t r = ::write(thePipe[1], &c, 1);
        (void)r;
    }
    errno = saved;
}

void
setHandler(int sig, void (*fn)(int))
{
    struct sigaction sa;
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(sig, &sa, nullptr);
}

} // namespace

void
SPY_Signals::install()
{
    if (thePipe[0] < 0)
    {
        if (::pipe(thePipe) == 0)
        {
            // The handler must not block on a full pipe, and take reads until nothing is left, so
            // both ends are non-blocking.
            for (int i = 0; i < 2; i++)
            {
                ::fcntl(thePipe[i], F_SETFD, FD_CLOEXEC);
                ::fcntl(thePipe[i], F_SETFL,
                        ::fcntl(thePipe[i], F_GETFL) | O_NONBLOCK);
            }
        }
        else
            thePipe[0] = thePipe[1] = -1;
    }
    const int sigs[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH};
    for (int s : sigs)
        setHandler(s, onSignal);
}

void
SPY_Signals::holdForChild()
{
    setHandler(SIGINT, SIG_IGN);
    setHandler(SIGQUIT, SIG_IGN);
    setHandler(SIGHUP, SIG_IGN);
    setHandler(SIGTERM, SIG_IGN);
    setHandler(SIGTSTP, SIG_DFL);
    setHandler(SIGWINCH, SIG_DFL);
}

int SPY_Signals::wakeFd() { return thePipe[0]; }

int
SPY_Signals::take()
{
    // Drained before the bits are fetched: a signal in between costs one needless wake-up, whereas
    // the other order could swallow its byte.
    if (thePipe[0] >= 0)
    {
        char buf[64];
        while (::read(thePipe[0], buf, sizeof(buf)) > 0)
        {
        }
    }
    return theNoted.exchange(0);
}

int SPY_Signals::peek() { return theNoted.load(); }

void
SPY_Signals::suspendSelf()
{
    // With onSignal in place the signal would only be noted and nothing would stop.
    setHandler(SIGTSTP, SIG_DFL);
    ::kill(0, SIGTSTP);
    // continues here after SIGCONT
    setHandler(SIGTSTP, onSignal);
}
