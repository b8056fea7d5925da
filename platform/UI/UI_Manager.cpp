/*
 * Runs Qt's event loop and keeps the windows and value symbols by name. The constructor prepares
 * the application, the wake pipe and the quit value; run then stays in the loop until terminate. A
 * signal reaches the loop through the pipe: wakeFromSignal writes a byte, the notifier fires, and
 * signalWoken empties the pipe and calls the callback.
 */
#include "UI_Manager.h"

#include "SI_MessageDialog.h"
#include "UI_Value.h"
#include "UI_Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <exception>

namespace
{
UI_Manager *theManager = nullptr;
// Outside the class because the static wakeFromSignal needs it without a manager. -1 means not
// open; once open, the pipe is kept for a later manager.
int theWakePipe[2] = {-1, -1};
} // namespace

UI_Manager::UI_Manager(int &argc, char **argv)
    : myContext(nullptr), myNotifier(nullptr), myPendingTimers(0), myStatus(0),
      myTerminated(false), myRunning(false)
{
    const char *prog = argc > 0 && argv && argv[0] ? argv[0] : "program";
    const char *slash = std::strrchr(prog, '/');
    myProgram = slash ? slash + 1 : prog;
    if (!QApplication::instance())
        myOwnApp.reset(new QApplication(argc, argv));
    // Timers and the notifier hang on this object, so deleting it cancels callbacks that hold this
    // manager's pointer.
    myContext = new QObject;
    // Non-blocking at both ends: the reader stops when the pipe is empty, and a signal handler
    // cannot hang on a full one.
    if (theWakePipe[0] < 0 && ::pipe2(theWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        theWakePipe[0] = theWakePipe[1] = -1;
    if (theWakePipe[0] >= 0)
    {
        myNotifier = new QSocketNotifier(theWakePipe[0], QSocketNotifier::Read, myContext);
        QObject::connect(myNotifier, &QSocketNotifier::activated, [this] { signalWoken(); });
    }
    myQuit.reset(new UI_Value(0.0));
    setValueSymbol("AP_QuitRequested", myQuit.get());
    theManager = this;
}

UI_Manager::~UI_Manager()
{
    // Widgets must go while the application still exists; myOwnApp is the first member declared,
    // so it is destroyed after this body and the other members.
    SI_MessageDialog::closeAll();
    myWindows.clear();
    delete myContext;
    if (theManager == this)
        theManager = nullptr;
}

UI_Manager *
UI_Manager::getManager()
{
    return theManager;
}

void
UI_Manager::errorMessage(int, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

UI_Window *
UI_Manager::getWindow(const char *name, int, int, UI_Window *)
{
    std::string key(name ? name : "");
    auto it = myWindows.find(key);
    if (it != myWindows.end())
        return it->second.get();
    UI_Window *w = new UI_Window(key.c_str());
    myWindows[key].reset(w);
    return w;
}

void
UI_Manager::deleteWindow(UI_Window *window)
{
    for (auto it = myWindows.begin(); it != myWindows.end(); ++it)
        if (it->second.get() == window)
        {
            myWindows.erase(it);
            // The erased iterator is no longer valid, so the loop must not go on.
            return;
        }
}

UI_Window *
UI_Manager::findWindow(const char *name) const
{
    auto it = myWindows.find(name ? name : "");
    return it == myWindows.end() ? nullptr : it->second.get();
}

void
UI_Manager::startTimer(int ms, std::function<void()> fn)
{
    // run reads this count to know that work is waiting even when no window is open.
    ++myPendingTimers;
    QTimer::singleShot(ms < 0 ? 0 : ms, myContext, [this, fn] {
        // Counted down even after terminate, when fn itself is skipped.
        --myPendingTimers;
        if (!myTerminated)
            fn();
    });
}

void
UI_Manager::terminate(int status)
{
    // The first status stands: terminate(3) and then terminate(0) ends with 3.
    if (myTerminated)
        return;
    myTerminated = true;
    myStatus = status;
    // Before the loop runs there is nothing to exit; run sees myTerminated and returns the status.
    if (myRunning)
        QCoreApplication::exit(status);
}

void
UI_Manager::setValueSymbol(const char *name, UI_Value *value)
{
    if (name)
        mySymbols[name] = value;
}

UI_Value *
UI_Manager::getValueSymbol(const char *name) const
{
    auto it = mySymbols.find(name ? name : "");
    return it == mySymbols.end() ? nullptr : it->second;
}

void
UI_Manager::wakeFromSignal()
{
    if (theWakePipe[1] >= 0)
    {
        // The handler may interrupt code that is about to read errno, so write must not leave its
        // own value there. A failed write on a full pipe loses nothing, as the waiting bytes
        // already wake the loop.
        const int saved = errno;
        const char c = 1;
        ssize_t n = ::write(theWakePipe[1], &c, 1);
        (void)n;
        errno = saved;
    }
}

void
UI_Manager::signalWoken()
{
    char buf[64];
    // Emptying the pipe first merges several signals into one callback.
    while (::read(theWakePipe[0], buf, sizeof(buf)) > 0)
    {
    }
    if (mySignalCallback)
        mySignalCallback();
}

int
UI_Manager::run()
{
    if (myTerminated)
        return myStatus;
    bool open = false;
    for (const auto &w : myWindows)
        open = open || w.second->isOpen();
    // With no open window and no timer, nothing would be there to end the loop.
    if (!open && myPendingTimers == 0)
        return 1;
    myRunning = true;
    int status = 1;
    // Exceptions that leave the loop end here, so myRunning is still reset below.
    try
    {
        status = QApplication::exec();
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "%s: %s\n", myProgram.c_str(), e.what());
        status = 1;
    }
    catch (...)
    {
        std::fprintf(stderr, "%s: unexpected failure in the event loop\n", myProgram.c_str());
        status = 1;
    }
    myRunning = false;
    // A status given to terminate wins over the loop's own, even after an exception.
    return myTerminated ? myStatus : status;
}

void
UI_Manager::processEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    // The test comes last, so ms of 0 still makes one pass.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (t.elapsed() < ms);
}
