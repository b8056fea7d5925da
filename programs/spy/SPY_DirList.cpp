/*
 * Reads a directory into a sorted list and decides which names are left out. read opens the
 * directory, takes names from nextEntry, which skips the masked ones, copies them into the name
 * pool and sorts at the end. Entries hold bare pointers into that pool, so names got from them
 * last only until the next read. Masks and group switches act while a directory is read, not on
 * entries already listed.
 */
#include "SPY_DirList.h"

#include "SPY_Glob.h"

#include <UT_String.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

SPY_DirList::SPY_DirList()
    : myHavePath(false), myNesting(0), myCapacity(0), myDir(nullptr)
{
    myTime.tv_sec = -1;
    myTime.tv_nsec = 0;
    for (bool &g : myGroups)
        g = true;
    // With the capacity still 0, reserve(1023) sets it to 1023 + 1024 = 2047; it grows again once
    // n reaches 2047.
    reserve(GROW - 1);
}

SPY_DirList::~SPY_DirList()
{
    closeDir();
    for (Block *b : myPool)
        delete b;
}

void
SPY_DirList::reserve(int n)
{
    if (n >= myCapacity)
    {
        myCapacity = n + GROW;
        myEntries.reserve((size_t)myCapacity);
    }
}

bool
SPY_DirList::openDir(const char *path)
{
    closeDir();
    myDir = ::opendir(path);
    return myDir != nullptr;
}

void
SPY_DirList::closeDir()
{
    if (myDir)
        ::closedir(myDir);
    myDir = nullptr;
}

// Links are followed, and a name that cannot be examined, such as a dangling link, gets 0 like a
// plain file. Directories are tested before the execute bit, which they usually carry too.
int
SPY_DirList::classify(int dirFd, const char *name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, 0) != 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return SPY_DirEntry::DIRECTORY;
    if (S_ISCHR(st.st_mode))
        return SPY_DirEntry::CHARDEV;
    if (S_ISSOCK(st.st_mode))
        return SPY_DirEntry::SOCKET;
    if (S_ISBLK(st.st_mode))
        return SPY_DirEntry::BLOCKDEV;
    if (st.st_mode & S_IXUSR)
        return SPY_DirEntry::EXECUTABLE;
    if (S_ISREG(st.st_mode))
        return 0;
    return SPY_DirEntry::OTHER;
}

bool
SPY_DirList::nextEntry(bool useFilter, const char **name, int *flags)
{
    if (!myDir)
        return false;
    for (;;)
    {
        struct dirent *d = ::readdir(myDir);
        if (!d)
            return false;
        if (d->d_ino == 0)
            continue;
        const char *n = d->d_name;
        if (useFilter && hidden(n))
            continue;
        if (::strcmp(n, ".") == 0 || ::strcmp(n, "..") == 0)
            continue;
        if (n[0] == '.' && (n[1] == ' ' || n[1] == '\t'))
            continue;
        *name = n;
        *flags = classify(::dirfd(myDir), n);
        return true;
    }
}

void
SPY_DirList::resetPool()
{
    // The blocks are kept for reuse and later copies overwrite the old names, so read empties the
    // entries first.
    for (Block *b : myPool)
        b->used = 0;
}

// A name needs len + 1 bytes with its terminator, hence the strict comparison: with 5 bytes left a
// name of 4 fits, one of 5 does not. A new block holds names shorter than POOL_BLOCK, and read
// skips longer ones.
const char *
SPY_DirList::poolCopy(const char *name, int len)
{
    for (Block *b : myPool)
        if (POOL_BLOCK - b->used > len)
        {
            char *p = b->data + b->used;
            ::memcpy(p, name, (size_t)len + 1);
            b->used += len + 1;
            return p;
        }
    Block *b = new Block;
    b->used = 0;
    myPool.insert(myPool.begin(), b);
    char *p = b->data;
    ::memcpy(p, name, (size_t)len + 1);
    b->used = len + 1;
    return p;
}

bool
SPY_DirList::read(const char *path, Progress progress, void *data)
{
    myEntries.clear();
    if (!openDir(path))
        return false;
    resetPool();
    const char *name;
    int flags;
    bool told = false;
    while (nextEntry(true, &name, &flags))
    {
        int len = (int)::strlen(name);
        if (len >= POOL_BLOCK)
            continue;
        reserve((int)myEntries.size() + 1);
        SPY_DirEntry e;
        e.name = poolCopy(name, len);
        e.length = len;
        e.flags = flags;
        myEntries.push_back(e);
        if (!told && myEntries.size() >= 50)
        {
            told = true;
            if (progress)
                progress(data);
        }
    }
    closeDir();
    if (myEntries.size() > 1)
        std::sort(myEntries.begin(), myEntries.end(),
                  [](const SPY_DirEntry &a, const SPY_DirEntry &b) {
                      // Directories sort ahead of everything else; names are compared only when
                      // both entries are directories or neither is.
                      if (a.isDir() != b.isDir())
                          return a.isDir();
                      return UT_String::compareNumberedFilename(a.name,
                                                                b.name) < 0;
                  });
    return true;
}

int
SPY_DirList::pickedCount() const
{
    int n = 0;
    for (const SPY_DirEntry &e : myEntries)
        if (e.picked())
            n++;
    return n;
}

int
SPY_DirList::find(const char *name) const
{
    for (size_t i = 0; i < myEntries.size(); i++)
        if (::strcmp(myEntries[i].name, name) == 0)
            return (int)i;
    return -1;
}

// The group is checked here so that hidden can index myGroups without a test of its own.
bool
SPY_DirList::addMask(const char *pattern, int group)
{
    if (!pattern || !*pattern || group < 0 || group >= GROUPS ||
        (int)myMasks.size() >= MAX_MASKS)
        return false;
    myMasks.push_back(Mask{pattern, group});
    return true;
}

void
SPY_DirList::clearMasks()
{
    myMasks.clear();
    for (bool &g : myGroups)
        g = true;
}

void
SPY_DirList::setGroup(int group, bool on)
{
    if (group >= 0 && group < GROUPS)
        myGroups[group] = on;
}

void
SPY_DirList::toggleGroup(int group)
{
    if (group >= 0 && group < GROUPS)
        myGroups[group] = !myGroups[group];
}

bool
SPY_DirList::groupOn(int group) const
{
    return group >= 0 && group < GROUPS && myGroups[group];
}

// One matching mask whose group is on is enough to hide a name.
bool
SPY_DirList::hidden(const char *name) const
{
    for (const Mask &m : myMasks)
        if (myGroups[m.group] && SPY_Glob::match(m.pattern.c_str(), name))
            return true;
    return false;
}
