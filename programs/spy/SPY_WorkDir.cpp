/*
 * Keeps the logical working directory as text beside the real one held by the system, and moves
 * the two together. A jump goes through jumpTo(): the typed text is expanded, resolve() looks for
 * it, change() enters the directory, saveBitMasks() stores the picks of the directory being left,
 * and the screen then rereads the list. Those picks hang on JUMP history entries, so a directory
 * that is not in that history keeps none. restorePicks() brings them back as long as the
 * directory's modification time is the same.
 */
#include "SPY_WorkDir.h"

#include "SPY_App.h"
#include "SPY_PickMask.h"

#include <UT_Environment.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

SPY_WorkDir::SPY_WorkDir(SPY_App &app) : myApp(app), myValid(false) {}

// The system is asked only while myValid is false. After a failure the result is an empty string
// and myValid stays false, so the next call asks again. The pointer refers to myPath and goes
// stale when that string changes.
const char *
SPY_WorkDir::path()
{
    if (!myValid)
    {
        char buf[4096];
        if (::getcwd(buf, sizeof(buf)))
        {
            myPath = buf;
            myValid = true;
        }
        else
        {
            ::perror("Cannot find current directory: ");
            myPath.clear();
            myApp.myScreen.pressAnyKey();
        }
    }
    return myPath.c_str();
}

// Works on text alone: base "/a/b" with target "../c//./d" goes to "/a", then "/a/c", then
// "/a/c/d". Symbolic links are not looked at, so ".." leaves a link by the way it was entered.
std::string
SPY_WorkDir::applyPath(const std::string &base, const char *target)
{
    std::string out = target[0] == '/' ? std::string("/") : base;
    const char *p = target;
    while (*p)
    {
        while (*p == '/')
            p++;
        const char *e = p;
        while (*e && *e != '/')
            e++;
        std::string comp(p, (size_t)(e - p));
        p = e;
        // Runs of slashes are skipped above, so an empty component comes only from a slash at the
        // end of the target.
        if (comp.empty() || comp == ".")
            continue;
        if (comp == "..")
        {
            size_t slash = out.find_last_of('/');
            // With the only slash at position 0, "/a" shrinks to "/" and not to an empty string;
            // ".." at the root stays at the root.
            if (slash == std::string::npos || slash == 0)
                out = "/";
            else
                out.resize(slash);
            continue;
        }
        if (out.empty() || out.back() != '/')
            out += '/';
        out += comp;
    }
    if (out.empty())
        out = "/";
    return out;
}

int
SPY_WorkDir::change(const char *target)
{
    if (!target || !*target || !::strcmp(target, ".") ||
        !::strcmp(target, "./"))
        return 0;
    std::string cur = path();
    if (cur == target)
        return 0;
    // Tried first as given: if this fails, neither the process nor myPath has moved and errno
    // tells why.
    int r = ::chdir(target);
    if (r != 0)
        return r;
    std::string np = applyPath(cur, target);
    // The second chdir settles on the logical path. When "/l" is a link to "/x/y", ".." first
    // lands in "/x", and this call then moves to "/".
    r = ::chdir(np.c_str());
    if (r == 0)
    {
        myPath = np;
        myValid = true;
    }
    else
        myValid = false;
    return r;
}

void
SPY_WorkDir::setCdPaths()
{
    const char *v = CorvaneGetenv("CDPATH");
    if (!v || !*v)
        v = CorvaneGetenv("CD_PATH");
    // With both variables unset or empty, the present list is kept.
    if (!v || !*v)
        return;
    myCdPaths.clear();
    std::string s = v;
    if (!s.empty() && s.back() == ':')
        s.pop_back();   // a trailing colon adds nothing
    size_t start = 0;
    // For ":/usr::/tmp:" the last colon is gone by now and the list becomes ".", "/usr", ".",
    // "/tmp": an empty part stands for the current directory.
    for (;;)
    {
        size_t c = s.find(':', start);
        std::string part = s.substr(start, c == std::string::npos
                                               ? std::string::npos
                                               : c - start);
        myCdPaths.push_back(part.empty() ? "." : part);
        if (c == std::string::npos)
            break;
        start = c + 1;
    }
}

int
SPY_WorkDir::resolve(const char *target, struct stat *st, std::string &found)
{
    int r = ::stat(target, st);
    if (r == 0)
    {
        found = target;
        return 0;
    }
    // An absolute path is not tried against the search list.
    if (target[0] == '/')
        return r;
    for (const std::string &d : myCdPaths)
    {
        std::string p = d + "/" + target;
        if (::stat(p.c_str(), st) == 0)
        {
            found = p;
            return 0;
        }
    }
    myApp.debug("%s failed\n", target);
    return -1;
}

int
SPY_WorkDir::jumpTo(const char *target, int mode)
{
    SPY_Screen &scr = myApp.myScreen;
    std::string t = myApp.myExpand.expandInput(target, nullptr, false);
    t = myApp.myExpand.expand(t.c_str());
    struct stat st;
    std::string found;
    if (resolve(t.c_str(), &st, found) != 0)
        return -1;
    std::string dir = found, file;
    if (S_ISREG(st.st_mode))
    {
        size_t slash = found.find_last_of('/');
        // No slash means the file is in the current directory, so only a search is made, with no
        // directory change and no history entry.
        if (slash == std::string::npos)
        {
            scr.doPendingReread();
            myApp.myPrompts.searchFor(found.c_str());
            return 0;
        }
        // For a file in the root the cut would give an empty string, which change() accepts
        // without moving; hence "/".
        dir = slash == 0 ? "/" : found.substr(0, slash);
        file = found.substr(slash + 1);
    }
    scr.infoRow("JUMP");
    // Read before the change, while the index still belongs to the old list.
    int index = scr.cursorIndex();
    if (change(dir.c_str()) != 0)
    {
        int err = errno;
        scr.errorMessage("Cannot change directories", err);
        scr.infoRow();
        return -1;
    }
    // Must come before saveBitMasks(), which stores nothing for a directory without a JUMP entry.
    if (mode == 2 || (mode == 1 && myApp.myList.pickedCount() > 0))
        myApp.myHistory.add(SPY_History::JUMP, myApp.myList.myPath.c_str());
    saveBitMasks(myApp.myList.myPath.c_str(), index);
    scr.setPending(SPY_Screen::REREAD);
    if (!file.empty())
    {
        // The new list has to be read before the file name is searched for in it.
        scr.doPendingReread();
        myApp.myPrompts.searchFor(file.c_str());
    }
    else
        scr.redraw(SPY_Screen::MODE_REREAD);
    return 0;
}

void
SPY_WorkDir::saveBitMasks(const char *dir, int index)
{
    int slot = myApp.myHistory.find(SPY_History::JUMP, dir);
    if (slot < 0)
        return;
    // The old mask is dropped first, so an empty list leaves none behind.
    myApp.myHistory.setMask(SPY_History::JUMP, slot, nullptr);
    SPY_DirList &l = myApp.myList;
    if (l.count() == 0)
        return;
    SPY_PickMask *m = new SPY_PickMask;
    m->time = l.myTime;
    m->cursorIndex = index;
    if (index >= 0 && index < l.count())
        m->cursorName = l.entry(index).name;
    for (int i = 0; i < l.count(); i++)
        if (l.entry(i).picked())
            m->picked.push_back(l.entry(i).name);
    // restorePicks() uses a binary search on these names and needs them sorted.
    std::sort(m->picked.begin(), m->picked.end());
    myApp.myHistory.setMask(SPY_History::JUMP, slot, m);
}

void
SPY_WorkDir::restorePicks(const char *dir)
{
    int slot = myApp.myHistory.find(SPY_History::JUMP, dir);
    if (slot < 0)
        return;
    SPY_PickMask *m = myApp.myHistory.mask(SPY_History::JUMP, slot);
    if (!m)
        return;
    struct stat st;
    struct timespec now = {0, 0};
    if (::stat(".", &st) == 0)
        now = st.st_mtim;
    bool zero = now.tv_sec == 0 && now.tv_nsec == 0;
    // Equal times mean that no name was added or removed since the list was stored; a failed stat
    // leaves zero, which matches nothing.
    if (!zero && now.tv_sec == m->time.tv_sec &&
        now.tv_nsec == m->time.tv_nsec)
    {
        SPY_DirList &l = myApp.myList;
        int cursor = -1;
        for (int i = 0; i < l.count(); i++)
        {
            SPY_DirEntry &e = l.entry(i);
            if (std::binary_search(m->picked.begin(), m->picked.end(),
                                   std::string(e.name)))
                e.flags |= SPY_DirEntry::PICKED;
            if (cursor < 0 && m->cursorName == e.name)
                cursor = i;
        }
        if (cursor >= 0)
            myApp.myScreen.positionFromIndex(cursor);
    }
    else
    {
        // A zero time can no longer match, so this mask stays out of use until a new one is saved.
        m->time.tv_sec = 0;
        m->time.tv_nsec = 0;
    }
}

void
SPY_WorkDir::positionOnDirectory(const char *name)
{
    SPY_DirList &l = myApp.myList;
    for (int i = 0; i < l.count(); i++)
        if (l.entry(i).isDir() && ::strcmp(l.entry(i).name, name) == 0)
        {
            myApp.myScreen.moveToEntry(i);
            return;
        }
}

void
SPY_WorkDir::climb()
{
    myApp.myScreen.infoRow("^");
    // Copied before the jump, which replaces the list path: from "/a/b" the name is "b", and the
    // cursor is then put on "b" in "/a".
    std::string listed = myApp.myList.myPath;
    size_t cut = listed.find_last_of('/');
    if (cut == std::string::npos)
        cut = listed.find_last_of(':');
    std::string name =
        cut == std::string::npos ? listed : listed.substr(cut + 1);
    if (jumpTo("..", 1) == 0)
        positionOnDirectory(name.c_str());
    else
        myApp.myScreen.infoRow();
}

void
SPY_WorkDir::home()
{
    myApp.myScreen.infoRow("HOME");
    if (jumpTo(myApp.myHome.c_str(), 2) != 0)
        myApp.myScreen.infoRow();
}
