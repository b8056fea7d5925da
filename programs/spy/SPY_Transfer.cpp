/*
 * Copies, moves, takes and drops files by running cp and mv through the shell, and removes them
 * with unlink or rmdir. transfer() is the common path: it settles the sources, then the
 * destination, asks overwriteCheck() about existing targets, runs the tool for each source and
 * returns DONE and STOPPED bits. The take buffer is a directory whose path comes from
 * myApp.takePath(); take() copies into it, drop() moves its contents to the current directory, and
 * inventory() and empty() work on the names read from it. The commands use the results to choose
 * how much of the screen to draw again.
 */
#include "SPY_Transfer.h"

#include "SPY_App.h"

#include <UT_String.h>
#include <UT_WorkBuffer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Gives the part after the last slash, or the whole path without one: "docs/a.txt" gives "a.txt".
std::string
lastComponent(const char *path)
{
    const char *s = ::strrchr(path, '/');
    return s ? std::string(s + 1) : std::string(path);
}

bool
isDirectory(const char *path)
{
    // A symbolic link to a directory counts as a directory here, as stat follows links.
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool
exists(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0;
}

// The names of the entries of directory dir; false when it cannot be read.
bool
readNames(const std::string &dir, std::vector<std::string> &names)
{
    SPY_DirList reader;
    if (!reader.openDir(dir.c_str()))
        return false;
    const char *n;
    int flags;
    while (reader.nextEntry(false, &n, &flags))
        names.push_back(n);
    reader.closeDir();
    return true;
}

const char *
progressWord(SPY_Transfer::Operation op)
{
    switch (op)
    {
    case SPY_Transfer::COPY: return "Copying";
    case SPY_Transfer::MOVE: return "Moving";
    case SPY_Transfer::TAKE: return "Taking";
    default: return "Putting ...";
    }
}

} // namespace

SPY_Transfer::SPY_Transfer(SPY_App &app) : myApp(app) {}

int
SPY_Transfer::runTool(const char *tool, const char *source, const char *dest)
{
    UT_WorkBuffer cmd;
    cmd.append(tool);
    // The -- ends the options, so a name that starts with a dash is still taken as a file. Both
    // names go through quoteName() because the command is one shell string.
    cmd.append(" -- ");
    SPY_Expander::quoteName(cmd, source);
    cmd.append(' ');
    SPY_Expander::quoteName(cmd, dest);
    return myApp.myShell.run(cmd.buffer(), nullptr,
                             SPY_Shell::SILENT | SPY_Shell::NO_EXPAND, false);
}

// Decides whether source may be written to target, and clears the way when it may. Without
// destIsDir the target must already exist, because the question is asked without a test; with it,
// the file of the same name inside the directory is what counts: target "out" and source "a/x.txt"
// give "out/x.txt".
SPY_Transfer::Answer
SPY_Transfer::overwriteCheck(const char *target, const char *source,
                             bool destIsDir, Operation op)
{
    SPY_Screen &s = myApp.myScreen;
    std::string real = target;
    std::string comp = lastComponent(source);
    if (destIsDir)
    {
        real = std::string(target) + "/" + comp;
        if (!exists(real.c_str()))
            return GO;
        // ABORT rather than NO, so a batch in transfer() stops here instead of going on with its
        // next source.
        if (isDirectory(real.c_str()))
        {
            UT_WorkBuffer m;
            m.sprintf("Cannot overwrite directory %s", real.c_str());
            s.pressAnyKey(m.buffer());
            return ABORT;
        }
    }
    SPY_Screen::Answer a;
    if (op == COPY || op == MOVE)
        a = s.question("Replace", real.c_str(), " ? ", false);
    else if (op == TAKE)
        a = s.question(nullptr, comp.c_str(),
                       " already taken. OK to replace it? ", false);
    else
        a = s.question(nullptr, comp.c_str(), " exists. OK to replace it? ",
                       false);
    if (a == SPY_Screen::YES)
    {
        ::unlink(real.c_str());
        return GO;
    }
    return a == SPY_Screen::ABORT ? ABORT : NO;
}

int
SPY_Transfer::transfer(const char *verb, const char *tool, Operation op,
                       const char *destination, const char *explicitEntry)
{
    SPY_Screen &s = myApp.myScreen;
    SPY_DirList &l = myApp.myList;
    std::vector<std::string> sources;
    // An explicit entry wins; otherwise the picked entries are used, or the entry under the cursor
    // when none is picked. A negative cursor index leaves the list empty.
    if (explicitEntry)
        sources.push_back(explicitEntry);
    else if (l.pickedCount() == 0)
    {
        int cur = s.cursorIndex();
        if (cur >= 0)
            sources.push_back(l.entry(cur).name);
    }
    else
        for (int i = 0; i < l.count(); i++)
            if (l.entry(i).picked())
                sources.push_back(l.entry(i).name);
    if (sources.empty())
    {
        s.message("No files to transfer");
        return 0;
    }
    UT_WorkBuffer m;
    // cp without -r does not copy directories, so the first source is checked before a destination
    // is asked for. mv can move them, and MOVE skips the check; PUT does not.
    if (op != MOVE)
    {
        const char *first = sources[0].c_str();
        if (!exists(first))
        {
            m.sprintf("Cannot access '%s'. No files transferred.", first);
            s.message(m.buffer());
            return 0;
        }
        if (isDirectory(first))
        {
            m.sprintf("Cannot %s directory '%s'. No files transferred.",
                      op == COPY ? "copy" : "take/drop", first);
            s.message(m.buffer());
            return 0;
        }
    }
    std::string dest;
    if (destination)
        dest = destination;
    else
    {
        if (sources.size() == 1)
            m.sprintf("%s %s to: ", verb, sources[0].c_str());
        else
            m.sprintf("%s %d picked files to: ", verb, (int)sources.size());
        SPY_EditLine line;
        std::string prompt = m.buffer();
        const char *ans =
            myApp.myEditor.readLine(prompt.c_str(), nullptr, -1, line, true);
        // A null answer means the prompt was left without a line; 0 tells the caller that nothing
        // changed.
        if (!ans)
            return 0;
        std::string e = myApp.myExpand.expandInput(ans, nullptr, false);
        dest = myApp.myExpand.expand(e.c_str());
    }
    int result = 0;
    // Holds how the latest tool run ended and decides whether a key press is awaited before the
    // screen is drawn again.
    bool lastOk = true;
    if (sources.size() == 1)
    {
        const char *src = sources[0].c_str();
        if (exists(dest.c_str()))
        {
            Answer a = overwriteCheck(dest.c_str(), src,
                                      isDirectory(dest.c_str()), op);
            if (a != GO)
            {
                s.clearBottom();
                s.cursorBack();
                // A refusal gives 0 and ABORT gives STOPPED, which lets drop() tell skipping one
                // file from ending the whole run.
                return a == ABORT ? STOPPED : 0;
            }
        }
        s.progress(progressWord(op), op != PUT);
        if (runTool(tool, src, dest.c_str()) != 0)
        {
            if (s.pressAnyKey() == -1)
                result |= STOPPED;
            s.redraw(SPY_Screen::MODE_REPAINT);
            return result;
        }
        result = DONE;
    }
    else
    {
        // Several sources cannot share one file name, so the destination must be an existing
        // directory.
        if (!exists(dest.c_str()))
        {
            s.message("Destination directory does not exist");
            return 0;
        }
        if (!isDirectory(dest.c_str()))
        {
            s.message("Destination must be a directory");
            return 0;
        }
        // The progress line is drawn once, and again only after a question or a failed tool run.
        bool showProgress = true;
        int done = 0;
        for (const std::string &src : sources)
        {
            std::string target = dest + "/" + lastComponent(src.c_str());
            if (exists(target.c_str()))
            {
                Answer a = overwriteCheck(dest.c_str(), src.c_str(), true, op);
                showProgress = true;
                if (a == ABORT)
                {
                    result |= STOPPED;
                    break;
                }
                if (a == NO)
                    continue;
            }
            if (showProgress)
            {
                s.progress(progressWord(op), op != PUT);
                showProgress = false;
            }
            if (runTool(tool, src.c_str(), dest.c_str()) == 0)
            {
                result |= DONE;
                done++;
                lastOk = true;
            }
            else
            {
                showProgress = true;
                lastOk = false;
            }
        }
        if (op == TAKE)
        {
            // done counts the successful runs: three picked files with one refused give "2 files
            // taken".
            m.sprintf("%d files taken", done);
            if (!lastOk)
            {
                if (s.pressAnyKey(m.buffer()) == -1)
                    result |= STOPPED;
            }
            else
                s.message(m.buffer());
            return result;
        }
    }
    // A single take that was refused or failed has already returned, so this one succeeded.
    if (op == TAKE)
    {
        m.sprintf("%s taken", sources[0].c_str());
        s.message(m.buffer());
        return result;
    }
    if (lastOk)
    {
        s.clearBottom();
        s.cursorBack();
    }
    else
    {
        if (s.pressAnyKey() == -1)
            result |= STOPPED;
        s.redraw(SPY_Screen::MODE_REPAINT);
    }
    return result;
}

void
SPY_Transfer::copy()
{
    if (transfer("Copy", "cp", COPY, nullptr, nullptr) != 0)
        myApp.myScreen.redraw(SPY_Screen::LIGHT);
}

void
SPY_Transfer::move()
{
    // Moved entries have left their old names, which is why the directory is read again here.
    if (transfer("Move", "mv", MOVE, nullptr, nullptr) != 0)
        myApp.myScreen.redraw(SPY_Screen::MODE_REREAD);
}

void
SPY_Transfer::take()
{
    SPY_Screen &s = myApp.myScreen;
    std::string buf = myApp.takePath();
    struct stat st;
    if (::stat(buf.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    {
        s.message("Cannot take (spy.take directory exists as a file)");
        return;
    }
    // lstat also sees a dangling link, so mkdir is tried only when the name is entirely free. Its
    // result is not tested, because the directory check below covers failure.
    if (::lstat(buf.c_str(), &st) != 0)
        ::mkdir(buf.c_str(), 0777);   // as mkdir(1) would, under the umask
    if (!isDirectory(buf.c_str()))
    {
        s.message("Cannot make spy.take directory");
        return;
    }
    // The verb is null because it is used only in the destination prompt, which a given
    // destination skips.
    transfer(nullptr, "cp", TAKE, buf.c_str(), nullptr);
}

void
SPY_Transfer::drop()
{
    SPY_Screen &s = myApp.myScreen;
    std::string buf = myApp.takePath();
    std::vector<std::string> names;
    // The names are all read before the first move, so the moves do not disturb the directory
    // reading.
    if (!readNames(buf, names))
    {
        s.message("No files to drop");
        return;
    }
    int dropped = 0;
    for (const std::string &name : names)
    {
        std::string path = buf + "/" + name;
        // One call per file, with "." as an existing directory: a taken file a.txt is checked
        // against ./a.txt before mv runs. A refused file returns 0 and the loop goes on.
        int r = transfer(nullptr, "mv", PUT, ".", path.c_str());
        if (r & DONE)
            dropped++;
        if (r & STOPPED)
            break;
    }
    if (names.empty())
        s.message("No files to drop");
    else if (!dropped)
        s.message("No files dropped");
    else
    {
        s.redraw(SPY_Screen::MODE_REREAD);
        UT_WorkBuffer m;
        m.sprintf("%d file(s) dropped", dropped);
        s.status(m.buffer());
        s.cursorBack();
    }
}

void
SPY_Transfer::inventory()
{
    SPY_Screen &s = myApp.myScreen;
    std::string buf = myApp.takePath();
    std::vector<std::string> names;
    if (!readNames(buf, names))
    {
        s.message("No file names to list");
        return;
    }
    if (names.empty())
    {
        s.message("No file names to list");
        return;
    }
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) {
                  // std::sort needs a strict less-than, so the three-way result is compared with
                  // 0.
                  return UT_String::compareNumberedFilename(a.c_str(),
                                                            b.c_str()) < 0;
              });
    SPY_Commands &c = myApp.myCommands;
    c.pagerOpen(false);
    s.clearBottom();
    c.pagerLine("\n");
    c.pagerLine("Contents of take buffer:\n");
    UT_WorkBuffer line;
    for (const std::string &name : names)
    {
        line.sprintf("     %s\n", name.c_str());
        c.pagerLine(line.buffer());
    }
    c.pagerClose();
    s.status("Continue: ");
    // The listing has covered the screen, so a repaint is left pending instead of being done at
    // once.
    s.setPending(SPY_Screen::REPAINT);
}

void
SPY_Transfer::empty()
{
    SPY_Screen &s = myApp.myScreen;
    std::string buf = myApp.takePath();
    std::vector<std::string> names;
    if (!readNames(buf, names))
    {
        s.message("No files to empty");
        return;
    }
    int removed = 0;
    if (!names.empty())
    {
        UT_WorkBuffer cnt;
        cnt.sprintf("%d", (int)names.size());
        if (s.question("Are you sure you want to empty", cnt.buffer(),
                       " file(s) ? ", false) == SPY_Screen::YES)
        {
            s.progress("Emptying", true);
            for (const std::string &name : names)
            {
                std::string path = buf + "/" + name;
                // A failed entry is not counted and does not stop the loop.
                if (removeOne(path.c_str()) == REMOVED)
                    removed++;
                else
                    s.progress("Emptying", true);
            }
        }
    }
    if (names.empty() || !removed)
        s.message(names.empty() ? "No files to empty" : "No files emptied");
    else
    {
        UT_WorkBuffer m;
        m.sprintf("%d file(s) emptied", removed);
        s.status(m.buffer());
        s.cursorBack();
    }
}

SPY_Transfer::Removal
SPY_Transfer::removeOne(const char *name)
{
    struct stat st;
    // lstat does not follow links, so a link to a directory is unlinked like a file and its target
    // stays.
    if (!name || !*name || ::lstat(name, &st) != 0)
        return FAILED;
    if (S_ISDIR(st.st_mode))
    {
        myApp.myScreen.progress("Removing directory", true);
        // rmdir refuses a directory that is not empty, so contents are never deleted along with
        // it.
        UT_WorkBuffer cmd;
        cmd.append("rmdir -- ");
        SPY_Expander::quoteName(cmd, name);
        int r = myApp.myShell.run(cmd.buffer(), nullptr,
                                  SPY_Shell::SILENT | SPY_Shell::NO_EXPAND,
                                  false);
        // Kept apart from FAILED because errno says nothing about a failed command; remove() looks
        // at errno only after FAILED.
        return r == 0 ? REMOVED : FAILED_COMMAND;
    }
    return ::unlink(name) == 0 ? REMOVED : FAILED;
}

void
SPY_Transfer::remove()
{
    SPY_Screen &s = myApp.myScreen;
    SPY_DirList &l = myApp.myList;
    UT_WorkBuffer m;
    int picked = l.pickedCount();
    // With nothing picked the entry under the cursor is meant, with one pick that entry, even if
    // the cursor is elsewhere. From two on, one question covers the whole batch.
    if (picked <= 1)
    {
        std::string name;
        if (picked == 1)
        {
            for (int i = 0; i < l.count(); i++)
                if (l.entry(i).picked())
                    name = l.entry(i).name;
        }
        else
        {
            int cur = s.cursorIndex();
            if (cur < 0)
            {
                s.message("No files to remove");
                return;
            }
            name = l.entry(cur).name;
        }
        if (s.question("Remove", name.c_str(), " ? ", false) !=
            SPY_Screen::YES)
        {
            s.clearBottom();
            s.cursorBack();
            return;
        }
        s.progress("Removing", true);
        Removal r = removeOne(name.c_str());
        if (r == REMOVED)
        {
            s.redraw(SPY_Screen::MODE_REREAD);
            m.sprintf("%s removed", name.c_str());
            s.message(m.buffer());
        }
        else if (r == FAILED_COMMAND)
        {
            s.pressAnyKey();
            s.redraw(SPY_Screen::MODE_REPAINT);
        }
        else
        {
            // Saved before the redraw, whose own system calls could overwrite errno.
            int err = errno;
            s.redraw(SPY_Screen::MODE_REREAD);
            m.sprintf("Unable to remove %s", name.c_str());
            s.errorMessage(m.buffer(), err);
        }
        return;
    }
    m.sprintf("%d picked files", picked);
    if (s.question("Ok to remove", m.buffer(), " ? ", false) !=
        SPY_Screen::YES)
    {
        s.clearBottom();
        s.cursorBack();
        return;
    }
    std::vector<std::string> names;
    // The names are collected before removing starts, so the loop below does not depend on the
    // list.
    for (int i = 0; i < l.count(); i++)
        if (l.entry(i).picked())
            names.push_back(l.entry(i).name);
    int removed = 0;
    for (const std::string &name : names)
    {
        s.progress("Removing", true);
        // A failure is shown and waits for a key, and the loop then goes on with the next name.
        Removal r = removeOne(name.c_str());
        if (r == REMOVED)
            removed++;
        else if (r == FAILED_COMMAND)
            s.pressAnyKey();
        else
        {
            m.sprintf("Unable to remove %s", name.c_str());
            s.pressAnyKey(m.buffer());
        }
    }
    s.redraw(SPY_Screen::MODE_REREAD);
    if (removed)
    {
        m.sprintf("%d files removed", removed);
        s.message(m.buffer());
    }
    else
        s.message("No files removed");
}
