/*
 * Holds the table of commands and the key map, and carries the commands out. SPY_App::handleKey()
 * looks up a key's function and text here and calls run(), whose switch moves the cursor, starts a
 * shell command or hands over to the prompts, transfers and other parts of the app. Whoever
 * changes the map has to call deriveKeys() afterwards, because it computes the redraw and accept
 * keys from it. Long listings go through pagerOpen(), pagerLine() and pagerClose(), in that order.
 */
#include "SPY_Commands.h"

#include "SPY_App.h"

#include <UT_ArenaInfo.h>
#include <UT_Environment.h>
#include <UT_OStrStream.h>
#include <UT_WorkBuffer.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Indexed by function number, so the order of rows must match the F_ constants. Where the flag is
// false, find() still knows the name, but handleKey() does not treat the key as built in, and
// help() and keys() leave the row out.
const SPY_Commands::Row theTable[SPY_Commands::F_ROWS] = {
    {"invalid", true, "Undefined key!"},
    {"pageup", true, "Go to previous page"},
    {"pagedown", true, "Go to next page"},
    {"date", true, "Show current date and time"},
    {"jump", true, "Jump to file/directory/mark"},
    {"makedirs", true, "Make directories"},
    {"longlist", true, "Long listing of file(s)"},
    {"patternpick", true, "Pick files by pattern match"},
    {"quit", true, "Exit Spy"},
    {"remove", true, "Remove file(s)"},
    {"who", false, "List users logged in"},
    {"move", true, "Move file(s)"},
    {"copy", true, "Copy file(s)"},
    {"enter", true, "Edit file or enter directory"},
    {"display", true, "Show file or enter directory"},
    {"climb", true, "Move to parent directory"},
    {"file", true, "Determine type of file(s)"},
    {"left", true, "Move cursor left"},
    {"right", true, "Move cursor right"},
    {"up", true, "Move cursor up"},
    {"down", true, "Move cursor down"},
    {"pick", true, "Pick or un-pick file"},
    {"help", true, "List commands (use with 'map' in .spyrc)"},
    {"keys", true, "List key assignments"},
    {"home", true, "Go to home directory"},
    {"unpick", true, "Turn all pick flags off (or on)"},
    {"redraw", true, "Re-draw the screen"},
    {"unix_cmd", true, "Execute Unix command"},
    {"spy_cmd", true, "Execute a spy command"},
    {"loadrc", true, "Re-load .spyrc file"},
    {"ignoretoggle", true, "Toggles ignore mask group"},
    {"startshell", true, "Start another shell"},
    {"search", true, "Search directory for name"},
    {"next", true, "Repeat previous name search"},
    {"take", true, "Take file(s)"},
    {"drop", true, "Drop taken file(s)"},
    {"inventory", true, "List taken file(s)"},
    {"empty", true, "Empty taken files(s)"},
    {"showdetail", false, "Toggle directory detail"},
    {"showmemory", true, "Show memory usage"},
    {"visibility", false, "Toggle visibility"},
    {"colortoggle", true, "Print the listings in color"},
    {"experience", false, "Toggle user experience"},
    {"helpdir", false, "Toggle help directory"},
    {"nextfile", true, "Move cursor to next file"},
    {"previous", true, "Move cursor to previous file"},
    {"command", true, "Execute Spy command"},
    {"version", true, "Print Spy Version Number"},
    {"setenv", true, "Add a new environment variable"},
};

struct DefaultKey
{
    int code;
    int function;
};

// Numbers below 32 are ASCII control codes, such as 2 for Ctrl-B and 12 for Ctrl-L. Several keys
// may share a function, but if a code were listed twice, the later entry would win.
const DefaultKey theDefaults[] = {
    {2, SPY_Commands::F_PAGEUP},       {6, SPY_Commands::F_PAGEDOWN},
    {'D', SPY_Commands::F_DATE},       {'J', SPY_Commands::F_JUMP},
    {'N', SPY_Commands::F_MAKEDIRS},   {'L', SPY_Commands::F_LONGLIST},
    {'T', SPY_Commands::F_PATTERNPICK}, {4, SPY_Commands::F_QUIT},
    {'Q', SPY_Commands::F_QUIT},       {'R', SPY_Commands::F_REMOVE},
    {'m', SPY_Commands::F_MOVE},       {'c', SPY_Commands::F_COPY},
    {'e', SPY_Commands::F_ENTER},      {'v', SPY_Commands::F_ENTER},
    {'d', SPY_Commands::F_DISPLAY},    {'u', SPY_Commands::F_CLIMB},
    {'f', SPY_Commands::F_FILE},       {'h', SPY_Commands::F_LEFT},
    {9, SPY_Commands::F_RIGHT},        {' ', SPY_Commands::F_RIGHT},
    {'l', SPY_Commands::F_RIGHT},      {'-', SPY_Commands::F_UP},
    {'k', SPY_Commands::F_UP},         {13, SPY_Commands::F_DOWN},
    {'j', SPY_Commands::F_DOWN},       {'t', SPY_Commands::F_PICK},
    {'#', SPY_Commands::F_HELP},       {'?', SPY_Commands::F_KEYS},
    {'H', SPY_Commands::F_HOME},       {'~', SPY_Commands::F_HOME},
    {20, SPY_Commands::F_UNPICK},      {12, SPY_Commands::F_REDRAW},
    {'!', SPY_Commands::F_UNIX_CMD},   {':', SPY_Commands::F_SPY_CMD},
    {18, SPY_Commands::F_LOADRC},      {'$', SPY_Commands::F_STARTSHELL},
    {'/', SPY_Commands::F_SEARCH},     {'n', SPY_Commands::F_NEXT},
    {'y', SPY_Commands::F_TAKE},       {'p', SPY_Commands::F_DROP},
    {'i', SPY_Commands::F_INVENTORY},  {'z', SPY_Commands::F_EMPTY},
    {'I', SPY_Commands::F_SHOWMEMORY}, {10, SPY_Commands::F_NEXTFILE},
    {11, SPY_Commands::F_PREVIOUS},    {'%', SPY_Commands::F_COMMAND},
    {'V', SPY_Commands::F_VERSION},    {'s', SPY_Commands::F_SETENV},
    {'.', SPY_Commands::F_REPEAT},
};

// Merged into the defaults by the first resetKeyMap(), not by the constructor.
const DefaultKey theFunctionKeys[] = {
    {SPY_KEY_UP, SPY_Commands::F_UP},
    {SPY_KEY_DOWN, SPY_Commands::F_DOWN},
    {SPY_KEY_LEFT, SPY_Commands::F_LEFT},
    {SPY_KEY_RIGHT, SPY_Commands::F_RIGHT},
    {SPY_KEY_HOME, SPY_Commands::F_HOME},
    {SPY_KEY_PAGEUP, SPY_Commands::F_PAGEUP},
    {SPY_KEY_PAGEDOWN, SPY_Commands::F_PAGEDOWN},
    {SPY_KEY_F1, SPY_Commands::F_KEYS},
    {SPY_KEY_F2, SPY_Commands::F_HELP},
};

// text() returns a reference, so it needs an empty string that outlives the call for codes out of
// range.
const std::string theNoText;

// Gives the part of a text worth showing in a listing: "src\rmore" becomes "src", and null becomes
// an empty string.
std::string
cutAtReturn(const char *s)
{
    std::string t = s ? s : "";
    size_t cr = t.find('\r');
    if (cr != std::string::npos)
        t.resize(cr);
    return t;
}

} // namespace

// The constructor fills only the defaults; the working map holds F_NONE until resetKeyMap() copies
// them. SPY_MAX_KEYS as the redraw key means that there is none.
SPY_Commands::SPY_Commands(SPY_App &app)
    : myApp(app), myDefaultsDone(false), myRedrawKey(SPY_MAX_KEYS),
      myPager(nullptr), myPagerClear(false), myPagerLines(0),
      myPagerWrote(false)
{
    for (int i = 0; i < SPY_MAX_KEYS; i++)
        myFunc[i] = myDefault[i] = F_NONE;
    for (const DefaultKey &d : theDefaults)
        myDefault[d.code] = d.function;
}

// Does no range check, so callers must make sure that f is from 0 to F_ROWS - 1, as handleKey()
// does.
const SPY_Commands::Row &
SPY_Commands::row(int f)
{
    return theTable[f];
}

// Compares whole names with case, and the index of the matching row is the function number. A null
// or unknown name gives F_NONE.
int
SPY_Commands::find(const char *name)
{
    if (!name)
        return F_NONE;
    for (int i = 0; i < F_ROWS; i++)
        if (::strcmp(theTable[i].name, name) == 0)
            return i;
    return F_NONE;
}

// Drops the bindings and texts made with bind() and returns to the defaults. The derived keys are
// not touched, so deriveKeys() has to follow.
void
SPY_Commands::resetKeyMap()
{
    if (!myDefaultsDone)
    {
        for (const DefaultKey &d : theFunctionKeys)
            myDefault[d.code] = d.function;
        myDefaultsDone = true;
    }
    for (int i = 0; i < SPY_MAX_KEYS; i++)
    {
        deleteKeyText(i);
        myFunc[i] = myDefault[i];
    }
}

// Replaces both the function and the text of a key, so a null text also removes an earlier one.
// Codes out of range are ignored, while the function number is stored unchecked.
void
SPY_Commands::bind(int code, int function, const char *text)
{
    if (code < 0 || code >= SPY_MAX_KEYS)
        return;
    myFunc[code] = function;
    myText[code] = text ? text : "";
}

void
SPY_Commands::unbind(int code)
{
    if (code < 0 || code >= SPY_MAX_KEYS)
        return;
    // With no built-in function left, handleKey() goes on to look for a Unix binding on this key.
    myFunc[code] = F_NONE;
    myText[code].clear();
}

int
SPY_Commands::function(int code) const
{
    if (code < 0 || code >= SPY_MAX_KEYS)
        return F_NONE;
    return myFunc[code];
}

const std::string &
SPY_Commands::text(int code) const
{
    if (code < 0 || code >= SPY_MAX_KEYS)
        return theNoText;
    return myText[code];
}

void
SPY_Commands::deleteKeyText(int code)
{
    if (code >= 0 && code < SPY_MAX_KEYS)
        myText[code].clear();
}

// The lowest code bound to redraw wins, and up to 20 codes that open an entry are collected in
// rising order. The default map gives 12 for redraw and 100, 101 and 118 ('d', 'e' and 'v') for
// accept.
void
SPY_Commands::deriveKeys()
{
    myRedrawKey = SPY_MAX_KEYS;
    for (int i = 0; i < SPY_MAX_KEYS; i++)
        if (myFunc[i] == F_REDRAW)
        {
            myRedrawKey = i;
            break;
        }
    myAccept.clear();
    for (int i = 0; i < SPY_MAX_KEYS && myAccept.size() < 20; i++)
        if (myFunc[i] == F_ENTER || myFunc[i] == F_DISPLAY)
            myAccept.push_back(i);
}

void
SPY_Commands::pick()
{
    SPY_Screen &s = myApp.myScreen;
    int cur = s.cursorIndex();
    if (cur < 0)
    {
        s.message("No files to tag");
        return;
    }
    // The exclusive or flips the flag, so the same key picks and un-picks.
    myApp.myList.entry(cur).flags ^= SPY_DirEntry::PICKED;
    s.highlight();
    // Called after the flag has changed, so that the environment for shell commands follows the
    // new picks.
    myApp.myShell.setPickedEnv();
}

void
SPY_Commands::unpick()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_DirList &l = myApp.myList;
    if (l.count() == 0)
    {
        s.message("No files to toggle");
        return;
    }
    // Works in two directions: if anything is picked, all picks are cleared, otherwise everything
    // is picked. With 2 of 5 files picked, the first call leaves 0 picked and the second picks all
    // 5.
    bool any = false;
    for (int i = 0; i < l.count(); i++)
        if (l.entry(i).picked())
        {
            any = true;
            l.entry(i).flags &= ~SPY_DirEntry::PICKED;
        }
    if (!any)
        for (int i = 0; i < l.count(); i++)
            l.entry(i).flags |= SPY_DirEntry::PICKED;
    s.drawPage(!myApp.myTerm.colourOn());
    s.highlight();
    myApp.myShell.setPickedEnv();
}

// Enters a directory, or runs the tool on a file that looks like text. The tool is a shell
// variable such as $PAGER, which is left for the shell to expand.
void
SPY_Commands::open(const char *tool)
{
    SPY_Screen &s = myApp.myScreen;
    int cur = s.cursorIndex();
    if (cur < 0)
    {
        s.message("Directory is empty");
        return;
    }
    myApp.myTerm.put(">");
    const SPY_DirEntry &e = myApp.myList.entry(cur);
    // Copied because changing the directory can refill the list that e refers into.
    std::string name = e.name;
    if (e.isDir())
    {
        // The highlight is drawn again only when the jump reports a nonzero result and the old
        // listing stays.
        if (myApp.myDir.jumpTo(name.c_str(), 1) != 0)
            s.highlight();
        return;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    UT_WorkBuffer msg;
    if (fd < 0)
    {
        msg.sprintf("Cannot open %s", name.c_str());
        s.status(msg.buffer());
        s.highlight();
        return;
    }
    unsigned char buf[256];
    ssize_t n = ::read(fd, buf, sizeof(buf));
    ::close(fd);
    // Only the first 256 bytes are looked at, and one byte above 127 is enough to refuse the file,
    // which includes UTF-8 letters such as an accented e. An empty file, or a failed read with n
    // at -1, skips the loop and is opened.
    for (ssize_t i = 0; i < n; i++)
        if (buf[i] > 127)
        {
            msg.sprintf("%s is not a directory or a text file", name.c_str());
            s.status(msg.buffer());
            s.highlight();
            return;
        }
    // Editors and pagers do not all take "--".
    UT_WorkBuffer cmd;
    cmd.append(tool);
    cmd.append(' ');
    SPY_Expander::quoteOperand(cmd, name.c_str());
    // NO_EXPAND goes with a command line that already holds the quoted name, unlike the % commands
    // in run().
    myApp.myShell.run(cmd.buffer(), nullptr,
                      SPY_Shell::INTERACTIVE | SPY_Shell::NO_EXPAND, false);
}

// Runs the newest Unix command of the history again. With no entry nothing happens, and an empty
// one only clears the message line.
void
SPY_Commands::repeat()
{
    const char *last = myApp.myHistory.text(SPY_History::UNIX, 0);
    if (!last)
        return;
    if (!*last)
    {
        myApp.myScreen.clearMessage();
        return;
    }
    // Copied, since the run may add to the history that owns the text.
    std::string cmd = last;
    myApp.myShell.run(cmd.c_str(), nullptr, SPY_Shell::INTERACTIVE, true);
}

// The entry count and cursor index are taken once, before the command acts, and the index is
// negative when there is no current file. Function numbers without a case, F_NONE among them, do
// nothing.
void
SPY_Commands::run(int f)
{
    SPY_App &a = myApp;
    SPY_Screen &s = a.myScreen;
    int total = a.myList.count();
    int idx = s.cursorIndex();
    switch (f)
    {
    case F_INVALID: s.message("** Unknown command **"); break;
    // Moves are passed on unclamped, so setCursor() has to cope with a row, column or page just
    // outside the listing.
    case F_PAGEUP: s.setCursor(s.row(), s.column(), s.page() - 1); break;
    case F_PAGEDOWN: s.setCursor(s.row(), s.column(), s.page() + 1); break;
    case F_UP: s.setCursor(s.row() - 1, s.column(), s.page()); break;
    case F_DOWN: s.setCursor(s.row() + 1, s.column(), s.page()); break;
    case F_LEFT: s.setCursor(s.row(), s.column() - 1, s.page()); break;
    case F_RIGHT: s.setCursor(s.row(), s.column() + 1, s.page()); break;
    case F_NEXTFILE:
        if (total)
            s.moveToEntry(idx + 1 >= total ? 0 : idx + 1);
        break;
    case F_PREVIOUS:
        if (total)
            s.moveToEntry(idx - 1 < 0 ? total - 1 : idx - 1);
        break;
    case F_PICK: pick(); break;
    case F_UNPICK: unpick(); break;
    case F_DISPLAY: open("$PAGER"); break;
    case F_ENTER: open("$EDITOR "); break;
    case F_FILE:
        if (!total)
            s.message("No files in directory");
        else
            a.myShell.run("/bin/file -- %", nullptr, SPY_Shell::INTERACTIVE,
                          false);
        break;
    case F_LONGLIST:
        a.myShell.run("ls -lsd -- %", nullptr, SPY_Shell::INTERACTIVE, false);
        break;
    case F_COMMAND:
        if (idx < 0)
            s.message("No file to execute");
        else
        {
            // the file runs as one quoted word, whatever its name holds
            UT_WorkBuffer cmd;
            SPY_Expander::quoteName(cmd, a.myList.entry(idx).name);
            a.myShell.run(cmd.buffer(), nullptr,
                          SPY_Shell::INTERACTIVE | SPY_Shell::NO_EXPAND, true);
        }
        break;
    case F_STARTSHELL:
        a.myShell.run("$SHELL", nullptr, SPY_Shell::INTERACTIVE, false);
        break;
    case F_REPEAT: repeat(); break;
    case F_REDRAW:
        // Forgetting the stored time makes the listing look out of date to getDirInfo(), so a
        // redraw also picks up changes in the directory.
        a.myList.forgetTime();
        s.redraw(SPY_Screen::MODE_REPAINT);
        break;
    case F_QUIT: a.quit(true); break;
    case F_VERSION: s.message("Spy Version 9.0.653"); break;
    case F_DATE:
    {
        time_t now = ::time(nullptr);
        char tb[64];
        ::ctime_r(&now, tb);
        // ctime_r() ends its text with a newline, which does not belong on the message line.
        tb[::strcspn(tb, "\n")] = '\0';
        s.message(tb);
        break;
    }
    case F_SHOWMEMORY:
    {
        UT_OStrStream os(256);
        UT_ArenaInfo::outputUsage(os);
        // The length is passed because the buffer of such a stream need not end in a null byte.
        // Taking str() freezes the buffer, and freeze(false) gives it back to the stream to
        // release.
        std::string t(os.str(), (size_t)os.pcount());
        os.freeze(false);
        // Trailing line ends are removed so that the usage text fits the message line.
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
            t.pop_back();
        s.message(t.c_str());
        break;
    }
    case F_COLORTOGGLE:
        a.myTerm.colour(!a.myTerm.colourOn(), false);
        a.myList.forgetTime();
        s.redraw(SPY_Screen::MODE_REREAD);
        break;
    case F_HELP: help(); break;
    case F_KEYS: keys(); break;
    case F_CLIMB: a.myDir.climb(); break;
    case F_HOME: a.myDir.home(); break;
    case F_LOADRC: a.myConfig.loadStartup(false); break;
    case F_UNIX_CMD: a.myPrompts.unixCmd(); break;
    case F_SPY_CMD: a.myPrompts.spyCmd(); break;
    case F_JUMP: a.myPrompts.jump(); break;
    case F_MAKEDIRS: a.myPrompts.makedirs(); break;
    case F_SETENV: a.myPrompts.setenv(); break;
    case F_PATTERNPICK: a.myPrompts.patternpick(); break;
    case F_SEARCH: a.myPrompts.search(); break;
    case F_NEXT: a.myPrompts.next(); break;
    case F_IGNORETOGGLE: a.myPrompts.ignoretoggle(); break;
    case F_COPY: a.myTransfer.copy(); break;
    case F_MOVE: a.myTransfer.move(); break;
    case F_REMOVE: a.myTransfer.remove(); break;
    case F_TAKE: a.myTransfer.take(); break;
    case F_DROP: a.myTransfer.drop(); break;
    case F_INVENTORY: a.myTransfer.inventory(); break;
    case F_EMPTY: a.myTransfer.empty(); break;
    default: break;
    }
}

// Chooses where a listing goes. With clear set and PAGER not empty, the lines are piped to that
// program; otherwise pagerLine() pages them on the terminal itself. Each call needs a matching
// pagerClose().
void
SPY_Commands::pagerOpen(bool clear)
{
    myPagerClear = clear;
    myPagerLines = 0;
    myPagerWrote = false;
    myPager = nullptr;
    const char *pager = CorvaneGetenv("PAGER");
    if (clear && pager && *pager)
    {
        // the pager's text starts on a line of its own
        myApp.myTerm.move(0, myApp.myTerm.lines() - 1);
        myApp.myTerm.put("\r\n");
        // The pager needs the normal terminal mode while it runs. If popen() fails, raw mode comes
        // back here, otherwise in pagerClose().
        myApp.myTerm.rawMode(false);
        myPager = ::popen(pager, "w");
        if (!myPager)
            myApp.myTerm.rawMode(true);
    }
    if (!myPager && clear)
        myApp.myTerm.clearScreen();
}

void
SPY_Commands::pagerLine(const char *line)
{
    if (myPager)
    {
        ::fputs(line, myPager);
        return;
    }
    SPY_Terminal &t = myApp.myTerm;
    std::string l = line;
    bool nl = !l.empty() && l.back() == '\n';
    if (nl)
        l.pop_back();
    size_t start = 0;
    for (;;)
    {
        // A newline inside the text is written as newline and carriage return, because in raw mode
        // a newline alone may not return to the first column. The pieces between go through
        // putSafe() one by one.
        size_t e = l.find('\n', start);
        t.putSafe(l.substr(start, e == std::string::npos ? std::string::npos
                                                          : e - start)
                      .c_str());
        if (e == std::string::npos)
            break;
        t.put("\n\r");
        start = e + 1;
    }
    if (nl)
        t.put("\n");
    t.put("\r");
    myPagerWrote = true;
    // Counts a row for every started 80 characters, whatever the real width: a line of 100 gives
    // 100 / 80 + 1 = 2. On a 24-line terminal the prompt comes once the count exceeds 22.
    myPagerLines += (int)(::strlen(line) / 80) + 1;
    if (myPagerLines > t.lines() - 2)
    {
        myApp.myScreen.status("-- Press Any Key --");
        t.readKey();
        if (myPagerClear)
            t.clearScreen();
        else
            myApp.myScreen.clearBottom();
        myPagerLines = 0;
        // Cleared because the user has just confirmed this page, so pagerClose() does not ask a
        // second time when no more lines follow.
        myPagerWrote = false;
    }
}

void
SPY_Commands::pagerClose()
{
    SPY_Screen &s = myApp.myScreen;
    if (myPager)
    {
        ::pclose(myPager);
        myPager = nullptr;
        myApp.myTerm.rawMode(true);
        s.redraw(SPY_Screen::MODE_REPAINT);
        return;
    }
    // A listing opened without clearing stays on the screen, with no prompt and no repaint.
    if (!myPagerClear)
        return;
    if (myPagerWrote)
    {
        s.status("-- Press Any Key --");
        myApp.myTerm.readKey();
        s.setMessageShown(false);
        s.clearBottom();
    }
    s.redraw(SPY_Screen::MODE_REPAINT);
}

// Lists the commands that have a function, in table order, with the names that find() accepts.
void
SPY_Commands::help()
{
    pagerOpen(true);
    UT_WorkBuffer b;
    for (int i = 0; i < F_ROWS; i++)
        if (theTable[i].hasFunction)
        {
            b.sprintf("%-12s  %s\n", theTable[i].name,
                      theTable[i].description);
            pagerLine(b.buffer());
        }
    pagerClose();
}

void
SPY_Commands::keys()
{
    pagerOpen(true);
    UT_WorkBuffer b;
    char kn[64];
    // Filled while the keys are listed and read afterwards to find commands without a key, so the
    // unbound section has to come last.
    bool bound[F_ROWS] = {};
    // Prints one key, if it has something to show. A built-in function goes before a Unix binding
    // on the same key, as in handleKey(), and a key with neither prints nothing.
    auto one = [&](int code) {
        int f = myFunc[code];
        const SPY_Config::UnixBinding &u = myApp.myConfig.unixBinding(code);
        SPY_KeyTable::displayName(code, kn, sizeof(kn));
        if (f >= 0 && f < F_ROWS)
        {
            if (!theTable[f].hasFunction)
                return;
            bound[f] = true;
            // A text bound to the key says more than the general description, so it replaces it,
            // shown only up to its first carriage return.
            std::string what = cutAtReturn(
                myText[code].empty() ? theTable[f].description
                                     : myText[code].c_str());
            b.sprintf("%-12s %-12s  %s\n", kn, theTable[f].name,
                      what.c_str());
            pagerLine(b.buffer());
        }
        else if (u.set)
        {
            b.sprintf("%-12s %-12s  %s\n", kn, "unix",
                      u.description.empty() ? u.command.c_str()
                                            : u.description.c_str());
            pagerLine(b.buffer());
        }
    };
    // Enter is listed first, and the loop skips its code so that it does not appear twice.
    one(13);
    for (int c = 0; c < SPY_MAX_KEYS; c++)
        if (c != 13)
            one(c);
    pagerLine("\nUnbound Commands:\n");
    for (int i = 0; i < F_ROWS; i++)
        if (theTable[i].hasFunction && !bound[i])
        {
            std::string d = cutAtReturn(theTable[i].description);
            b.sprintf("    %-12s  %s\n", theTable[i].name, d.c_str());
            pagerLine(b.buffer());
        }
    pagerClose();
}
