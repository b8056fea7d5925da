/*
 * Keeps recently used file names of all types in one vector, newest first, and mirrors it in a
 * text file. Adding a name rebuilds the vector and rewrites the whole file; reading a type's list
 * filters the vector in order.
 */
#include "FS_FileHistoryManager.h"

#include "UT_FileReplacer.h"
#include "UT_MakeDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

FS_FileHistoryManager &
FS_FileHistoryManager::get()
{
    // Never deleted, so it can still be used while other static objects are being destroyed.
    static FS_FileHistoryManager *manager = new FS_FileHistoryManager;
    return *manager;
}

FS_FileHistoryManager::FS_FileHistoryManager()
{
    reload();
}

std::string
FS_FileHistoryManager::getHistoryFile()
{
    const char *home = std::getenv("HOME");
    // Without a usable HOME the path is relative to the current directory.
    return std::string(home && *home ? home : ".") + "/corvane9.0/file.history";
}

void
FS_FileHistoryManager::reload()
{
    myEntries.clear();
    FILE *f = std::fopen(getHistoryFile().c_str(), "r");
    if (!f)
        return;
    // The extra 32 bytes hold the type number, the tab, the line break and the closing zero.
    char line[MAX_NAME + 32];
    // Bounded: a few lists of a few names.
    for (int n = 0; n < 1000 && std::fgets(line, sizeof(line), f); ++n)
    {
        char *tab = std::strchr(line, '\t');
        const size_t len = std::strlen(line);
        // Only the first tab separates, so a name may itself contain tabs. A line cut short has no
        // line break and is dropped.
        if (!tab || len == 0 || line[len - 1] != '\n')
            continue;
        line[len - 1] = '\0';
        char *end = nullptr;
        const long type = std::strtol(line, &end, 10);
        // The number must run right up to the tab: "12a" stops at the "a" and the line is skipped.
        if (end != tab || tab[1] == '\0')
            continue;
        myEntries.push_back(Entry{int(type), tab + 1});
    }
    std::fclose(f);
}

bool
FS_FileHistoryManager::addToHistory(const char *path, int type)
{
    // A line break in a name would split its entry in two when read back.
    if (!path || !*path || std::strlen(path) > MAX_NAME || std::strchr(path, '\n'))
        return false;
    std::vector<Entry> kept{Entry{type, path}};
    // Starts at 1 for the new name, leaving room for nine older ones of this type; a tenth, the
    // oldest, falls out.
    int count = 1;
    for (const Entry &e : myEntries)
        if (e.type != type)
            kept.push_back(e);
        else if (e.path != path && count < MAX_FILES)
        {
            kept.push_back(e);
            ++count;
        }
    // The list in memory changes even when the save then fails.
    myEntries.swap(kept);
    return save();
}

std::vector<std::string>
FS_FileHistoryManager::getHistory(int type) const
{
    std::vector<std::string> out;
    for (const Entry &e : myEntries)
        if (e.type == type)
            out.push_back(e.path);
    return out;
}

std::string
FS_FileHistoryManager::getFilenameFromList(int index, int type) const
{
    const std::vector<std::string> list = getHistory(type);
    return index >= 0 && index < int(list.size()) ? list[size_t(index)] : "";
}

bool
FS_FileHistoryManager::save() const
{
    const std::string file = getHistoryFile();
    CorvaneMakeDirectory(file.substr(0, file.rfind('/')).c_str(), 0777);
    UT_FileReplacer out;
    FILE *f = out.open(file.c_str()) ? out.getFile() : nullptr;
    if (!f)
        return false;
    for (const Entry &e : myEntries)
        std::fprintf(f, "%d\t%s\n", e.type, e.path.c_str());
    return out.commit();
}
