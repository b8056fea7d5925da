/*
 * Carries out commands that mostly begin with a one-line prompt: the answer from the line editor
 * becomes a shell command, a configuration line, a directory change, an environment setting, a set
 * of picks or a cursor move. Answers are usually copied into a local string before other parts of
 * the program are called. One stored pattern is shared by the history recall in unixCmd and by
 * search, searchFor and next, so the latest of them to set it decides what next looks for.
 */
#include "SPY_Prompts.h"

#include "SPY_App.h"
#include "SPY_Glob.h"

#include <UT_Environment.h>
#include <UT_WorkBuffer.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// The flag starts true, so the first makedirs prompt is given an empty default instead of none.
SPY_Prompts::SPY_Prompts(SPY_App &app) : myApp(app), myHaveMakeDefault(true)
{
}

// Runs a shell command in one of three forms. A lone "!" repeats history slot 0 and leaves the
// history as it is, "!" with text recalls the first matching entry, and other text is run as typed
// and recorded. An empty line only clears the prompt row.
void
SPY_Prompts::unixCmd()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_History &h = myApp.myHistory;
    SPY_EditLine line;
    const char *ans =
        myApp.myEditor.readLine("!", nullptr, SPY_History::UNIX, line, false);
    if (!ans)
        return;
    std::string a = ans;
    std::string cmd;
    if (a.empty())
    {
        s.clearBottom();
        s.cursorBack();
        return;
    }
    if (a == "!")
    {
        const char *last = h.text(SPY_History::UNIX, 0);
        if (!last)
        {
            s.status("No previous commands to execute");
            s.cursorBack();
            return;
        }
        cmd = last;
    }
    else if (a[0] == '!')
    {
        // The text after "!" is matched as a prefix, so "!mak" becomes "mak*" and finds "make
        // all". Slots are tried from 0 upwards and the first hit wins; empty slots are skipped.
        myPattern = a.substr(1) + "*";
        int hit = -1;
        for (int i = 0; i < SPY_History::SLOTS && hit < 0; i++)
        {
            const char *t = h.text(SPY_History::UNIX, i);
            if (t && SPY_Glob::match(myPattern.c_str(), t))
                hit = i;
        }
        if (hit < 0)
        {
            UT_WorkBuffer m;
            m.sprintf("%s: Command not matched", a.c_str());
            s.status(m.buffer());
            s.cursorBack();
            return;
        }
        cmd = h.text(SPY_History::UNIX, hit);
        // The history gets the full recalled command, not the abbreviation that was typed.
        h.add(SPY_History::UNIX, cmd.c_str());
    }
    else
    {
        const char *rec = myApp.myEditor.recalledText(line);
        if (rec)
        {
            // Copied first, so that replace does not work from text held in storage it may be
            // changing.
            std::string old = rec;
            myApp.debug("ReplaceHistory %s\n", old.c_str());
            h.replace(SPY_History::UNIX, a.c_str(), old.c_str());
        }
        else
        {
            myApp.debug("AddToHistory %s\n", a.c_str());
            h.add(SPY_History::UNIX, a.c_str());
        }
        cmd = a;
    }
    myApp.myShell.run(cmd.c_str(), nullptr, SPY_Shell::INTERACTIVE, true);
}

// Hands the line to the configuration parser. The line enters the history before it is parsed, so
// a rejected one can still be recalled and corrected.
void
SPY_Prompts::spyCmd()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_History &h = myApp.myHistory;
    SPY_EditLine line;
    const char *ans =
        myApp.myEditor.readLine(":", nullptr, SPY_History::SPY, line, false);
    if (!ans)
        return;
    std::string a = ans;
    if (a.empty())
    {
        s.clearBottom();
        s.cursorBack();
        return;
    }
    const char *rec = myApp.myEditor.recalledText(line);
    if (rec)
    {
        std::string old = rec;
        myApp.debug("ReplaceInternalHistory %s\n", old.c_str());
        h.replace(SPY_History::SPY, a.c_str(), old.c_str());
    }
    else
    {
        myApp.debug("AddToInternalHistory %s\n", a.c_str());
        h.add(SPY_History::SPY, a.c_str());
    }
    s.redraw(SPY_Screen::MODE_REPAINT);
    const char *err = myApp.myConfig.parseLine(a.c_str(), false, nullptr);
    // The keys are derived again after each parsed line, whether or not it was accepted, since it
    // may have altered what they are built from.
    myApp.myCommands.deriveKeys();
    if (err)
    {
        std::string e = err;
        s.message(e.c_str());
    }
}

void
SPY_Prompts::jump()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_EditLine line;
    line.accept = &myApp.myCommands.acceptKeys();
    const char *def = myApp.myHistory.text(SPY_History::JUMP, 0);
    std::string d = def ? def : "";
    // Without any jump history the default is null, so an empty line stays empty and ends below;
    // otherwise an empty line yields the entry in slot 0.
    const char *ans = myApp.myEditor.readLine(
        "Jump: ", def ? d.c_str() : nullptr, SPY_History::JUMP, line, false);
    if (!ans)
        return;
    std::string a = ans;
    if (a.empty())
    {
        s.clearMessage();
        return;
    }
    if (myApp.myDir.jumpTo(a.c_str(), 2) != 0)
    {
        // Saved at once, because the redraw and debug calls may overwrite errno before the message
        // is built.
        int err = errno;
        s.redraw(SPY_Screen::MODE_REPAINT);
        myApp.debug("Cannot jump [%s]\n", a.c_str());
        s.errorMessage("Cannot jump", err);
    }
}

// Offers the previous answer as the default. Cancelling withdraws it for the next prompt, and the
// next answer that is given, even an empty one, turns it on again.
void
SPY_Prompts::makedirs()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_EditLine line;
    line.accept = &myApp.myCommands.acceptKeys();
    std::string def = myMakeDefault;
    const char *ans = myApp.myEditor.readLine(
        "Make Directories: ", myHaveMakeDefault ? def.c_str() : nullptr, -1,
        line, false);
    if (!ans)
    {
        myHaveMakeDefault = false;
        return;
    }
    std::string a = ans;
    myMakeDefault = a;
    myHaveMakeDefault = true;
    if (a.empty())
    {
        s.clearMessage();
        return;
    }
    std::string cmd = "mkdir " + a;
    myApp.myShell.run(cmd.c_str(), nullptr, SPY_Shell::INTERACTIVE, false);
    // every word after "mkdir" of the expanded command must be a directory
    myApp.myExpand.setMode(SPY_Expander::PLAIN);
    std::string expanded = myApp.myExpand.expandInput(cmd.c_str(), nullptr,
                                                      false);
    // Success is judged by the outcome on disk, not by a result from the shell. For "mkdir a b"
    // the first word is skipped and both a and b must be directories; one that existed beforehand
    // passes too.
    bool all = true;
    size_t p = 0;
    bool firstWord = true;
    while (p < expanded.size())
    {
        while (p < expanded.size() && expanded[p] == ' ')
            p++;
        size_t e = p;
        while (e < expanded.size() && expanded[e] != ' ')
            e++;
        if (e > p)
        {
            std::string w = expanded.substr(p, e - p);
            struct stat st;
            if (!firstWord && (::stat(w.c_str(), &st) != 0 ||
                               !S_ISDIR(st.st_mode)))
                all = false;
            firstWord = false;
        }
        p = e;
    }
    if (all)
        s.redraw(SPY_Screen::MODE_REREAD);
    else
        s.message("Cannot make directories");
}

void
SPY_Prompts::setenv()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_EditLine line;
    const char *ans = myApp.myEditor.readLine(
        "Enter new environment string: ", nullptr, -1, line, true);
    if (!ans || !*ans)
        return;
    std::string e = myApp.myExpand.expandInput(ans, nullptr, false);
    std::string v = myApp.myExpand.expand(e.c_str());
    // Only the first "=" separates, so "A=b=c" sets A to "b=c".
    size_t eq = v.find('=');
    if (eq == std::string::npos)
    {
        s.message("Invalid variable format.  Should be name=value");
        return;
    }
    CorvaneSetenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str());
    // Runs after the variable is set, so that the cd paths can follow the new value.
    myApp.myDir.setCdPaths();
    s.clearBottom();
    s.cursorBack();
}

// Toggles the pick on each entry whose name matches, so a second use of the same pattern undoes
// the first. With a.c picked and b.c not, "*.c" leaves only b.c picked.
void
SPY_Prompts::patternpick()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_EditLine line;
    const char *ans =
        myApp.myEditor.readLine("Tag Pattern: ", nullptr, -1, line, true);
    if (!ans)
        return;
    if (!*ans)
    {
        s.clearBottom();
        s.cursorBack();
        return;
    }
    std::string pat = myApp.myExpand.expandInput(ans, nullptr, false);
    SPY_DirList &l = myApp.myList;
    int changed = 0;
    for (int i = 0; i < l.count(); i++)
        if (SPY_Glob::match(pat.c_str(), l.entry(i).name))
        {
            l.entry(i).flags ^= SPY_DirEntry::PICKED;
            changed++;
        }
    if (changed)
    {
        s.clearBottom();
        s.drawPage(!myApp.myTerm.colourOn());
        s.highlight();
    }
    else
    {
        UT_WorkBuffer m;
        m.sprintf("No Match for '%s'", pat.c_str());
        s.message(m.buffer());
    }
    // Comes after the flags have changed, so the shell environment reflects the new picks.
    myApp.myShell.setPickedEnv();
}

// Turns the answer into a glob pattern and moves to the next match. An empty line keeps the stored
// pattern and so repeats the last search.
void
SPY_Prompts::search()
{
    myApp.getDirInfo(".");
    SPY_EditLine line;
    const char *ans = myApp.myEditor.readLine("/", nullptr, -1, line, true);
    if (!ans)
        return;
    std::string a = ans;
    if (!a.empty())
    {
        // One closing slash is dropped, so "src/" searches for "src", while a lone "/" is kept.
        if (a.size() > 1 && a.back() == '/')
            a.pop_back();
        // "^ab" always means names that begin with ab, giving "ab*". Plain "ab" gives "*ab*" under
        // relaxed search and "ab*" otherwise.
        if (a[0] == '^')
            myPattern = a.substr(1) + "*";
        else if (myApp.myConfig.relaxSearch())
            myPattern = "*" + a + "*";
        else
            myPattern = a + "*";
        if (myPattern.size() > 255)
            myPattern.resize(255);
    }
    next();
}

// Takes the pattern as it stands, with no star added, so a bare word matches only that exact name.
// Null becomes the empty pattern, which next reports as none selected.
void
SPY_Prompts::searchFor(const char *pattern)
{
    myPattern = pattern ? pattern : "";
    next();
}

void
SPY_Prompts::next()
{
    SPY_Screen &s = myApp.myScreen;
    myApp.getDirInfo(".");
    if (myPattern.empty())
    {
        s.message("No pattern selected");
        return;
    }
    SPY_DirList &l = myApp.myList;
    int n = l.count();
    int cur = s.cursorIndex();
    for (int k = 1; k <= n; k++)
    {
        // Starts just after the cursor, wraps round and tries the current entry last: with 5
        // entries and the cursor on 3 the order is 4, 0, 1, 2, 3. A negative cursor counts as -1,
        // so the scan begins at entry 0. An empty list never enters the loop.
        int i = ((cur < 0 ? -1 : cur) + k) % n;
        if (SPY_Glob::match(myPattern.c_str(), l.entry(i).name))
        {
            s.moveToEntry(i);
            return;
        }
    }
    s.message("No Match...");
}

void
SPY_Prompts::ignoretoggle()
{
    SPY_EditLine line;
    const char *ans = myApp.myEditor.readLine("Toggle Ignore Group: ", "0", -1,
                                              line, true);
    // atoi yields 0 for text that does not begin with a number, which selects the same group as
    // the default.
    int g = ans ? ::atoi(ans) : 0;
    myApp.myList.toggleGroup(g);
    // Toggling a group leaves the directory on disk unchanged, so the remembered time is dropped
    // before the reread is requested.
    myApp.myList.forgetTime();
    myApp.myScreen.redraw(SPY_Screen::MODE_REREAD);
}
