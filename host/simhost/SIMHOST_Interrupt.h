#ifndef SIMHOST_INTERRUPT_H
#define SIMHOST_INTERRUPT_H

// Ctrl-C (SIGINT), SIGTERM and SIGHUP ask the process's interrupt server
// to stop the running simulation work, so the run ends cleanly (its
// temporary files removed) with status 128 + the signal.  The first signal
// is caught; the handlers then reset, so a second one ends the process at
// once.

class SIMHOST_Interrupt
{
public:
    // Installs the handlers; false when a signal could not be caught.
    static bool install();
    // Puts back the handlers that were there before install.
    static void restore();
    static bool wasInterrupted();
    // The signal that stopped the run (0 when none).
    static int getSignal();
    // Its name, "SIGINT", "SIGTERM" or "SIGHUP".
    static const char *getSignalName();

private:
    SIMHOST_Interrupt() = delete;
    static void handler(int sig);
};

#endif
