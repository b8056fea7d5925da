/*
 * Runs command text through the user's shell and brings the terminal and listing back afterwards.
 * run expands and echoes the command, leaves raw mode, sets CURRENT and hands over to spawnShell,
 * which swaps the signal handling while it waits. runPipe bypasses all this and just fetches one
 * line of output.
 */
#include "SPY_Shell.h"

#include "SPY_App.h"
#include "SPY_Signals.h"

#include <UT_Environment.h>
#include <UT_Process.h>
#include <UT_WorkBuffer.h>

#include <cstdio>
#include <cstring>

SPY_Shell::SPY_Shell(SPY_App &app) : myApp(app) {}

void
SPY_Shell::setCurrentEnv()
{
    int cur = myApp.myScreen.cursorIndex();
    if (cur >= 0 && cur < myApp.myList.count())
        CorvaneSetenv("CURRENT", myApp.myList.entry(cur).name);
    else
        CorvaneUnsetenv("CURRENT");
}

void
SPY_Shell::setPickedEnv()
{
    UT_WorkBuffer b;
    SPY_DirList &l = myApp.myList;
    for (int i = 0; i < l.count(); i++)
        if (l.entry(i).picked())
        {
            b.append(l.entry(i).name);
            b.append(' ');
        }
    // Each name is followed by a blank, so picking a and b gives "a b " and no picks give an empty
    // value.
    CorvaneSetenv("PICKED", b.buffer());
    myApp.myScreen.infoRow();
    myApp.myScreen.cursorBack();
}

int
SPY_Shell::spawnShell(const char *text)
{
    const char *argv[] = {myApp.myShellPath.c_str(), "-c", text, nullptr};
    pid_t pid = UTspawnArgs(argv, 0, false);
    if (pid < 0)
    {
        ::fputs("spy: Unable to execute command\r\n", stderr);
        return 1;
    }
    // Ignored signals stay ignored across exec, so this comes after the spawn; otherwise the
    // command would inherit them.
    SPY_Signals::holdForChild();
    int status = UTwaitForProcessWithCallback(pid);
    SPY_Signals::install();
    return status;
}

int
SPY_Shell::run(const char *command, const char *description, int mode,
               bool echo)
{
    if (!command || !*command)
        return 0;
    std::string runText, shown;
    SPY_Expander &x = myApp.myExpand;
    if (mode & NO_EXPAND)
        runText = shown = command;
    else
    {
        x.setMode(SPY_Expander::PROMPT);
        runText = x.expandInput(command, nullptr, true);
        x.setMode(SPY_Expander::REUSE);
        shown = x.expandInput(command, nullptr, false);
        x.setMode(SPY_Expander::PLAIN);
    }
    // A description replaces the echoed text only; runText is still what the shell gets.
    if (description)
        shown = x.expandInput(description, nullptr, false);
    SPY_Terminal &t = myApp.myTerm;
    bool silent = (mode & SILENT) != 0;
    if (!silent)
    {
        myApp.myScreen.clearBottom();
        if (echo && !description)
            t.put("!");
        if (echo)
        {
            t.putSafe(shown.c_str());
            t.put("\r\n");
        }
    }
    int status = 0;
    bool any = false;
    for (char c : runText)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' &&
            c != '\v')
            any = true;
    // A command of nothing but white space starts no shell and returns 0.
    if (any)
    {
        t.rawMode(false);
        setCurrentEnv();
        status = spawnShell(runText.c_str());
        t.rawMode(true);
    }
    // The command's output stays readable until the next action, which then rereads the directory
    // because the command may have changed it.
    if (!myApp.myScreen.sizeCheck() && !silent)
    {
        myApp.myScreen.status("Continue: ");
        myApp.myScreen.setPending(SPY_Screen::REREAD);
    }
    return status;
}

bool
SPY_Shell::runPipe(const char *command, std::string &line)
{
    line.clear();
    FILE *fp = ::popen(command, "r");
    if (!fp)
        return false;
    char buf[16384];
    // Reads at most 16383 characters. A command without output still returns true, with line
    // empty.
    if (::fgets(buf, sizeof(buf), fp))
    {
        size_t n = ::strlen(buf);
        if (n && buf[n - 1] == '\n')
            buf[n - 1] = '\0';
        line = buf;
    }
    ::pclose(fp);
    return true;
}

void
SPY_Shell::beep()
{
    if (!myBeep.empty())
        run(myBeep.c_str(), nullptr, SILENT | NO_EXPAND, false);
    else
        myApp.myTerm.putChar('\007');
}
