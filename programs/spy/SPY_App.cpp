/*
 * Starts the program, runs its key loop and shuts it down in order. After the checks and terminal
 * setup, initialize() gathers settings and key bindings, then keyLoop() passes each key to
 * handleKey(), which picks a built-in command, a Unix binding or a message. getDirInfo() rereads
 * the listing when the directory or its time has changed. quit() saves the history and restores
 * the terminal, and the global theApp lets the allocation failure hooks reach it.
 */
#include "SPY_App.h"

#include "SPY_Memory.h"
#include "SPY_Signals.h"

#include <UT_Environment.h>
#include <UT_PathSearch.h>
#include <UT_Process.h>
#include <UT_String.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Set by initialize() and cleared by the destructor; while it is null, quitAfterFailure() does
// nothing.
SPY_App *theApp = nullptr;

void
quitAfterFailure()
{
    if (theApp)
        theApp->quit(true);
}

// Containers allocate through new: a failure ends the program like the
// guarded routines do.
void
outOfMemory()
{
    ::printf("Unable to allocate memory %d %s\n", 0, "new");
    // Without a handler, a further failure during quit() throws instead of entering this function
    // again. The abort() below matters when quit() returns, because operator new would retry after
    // a handler that returns.
    std::set_new_handler(nullptr);
    quitAfterFailure();
    std::abort();
}

void
readingProgress(void *data)
{
    // The pointer is the app that getDirInfo() hands to the list's read().
    SPY_App *app = (SPY_App *)data;
    if (app->myScreen.pending() == SPY_Screen::NONE)
        app->myScreen.message("Reading directory...");
}

// The six rows are all 24 characters wide, so banner() puts them in the same column.
const char *const theLogo[6] = {
    " #####   ######   #   # ",
    "#        #     #   # #  ",
    " #####   ######     #   ",
    "      #  #          #   ",
    "      #  #          #   ",
    " #####   #          #   ",
};

} // namespace

// The parts receive a reference to an app still under construction, so their constructors must not
// use parts declared after them in the header.
SPY_App::SPY_App()
    : myDebug(nullptr), myExitOnQuit(true), myQuitCalled(false), myScreen(*this),
      myDir(*this), myExpand(*this), myShell(*this), myEditor(*this),
      myCommands(*this), myPrompts(*this), myTransfer(*this), myConfig(*this)
{
    myTerm.setOwner(this);
}

SPY_App::~SPY_App()
{
    if (theApp == this)
        theApp = nullptr;
    if (myDebug)
        ::fclose(myDebug);
}

void
SPY_App::debug(const char *fmt, ...)
{
    if (!myDebug)
        return;
    va_list ap;
    va_start(ap, fmt);
    ::vfprintf(myDebug, fmt, ap);
    va_end(ap);
}

// The user name comes from the effective user's password entry, then from USER, then is "Unknown".
// A failed hostname command leaves the host empty.
void
SPY_App::readSettings()
{
    struct passwd *pw = ::getpwuid(::geteuid());
    if (pw && pw->pw_name)
        myUser = pw->pw_name;
    else if (const char *u = CorvaneGetenv("USER"))
        myUser = u;
    else
        myUser = "Unknown";
    if (!SPY_Shell::runPipe("/bin/hostname 2>/dev/null", myHost))
        myHost.clear();
}

void
SPY_App::initialize()
{
    // The hooks installed next go through theApp, so it is set first.
    theApp = this;
    std::set_new_handler(outOfMemory);
    SPY_Memory::setQuitHook(quitAfterFailure);
    readSettings();
    if (myExitOnQuit)
        SPY_Signals::install();
    if (const char *d = CorvaneGetenv("SPY_DEBUG"))
    {
        myDebug = ::fopen(d, "w+");
        // Unbuffered, because quit() ends with _exit(), which does not flush stdio buffers.
        if (myDebug)
            ::setvbuf(myDebug, nullptr, _IONBF, 0);
    }
    // Kept for quit(), which adds a jump entry to the history when the program ends in another
    // directory.
    myStartDir = myDir.path();
    const char *lib = CorvaneGetenv("SPYLIB");
    if (lib && *lib)
        myLibDir = lib;
    else
    {
        UT_String found;
        const UT_PathSearch *ps = UT_PathSearch::getInstance(UT_CORVANE_PATH);
        if (ps && ps->corvaneFindFile(".spyrc", found) && found.isstring())
        {
            std::string f = found.buffer();
            size_t slash = f.find_last_of('/');
            // "/opt/x/.spyrc" gives "/opt/x"; for "/.spyrc" the slash is at 0, and the root is
            // kept instead of an empty string.
            if (slash != std::string::npos)
                myLibDir = slash ? f.substr(0, slash) : "/";
        }
    }
    const char *mail = CorvaneGetenv("MAIL");
    myMail = mail ? mail : "";
    const char *home = CorvaneGetenv("HOME");
    // Must be set before historyPath() is used below, and it also stands in for a library
    // directory not found above.
    myHome = (home && *home) ? home : myStartDir;
    if (myLibDir.empty())
        myLibDir = myHome;
    myScreen.positionFromIndex(0);
    const char *sh = CorvaneGetenv("SHELL");
    myShellPath = (sh && *sh) ? sh : "csh";
    // EDITOR and PAGER are put in the environment because commands refer to them as $EDITOR and
    // $PAGER.
    if (!CorvaneGetenv("EDITOR"))
        CorvaneSetenv("EDITOR", "vi");
    if (!CorvaneGetenv("PAGER"))
        CorvaneSetenv("PAGER", "more");
    myList.reserve(SPY_DirList::GROW - 1);
    myHistory.load(historyPath().c_str());
    myDir.setCdPaths();
    myCommands.resetKeyMap();
    myConfig.defaultUnixBindings();
    myCommands.deriveKeys();
    myConfig.loadStartup(true);
    myScreen.redraw(SPY_Screen::MODE_REREAD);
    myConfig.loadStartup(true);
    if (*myTerm.modeError())
        myScreen.message(myTerm.modeError());
}

void
SPY_App::banner()
{
    SPY_Terminal &t = myTerm;
    t.clearScreen();
    char year[64];
    time_t now = ::time(nullptr);
    struct tm tmv;
    ::localtime_r(&now, &tmv);
    ::strftime(year, sizeof(year), "Copyright (c) %Y", &tmv);
    std::string lines[9];
    for (int i = 0; i < 6; i++)
        lines[i] = std::string(theLogo[i]) + "\n";
    lines[6] = "\n";
    lines[7] = std::string(year) + "\n";
    lines[8] = "Version 9.0.653\n";
    int top = (t.lines() - 9) / 2;
    for (int i = 0; i < 9; i++)
    {
        t.setAttribute(i < 7 ? 4 : 1);
        // The size includes the newline, which put() leaves out. On 80 columns and 24 lines a logo
        // row starts at column (80 - 25) / 2 = 27 and the first line at (24 - 9) / 2 = 7; small
        // windows clamp to 0.
        int col = (t.columns() - (int)lines[i].size()) / 2;
        t.move(col < 0 ? 0 : col, top + i < 0 ? 0 : top + i);
        t.put(lines[i].c_str(), (int)lines[i].size() - 1);
    }
    t.setAttribute(4);
    t.move(0, 0);
    int delay = 20;
    // A value of zero, below zero or without leading digits skips the pause.
    if (const char *d = CorvaneGetenv("SPY_SPLASH_DELAY"))
        delay = ::atoi(d);
    if (delay > 0)
        UTnap(delay * 10);
}

int
SPY_App::main()
{
    if (CorvaneGetenv("ENVONLY"))
    {
        ::fputs("Cannot run spy.  $ENVONLY variable set\n", stderr);
        return 0;
    }
    if (!::isatty(0))
    {
        ::fputs("Cannot run spy.  stdin must be a tty\n", stderr);
        return 0;
    }
    ::setvbuf(stderr, nullptr, _IONBF, 0);
    if (!myTerm.setup(0, 1))
    {
        ::fputs("Must have a cursor addressable terminal\r\n", stdout);
        return 1;
    }
    banner();
    initialize();
    keyLoop();
    return 0;
}

void
SPY_App::startForTest(int inFd, int lines, int columns)
{
    // Cleared before initialize(), which would otherwise install the signal handlers; it also
    // makes quit() return.
    myExitOnQuit = false;
    myTerm.setupPlain(inFd, -1, lines, columns);
    initialize();
}

void
SPY_App::keyLoop()
{
    for (;;)
    {
        int k = myTerm.readKey();
        debug("Cmd = %d\n", k);
        // Tested after the read, so when handleKey() quits, the loop ends once the next readKey()
        // returns.
        if (myQuitCalled && !myExitOnQuit)
            return;
        if (k == -1)
            continue;
        handleKey(k);
    }
}

void
SPY_App::handleKey(int k)
{
    int f = myCommands.function(k);
    // Rows without a function do not count as built in, so their keys fall through to a Unix
    // binding or the undefined message.
    bool builtin = f == SPY_Commands::F_REPEAT ||
                   (f >= 0 && f < SPY_Commands::F_ROWS &&
                    SPY_Commands::row(f).hasFunction);
    if (k >= 0 && k < SPY_MAX_KEYS && builtin)
    {
        // While a screen update is pending, Enter acts as redraw unless it is bound to a command
        // in the list below. Other keys get the message, or run normally when relaxPrompt() is on.
        if (myScreen.pending() != SPY_Screen::NONE &&
            (k == 13 || !myConfig.relaxPrompt()))
        {
            bool allowed = f == SPY_Commands::F_UNIX_CMD ||
                           f == SPY_Commands::F_JUMP ||
                           f == SPY_Commands::F_MAKEDIRS ||
                           f == SPY_Commands::F_REDRAW ||
                           f == SPY_Commands::F_KEYS ||
                           f == SPY_Commands::F_HELP ||
                           f == SPY_Commands::F_REPEAT;
            if (!allowed)
            {
                if (k == 13)
                    myCommands.run(SPY_Commands::F_REDRAW);
                else
                    myScreen.message(
                        "** Invalid command (use Enter key first) **");
                return;
            }
        }
        const std::string &text = myCommands.text(k);
        // Queued before the command runs, so that a command that prompts finds the text waiting as
        // input.
        if (!text.empty())
            myTerm.queueInput(text.c_str());
        myCommands.run(f);
        return;
    }
    const SPY_Config::UnixBinding &u = myConfig.unixBinding(k);
    if (k >= 0 && k < SPY_MAX_KEYS && u.set)
    {
        myScreen.clearBottom();
        std::string cmd = u.command, desc = u.description;
        myShell.run(cmd.c_str(), desc.empty() ? nullptr : desc.c_str(),
                    SPY_Shell::INTERACTIVE, true);
        return;
    }
    char name[64];
    SPY_KeyTable::displayName(k, name, sizeof(name));
    std::string m = std::string("** Key ") + name + " undefined **";
    myScreen.message(m.c_str());
}

void
SPY_App::getDirInfo(const char *path)
{
    (void)path;
    // Reading the list reports progress through the screen, so this guard stops a nested call from
    // starting a second read.
    if (myList.myNesting)
        return;
    myList.myNesting++;
    std::string dir = myDir.path();
    struct stat st;
    struct timespec mt = {0, 0};
    // The time is taken before the read, so a change made during it can still show as a different
    // time on the next call. A failed stat() leaves zero.
    if (::stat(".", &st) == 0)
        mt = st.st_mtim;
    bool read = false;
    if (!myList.myHavePath || myList.myPath != dir)
    {
        if (myList.myHavePath)
            myScreen.setPending(SPY_Screen::REREAD);
        myList.myHavePath = true;
        myList.myPath = dir;
        myTerm.windowTitle(myUser.c_str(), myHost.c_str(), dir.c_str());
        read = true;
    }
    else if (mt.tv_sec != myList.myTime.tv_sec ||
             mt.tv_nsec != myList.myTime.tv_nsec)
    {
        myScreen.setPending(SPY_Screen::REREAD);
        read = true;
    }
    if (read)
    {
        myList.myTime = mt;
        if (!myList.read(".", readingProgress, this))
            myScreen.pressAnyKey("Unable to read directory");
        myScreen.layout();
        myScreen.positionFromIndex(myScreen.cursorIndex());
        myDir.restorePicks(dir.c_str());
    }
    myList.myNesting--;
}

void
SPY_App::quit(bool clear)
{
    myQuitCalled = true;
    std::string cur = myDir.path();
    if (cur != myStartDir)
        myHistory.add(SPY_History::JUMP, cur.c_str());
    if (!myHistory.save(historyPath().c_str()))
    {
        // Saved at once, since the screen calls may change errno.
        int err = errno;
        myScreen.errorMessage("Unable to save history", err);
        if (myExitOnQuit)
            ::sleep(2);
    }
    if (clear)
    {
        myTerm.move(0, myTerm.lines() - 1);
        myTerm.standout(false);
        myTerm.clearEol();
    }
    myTerm.restoreMode();
    // Needed because _exit() runs no destructors that could write out remaining output.
    myTerm.flush();
    if (myExitOnQuit)
        ::_exit(0);
}

void
SPY_App::suspend()
{
    // The shell must get its normal terminal mode before the process stops; raw mode returns once
    // suspendSelf() comes back.
    myTerm.move(0, myTerm.lines() - 1);
    myTerm.restoreMode();
    SPY_Signals::suspendSelf();
    myTerm.rawMode(true);
}

void
SPY_App::resize()
{
    myScreen.sizeCheck();
}

void
SPY_App::fullRedraw()
{
    myScreen.redraw(SPY_Screen::MODE_REREAD);
}

void
SPY_App::notice(const char *text)
{
    myScreen.pressAnyKey(text);
}
