#include "UT_Signal.h"

#include "UT_EnvControl.h"
#include "UT_Exit.h"
#include "UT_Lock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{

// The newest set; the dispatcher walks from here without the lock.
std::atomic<UT_Signal *> theTop(nullptr);
int theCounts[UT_Signal::MAX_SIGNALS];
volatile sig_atomic_t theKeepRunning = 0;
bool theEverHandled[UT_Signal::MAX_SIGNALS];

UT_Lock &
stackLock()
{
    static UT_Lock lock;
    return lock;
}

void
defaultAction(int signal)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SIG_DFL;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(signal, &sa, nullptr);
}

} // namespace

bool
UT_Signal::isFatal(int signal)
{
    return signal == SIGQUIT || signal == SIGILL || signal == SIGBUS ||
           signal == SIGSEGV || signal == SIGTERM || signal == SIGSYS;
}

UT_Signal::UT_Signal(int signal, UTsigArgHandler handler, bool exclusive)
{
    construct(nullptr, signal, handler, exclusive);
}

UT_Signal::UT_Signal(int signal, UTsigHandler handler, bool exclusive)
{
    construct(nullptr, signal, handler, exclusive);
}

UT_Signal::UT_Signal(const int *signals, UTsigArgHandler handler, bool exclusive)
{
    construct(signals, 0, handler, exclusive);
}

UT_Signal::UT_Signal(const int *signals, UTsigHandler handler, bool exclusive)
{
    construct(signals, 0, handler, exclusive);
}

template <typename H>
void
UT_Signal::construct(const int *signals, int signal, H handler, bool exclusive)
{
    for (int i = 0; i < MAX_SIGNALS; ++i)
        myHandlers[i].clear();
    myOlder = myNewer = nullptr;
    push();
    std::memset(myExclusive, 0, sizeof(myExclusive));

    stackLock().lock();
    if (signals)
    {
        for (const int *s = signals; *s; ++s)
            if (*s >= 1 && *s < MAX_SIGNALS)
                setSlot(*s, handler, exclusive);
    }
    else if (signal <= 0)
    {
        for (int s = 1; s <= 31; ++s)
            setSlot(s, handler, exclusive);
    }
    else if (signal < MAX_SIGNALS)
        setSlot(signal, handler, exclusive);
    stackLock().unlock();
    installActions();
}

template <typename H>
bool
UT_Signal::setSlot(int signal, H handler, bool exclusive)
{
    if (signal < 1 || signal >= MAX_SIGNALS)
        return false;
    if (myHandlers[signal].hasHandler())
        --theCounts[signal];
    myHandlers[signal].set(handler);
    myExclusive[signal] = exclusive ? 1 : 0;
    if (myHandlers[signal].hasHandler())
    {
        ++theCounts[signal];
        theEverHandled[signal] = true;
    }
    return true;
}

void
UT_Signal::push()
{
    stackLock().lock();
    UT_Signal *top = theTop.load();
    myOlder = top;
    if (top)
        top->myNewer = this;
    theTop.store(this);
    stackLock().unlock();
}

UT_Signal::~UT_Signal()
{
    stackLock().lock();
    if (myNewer)
        myNewer->myOlder = myOlder;
    else
        theTop.store(myOlder);
    if (myOlder)
        myOlder->myNewer = myNewer;
    for (int s = 1; s < MAX_SIGNALS; ++s)
        if (myHandlers[s].hasHandler())
            --theCounts[s];
    stackLock().unlock();
    installActions();
}

bool
UT_Signal::addSignal(int signal, UTsigArgHandler handler, bool exclusive)
{
    stackLock().lock();
    bool ok = setSlot(signal, handler, exclusive);
    stackLock().unlock();
    return ok;
}

bool
UT_Signal::addSignal(int signal, UTsigHandler handler, bool exclusive)
{
    stackLock().lock();
    bool ok = setSlot(signal, handler, exclusive);
    stackLock().unlock();
    return ok;
}

void
UT_Signal::installActions()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = dispatch;
    sa.sa_flags = SA_SIGINFO | SA_NOCLDSTOP | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    bool fatal = false;
    for (int s = 1; s < MAX_SIGNALS; ++s)
    {
        if (theCounts[s] > 0)
        {
            ::sigaction(s, &sa, nullptr);
            fatal = fatal || isFatal(s);
        }
        else if (theEverHandled[s])
            defaultAction(s);
    }
    // The settings table is made here rather than in the dispatcher.
    if (fatal)
        UT_EnvControl::getControl();
}

void
UT_Signal::keepRunning()
{
    theKeepRunning = 1;
}

void
UT_Signal::dispatch(int signal, siginfo_t *info, void *context)
{
    if (signal < 1 || signal >= MAX_SIGNALS)
        return;
    theKeepRunning = 0;
    for (UT_Signal *set = theTop.load(); set; set = set->myOlder)
    {
        const UT_SignalHandler &slot = set->myHandlers[signal];
        if (!slot.hasHandler() || !slot.differs(SIG_IGN) || !slot.differs(SIG_ERR))
            continue;
        slot.call(signal, info, context);
        if (set->myExclusive[signal])
            break;
    }
    if (!isFatal(signal) || theKeepRunning)
        return;
    if (UT_EnvControl::getInt(ENV_CORVANE_COREDUMP))
    {
        defaultAction(SIGABRT);
        std::abort();
    }
    UT_Exit::exit(1);
}
