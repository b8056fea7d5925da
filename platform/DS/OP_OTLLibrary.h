#ifndef OP_OTLLibrary_h
#define OP_OTLLibrary_h

#include "OP_OTLDefinition.h"

#include <FS_IndexFile.h>
#include <SYS_Types.h>

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

// An operator type library: definitions and named sections (an operator's
// index file, for definitions that the library holds itself).
//
// Format (our own): the line "CorvaneOperatorLibrary 1", then records as
// in FS_IndexFile: "definition" records whose bytes are the records
// "table", "name", "label", "icon", "mininputs", "maxinputs", "extrainfo",
// "path" and, when it is set, "shadertype", then "section" records whose bytes are "name" and "data".
class OP_OTLLibrary
{
public:
    // Loads the library at the path when there is one (a file that is not
    // a readable library is left out: the library starts empty and
    // getLoadError tells why). metaSource is not used.
    OP_OTLLibrary(const char *path, const char *metaSource);

    const char *getPath() const { return myPath.c_str(); }
    const std::string &getLoadError() const { return myLoadError; }

    // Adds a copy of the definition at the index (-1: at the end); one of
    // the same table, name and shader type is replaced.
    void addDefinition(const OP_OTLDefinition &def, int index);
    int getNumDefinitions() const { return (int)myDefinitions.size(); }
    const OP_OTLDefinition &getDefinition(int i) const { return myDefinitions[i]; }

    void addSection(const char *name, const char *data, int64 size);
    const std::string *findSection(const char *name) const;

    // Copies an existing file to "<path>.bak" (replacing an older copy);
    // true when there was nothing to copy or the copy is complete.
    static bool createBackupFile(const char *path);

    int64 guessStreamSize() const;
    bool writeToStream(std::ostream &os) const;
    bool readFromBytes(const char *data, size_t size, std::string &error);

private:
    static std::string definitionKey(const OP_OTLDefinition &def);
    void reindex();

    std::string myPath;
    std::string myLoadError;
    std::vector<OP_OTLDefinition> myDefinitions;
    FS_IndexFile mySections;
    // table, name and shader type -> place in myDefinitions
    std::unordered_map<std::string, size_t> myIndex;
};

#endif
