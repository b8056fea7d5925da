#ifndef SPY_COMMANDS_H
#define SPY_COMMANDS_H

#include "SPY_KeyTable.h"

#include <cstdio>
#include <string>
#include <vector>

class SPY_App;

// The built-in functions with their names and descriptions, the key map
// that binds keys to them, and the functions that act on the listing.
class SPY_Commands
{
public:
    enum Function
    {
        F_NONE = -1,
        F_INVALID = 0, F_PAGEUP, F_PAGEDOWN, F_DATE, F_JUMP, F_MAKEDIRS,
        F_LONGLIST, F_PATTERNPICK, F_QUIT, F_REMOVE, F_WHO, F_MOVE, F_COPY,
        F_ENTER, F_DISPLAY, F_CLIMB, F_FILE, F_LEFT, F_RIGHT, F_UP, F_DOWN,
        F_PICK, F_HELP, F_KEYS, F_HOME, F_UNPICK, F_REDRAW, F_UNIX_CMD,
        F_SPY_CMD, F_LOADRC, F_IGNORETOGGLE, F_STARTSHELL, F_SEARCH, F_NEXT,
        F_TAKE, F_DROP, F_INVENTORY, F_EMPTY, F_SHOWDETAIL, F_SHOWMEMORY,
        F_VISIBILITY, F_COLORTOGGLE, F_EXPERIENCE, F_HELPDIR, F_NEXTFILE,
        F_PREVIOUS, F_COMMAND, F_VERSION, F_SETENV,
        F_ROWS,
        F_REPEAT = 1000   // the "." key: no row, no name
    };
    struct Row
    {
        const char *name;
        bool hasFunction;
        const char *description;
    };

    explicit SPY_Commands(SPY_App &app);

    static int rows() { return F_ROWS; }
    static const Row &row(int f);
    // The row of that exact name, F_NONE when none.
    static int find(const char *name);

    // ---- key map ----
    void resetKeyMap();
    void bind(int code, int function, const char *text);
    void unbind(int code);
    int function(int code) const;
    const std::string &text(int code) const;
    void deleteKeyText(int code);
    void deriveKeys();
    int redrawKey() const { return myRedrawKey; }
    const std::vector<int> &acceptKeys() const { return myAccept; }

    // Runs a built-in function.
    void run(int function);

    // ---- pager ----
    void pagerOpen(bool clear);
    void pagerLine(const char *line);
    void pagerClose();

    void help();
    void keys();

private:
    void open(const char *tool);
    void unpick();
    void pick();
    void repeat();

    SPY_App &myApp;
    int myFunc[SPY_MAX_KEYS];
    std::string myText[SPY_MAX_KEYS];
    int myDefault[SPY_MAX_KEYS];
    bool myDefaultsDone;
    int myRedrawKey;
    std::vector<int> myAccept;

    FILE *myPager;
    bool myPagerClear;
    int myPagerLines;
    bool myPagerWrote;
};

#endif
