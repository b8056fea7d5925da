#ifndef SPY_SIGNALS_H
#define SPY_SIGNALS_H

// Signal handling: the handlers only note the signal and write a byte to a
// self-pipe; the key loop acts on what was noted.
class SPY_Signals
{
public:
    enum Kind
    {
        INTERRUPT = 1,  // SIGINT
        QUIT = 2,       // SIGQUIT: quit, clearing the bottom row
        TERMINATE = 4,  // SIGTERM, SIGHUP: quit
        SUSPEND = 8,    // SIGTSTP
        RESIZE = 16     // SIGWINCH
    };

    // Creates the self-pipe (once) and installs the handlers.
    static void install();
    // While a child runs: INT, QUIT, HUP, TERM ignored; TSTP, WINCH default.
    static void holdForChild();
    // The read end of the self-pipe (-1 before install).
    static int wakeFd();
    // Empties the self-pipe and returns the noted signals, clearing them.
    static int take();
    // The noted signals without clearing them.
    static int peek();
    // Stops the process group for SIGTSTP (default action), returns on
    // continuation with the handler installed again.
    static void suspendSelf();
};

#endif
