#ifndef UT_CONSOLE_H
#define UT_CONSOLE_H

// The process's console state.  On this platform it only records whether
// the console was started; there is never a separate text console.

class UT_Console
{
public:
    // Marks the console started (creating the settings object first).
    static void initConsole();
    static void terminateConsole();
    static bool isConsoleInitialized() { return theConsoleInitialized != 0; }

    static bool hasTextConsole() { return theHasTextConsole; }
    static int childProcessCreateWindowFlag() { return 0; }
    // No effect on this platform.
    static void setWaitForUserToClose(int) {}

private:
    static int theConsoleInitialized;
    static bool theHasTextConsole;
};

#endif
