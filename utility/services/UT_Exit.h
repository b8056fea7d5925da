#ifndef UT_EXIT_H
#define UT_EXIT_H

// Cleanup functions run once when the process ends, in registration order,
// whether it ends through UT_Exit::exit, a return from main or exit().
// Registrations and removals happen on the main thread; the callbacks run
// on the thread that ends the process and must not register or remove.

class UT_Exit
{
public:
    typedef void (*UT_ExitCallback)(void *data);

    // Appends the pair; false when the same function and data are already
    // registered (or the function is null).  Installs the exit handler
    // when the list was empty.
    static bool addExitCallback(UT_ExitCallback callback, void *data = nullptr);
    // Drops the first node with the pair without calling it; false when
    // there is none.
    static bool removeExitCallback(UT_ExitCallback callback,
                                   void *data = nullptr);
    // Drops every callback without calling it (a forked child uses this so
    // that it does not run its parent's cleanups).
    static void removeAllExitCallbacks();

    // Runs the callbacks once; after the first run, this and the exit
    // handler do nothing, also for callbacks registered later.
    static void runExitCallbacks();

    // The status for a program about to end with status: standard output
    // is flushed, and when it could not be written the program says so on
    // standard error ("<program>: cannot write the standard output:
    // <reason>") and a status of 0 becomes 1.
    static int checkStandardOutput(const char *program, int status);

    // Closes the console and ends the process with status; the exit
    // handler runs the callbacks.
    [[noreturn]] static void exit(int status);

private:
    struct Node;

    static Node *theHead;
    static Node *theTail;
    static bool theAlreadyRun;
};

#endif
