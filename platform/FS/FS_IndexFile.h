#ifndef FS_IndexFile_h
#define FS_IndexFile_h

#include <SYS_Types.h>

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A file of named sections (an operator's dialog script, code, source...).
//
// Format (our own): the line "CorvaneIndexFile 1", then one record per
// section. A record is a key word, one blank, the decimal byte length, a
// line break, that many bytes and a line break. A section is the record
// "section" whose bytes are the records "name" and "data".
class FS_IndexFile
{
public:
    FS_IndexFile();

    // Adds (or replaces) a section; size -1 takes the text up to its zero.
    void addSection(const char *name, const char *data, int64 size);
    // Adds the contents of a file as a section; false when it cannot be read
    // (or holds more than 1 GiB), the section is then not added.
    bool addSection(const char *name, const char *path);
    bool removeSection(const char *name);

    int getNumSections() const { return (int)mySections.size(); }
    const char *getSectionName(int i) const;
    // Null when absent.
    const std::string *findSection(const char *name) const;

    int64 guessStreamSize() const;
    bool writeFile(std::ostream &os) const;
    // Replaces the sections by those of the bytes; false (sections left as
    // they were) with a message naming the byte where reading stopped.
    bool readFile(const char *data, size_t size, std::string &error);

    // The record layout, shared with the operator type libraries.
    static void writeRecord(std::string &out, const char *key, const std::string &bytes);
    // Reads the record at pos; false at the end or on bad bytes (error set
    // for bad bytes).
    static bool readRecord(const char *data, size_t size, size_t &pos,
                           std::string &key, std::string &bytes,
                           std::string &error);

private:
    void reindex();

    std::vector<std::pair<std::string, std::string>> mySections;
    // section name -> its place in mySections
    std::unordered_map<std::string, size_t> myIndex;
};

#endif
