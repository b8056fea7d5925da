#ifndef SPY_DIRLIST_H
#define SPY_DIRLIST_H

#include <dirent.h>
#include <string>
#include <time.h>
#include <vector>

// One listed name: the text lives in the list's name pool.
struct SPY_DirEntry
{
    enum
    {
        DIRECTORY = 1,
        PICKED = 2,
        OTHER = 4,
        SOCKET = 8,
        CHARDEV = 16,
        BLOCKDEV = 32,
        EXECUTABLE = 64
    };
    const char *name;
    int length;
    int flags;

    bool isDir() const { return (flags & DIRECTORY) != 0; }
    bool picked() const { return (flags & PICKED) != 0; }
};

// The entries of the listed directory: reading, classifying, hiding by the
// ignore masks, sorting, and the pick flags.
class SPY_DirList
{
public:
    enum { POOL_BLOCK = 8192, MAX_MASKS = 256, GROUPS = 64, GROW = 1024 };
    typedef void (*Progress)(void *data);

    SPY_DirList();
    ~SPY_DirList();
    SPY_DirList(const SPY_DirList &) = delete;
    SPY_DirList &operator=(const SPY_DirList &) = delete;

    // ---- reading primitives ----
    bool openDir(const char *path);
    // False at the end.  The name stays valid until the next call.
    bool nextEntry(bool useFilter, const char **name, int *flags);
    void closeDir();

    // Reads the directory into the list and sorts it; false (empty list)
    // when it cannot be opened.  progress is called once when the count
    // reaches 50.
    bool read(const char *path, Progress progress = nullptr,
              void *data = nullptr);
    // The classification of a name in a directory (links followed).
    static int classify(int dirFd, const char *name);

    int count() const { return (int)myEntries.size(); }
    SPY_DirEntry &entry(int i) { return myEntries[(size_t)i]; }
    const SPY_DirEntry &entry(int i) const { return myEntries[(size_t)i]; }
    int pickedCount() const;
    // Index of the entry of that name, -1 when none.
    int find(const char *name) const;
    int capacity() const { return myCapacity; }
    void reserve(int n);

    // ---- ignore masks ----
    bool addMask(const char *pattern, int group);
    void clearMasks();
    void setGroup(int group, bool on);
    void toggleGroup(int group);
    bool groupOn(int group) const;
    bool hidden(const char *name) const;

    // ---- listed-directory state ----
    std::string myPath;
    bool myHavePath;
    struct timespec myTime;   // tv_sec -1: the next refresh reads
    int myNesting;
    void forgetTime() { myTime.tv_sec = -1; myTime.tv_nsec = 0; }

private:
    const char *poolCopy(const char *name, int len);
    void resetPool();

    std::vector<SPY_DirEntry> myEntries;
    int myCapacity;
    struct Block
    {
        char data[POOL_BLOCK];
        int used;
    };
    std::vector<Block *> myPool;   // newest first
    struct Mask
    {
        std::string pattern;
        int group;
    };
    std::vector<Mask> myMasks;
    bool myGroups[GROUPS];
    DIR *myDir;
    std::string myDirPath;
};

#endif
