#ifndef UI_MANAGER_H
#define UI_MANAGER_H

// The interface's event loop and registry: windows by name, value symbols
// by name, one-shot timers, error messages and the end of the program.
// One manager per process (getManager); it makes the Qt application when
// there is none.  Nothing here throws: Qt's exceptions stop at run().

#include <functional>
#include <map>
#include <memory>
#include <string>

class QApplication;
class QObject;
class QSocketNotifier;
class UI_Value;
class UI_Window;

class UI_Manager
{
public:
    enum { PIXELS_PER_UNIT = 100 };
    // Error types of errorMessage.
    enum
    {
        MESSAGE = 1,
        PROMPT = 2,
        WARNING = 3,
        ERROR = 4,
        FATAL = 5
    };

    UI_Manager(int &argc, char **argv);
    ~UI_Manager();
    UI_Manager(const UI_Manager &) = delete;
    UI_Manager &operator=(const UI_Manager &) = delete;

    static UI_Manager *getManager();
    const char *getProgramName() const { return myProgram.c_str(); }

    // Prints the message on standard error (printf format).
    void errorMessage(int type, const char *format, ...)
        __attribute__((format(printf, 3, 4)));

    // The window of that name, made on first use and owned by the manager.
    UI_Window *getWindow(const char *name, int displayMode = 1, int windowType = 1,
                         UI_Window *parent = nullptr);
    UI_Window *findWindow(const char *name) const;
    // Closes and deletes a window made by getWindow.
    void deleteWindow(UI_Window *window);

    // Set and announced when the user asks to quit (closes a window that
    // has no close callback while something is interested in it).
    UI_Value *getQuitValue() const { return myQuit.get(); }

    // Calls fn once after ms milliseconds from the event loop.
    void startTimer(int ms, std::function<void()> fn);

    // Ends the event loop (or, before it runs, makes run return at once)
    // with the status.
    void terminate(int status);
    bool isTerminated() const { return myTerminated; }
    int getExitStatus() const { return myStatus; }

    void setValueSymbol(const char *name, UI_Value *value);
    UI_Value *getValueSymbol(const char *name) const;

    // The loop calls fn soon after wakeFromSignal.
    void setSignalCallback(std::function<void()> fn) { mySignalCallback = std::move(fn); }
    // Async-signal-safe: may be called from a signal handler.
    static void wakeFromSignal();

    // Runs the event loop until terminate (or, when nothing is open or
    // pending, returns 1 at once).  The status given to terminate.
    int run();
    // Runs pending events for about ms milliseconds (tests).
    void processEvents(int ms = 0);

private:
    void signalWoken();

    std::unique_ptr<QApplication> myOwnApp;
    std::unique_ptr<UI_Value> myQuit;
    QObject *myContext;
    QSocketNotifier *myNotifier;
    std::map<std::string, std::unique_ptr<UI_Window>> myWindows;
    std::map<std::string, UI_Value *> mySymbols;
    std::function<void()> mySignalCallback;
    std::string myProgram;
    int myPendingTimers;
    int myStatus;
    bool myTerminated;
    bool myRunning;
};

#endif
