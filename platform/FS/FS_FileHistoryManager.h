#ifndef FS_FILEHISTORYMANAGER_H
#define FS_FILEHISTORYMANAGER_H

// The files the user opened lately, one list per history type, the most
// recent first, kept in "$HOME/corvane9.0/file.history" (a line
// "type<TAB>path" each; replaced safely; at most MAX_FILES names a type,
// each at most MAX_NAME bytes).

#include <string>
#include <vector>

class FS_FileHistoryManager
{
public:
    enum
    {
        MAX_FILES = 10,
        MAX_NAME = 4096
    };

    // The one manager of the process (the file is read on first use).
    static FS_FileHistoryManager &get();

    // Puts path first in the type's list (false when it cannot be saved).
    bool addToHistory(const char *path, int type);
    // The type's names, the most recent first.
    std::vector<std::string> getHistory(int type) const;
    // The name at index of the type's list ("" when there is none).
    std::string getFilenameFromList(int index, int type) const;
    // The file the lists live in.
    static std::string getHistoryFile();
    // Reads the file again.
    void reload();

private:
    FS_FileHistoryManager();
    bool save() const;

    struct Entry
    {
        int type;
        std::string path;
    };
    std::vector<Entry> myEntries;
};

#endif
