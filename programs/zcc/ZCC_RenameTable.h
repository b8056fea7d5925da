#ifndef ZCC_RenameTable_h
#define ZCC_RenameTable_h

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// What the names of an inline expansion stand for.  Statement reference
// names ("^__<serial>_") are keyed by their serial, other names by their
// text; the values are kept in blocks of the table, not allocated one by
// one.
class ZCC_RenameTable
{
public:
    ZCC_RenameTable() = default;
    ZCC_RenameTable(const ZCC_RenameTable &) = delete;
    ZCC_RenameTable &operator=(const ZCC_RenameTable &) = delete;

    void set(const char *key, const char *value);
    // What key stands for, or null when it was not renamed.
    const char *find(const char *key) const;

private:
    // The serial of a reference name as statements make them, else -1.
    static int refSerial(const char *key);
    const char *keep(const char *value);

    std::unordered_map<int, const char *> myRefs;
    std::unordered_map<std::string, const char *> myNames;
    std::vector<std::unique_ptr<char[]>> myBlocks;
    size_t myLeft = 0;
    char *myNext = nullptr;
};

#endif
