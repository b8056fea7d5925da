#ifndef SPY_APP_H
#define SPY_APP_H

#include "SPY_Commands.h"
#include "SPY_Config.h"
#include "SPY_DirList.h"
#include "SPY_Expander.h"
#include "SPY_History.h"
#include "SPY_LineEditor.h"
#include "SPY_Prompts.h"
#include "SPY_Screen.h"
#include "SPY_Shell.h"
#include "SPY_Terminal.h"
#include "SPY_Transfer.h"
#include "SPY_WorkDir.h"

#include <cstdio>
#include <string>

// The program: its settings, start, key loop and orderly exit, and the
// parts it is made of.
class SPY_App : public SPY_Terminal::Owner
{
public:
    SPY_App();
    ~SPY_App() override;
    SPY_App(const SPY_App &) = delete;
    SPY_App &operator=(const SPY_App &) = delete;

    // The whole program: checks, terminal, banner, start, key loop.
    int main();
    // Settings and start-up without a real terminal: for tests, on a plain
    // terminal of the given size whose output is collected.
    void startForTest(int inFd, int lines, int columns);

    void initialize();
    void banner();
    void keyLoop();
    // One key through the key map, the unix bindings or the undefined-key
    // message.
    void handleKey(int code);

    // Refresh the listing when the directory changed (or was forced).
    void getDirInfo(const char *path);

    void debug(const char *fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // SPY_Terminal::Owner
    void quit(bool clear) override;
    void suspend() override;
    void resize() override;
    void fullRedraw() override;
    void notice(const char *text) override;

    // ---- run-time settings ----
    std::string myUser;
    std::string myHost;
    std::string myStartDir;
    std::string myLibDir;
    std::string myHome;
    std::string myMail;
    std::string myShellPath;
    FILE *myDebug;
    // Tests keep the process alive: quit only restores and returns.
    bool myExitOnQuit;
    bool myQuitCalled;

    SPY_Terminal myTerm;
    SPY_DirList myList;
    SPY_Screen myScreen;
    SPY_WorkDir myDir;
    SPY_History myHistory;
    SPY_Expander myExpand;
    SPY_Shell myShell;
    SPY_LineEditor myEditor;
    SPY_Commands myCommands;
    SPY_Prompts myPrompts;
    SPY_Transfer myTransfer;
    SPY_Config myConfig;

    std::string historyPath() const { return myHome + "/.spyHistory"; }
    std::string takePath() const { return myHome + "/spy.take"; }

private:
    void readSettings();
};

#endif
