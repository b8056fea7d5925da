#ifndef SIMHOST_INTERRUPT_H
#define SIMHOST_INTERRUPT_H

// Ctrl-C (SIGINT) asks the process's interrupt server to stop the running
// simulation work.  The first signal is caught; the handler then resets,
// so a second Ctrl-C ends the process at once.

class SIMHOST_Interrupt
{
public:
    // Installs the handler; false when the signal could not be caught.
    static bool install();
    // Puts back the handler that was there before install.
    static void restore();
    static bool wasInterrupted();

private:
    SIMHOST_Interrupt() = delete;
    static void handler(int sig);
};

#endif
