#ifndef SPY_SHELL_H
#define SPY_SHELL_H

#include <string>

class SPY_App;

// Runs commands through the user's shell and keeps the variables CURRENT
// and PICKED that tell child programs about the listing.
class SPY_Shell
{
public:
    enum
    {
        INTERACTIVE = 0,
        SILENT = 1,
        NO_EXPAND = 2
    };

    explicit SPY_Shell(SPY_App &app);

    // The exit status; 0 for an empty command.
    int run(const char *command, const char *description, int mode,
            bool echo);
    // Runs an argument list through the shell's "-c" (no terminal or
    // screen handling); the status, 1 when it could not be started.
    int spawnShell(const char *text);
    void setCurrentEnv();
    void setPickedEnv();
    // The first output line; false when the command cannot be started.
    static bool runPipe(const char *command, std::string &line);
    void beep();
    void setBeepCommand(const char *cmd) { myBeep = cmd ? cmd : ""; }

private:
    SPY_App &myApp;
    std::string myBeep;
};

#endif
