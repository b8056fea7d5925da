/*
 * Holds operator definitions and named sections in memory and converts them to and from a single
 * block of bytes. Loading reads the whole file, parses it with the record reader of FS_IndexFile,
 * and hands the section records to an FS_IndexFile of its own; writing runs the same path
 * backwards. The definitions live in a vector whose order is the file order, with a hash index
 * beside it that has to be rebuilt whenever places shift. Nothing here writes the library's own
 * path: the caller supplies the output stream and may make a backup first.
 */
#include "OP_OTLLibrary.h"

#include "UT_FileReplacer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

namespace
{
const char theHeader[] = "CorvaneOperatorLibrary 1\n";
const size_t theMaxLibrary = size_t(1) << 30;

// Appends the file's bytes to out. A file that does not exist counts as success with exists false,
// so callers can tell a new library from one that is there but cannot be opened.
bool
readWholeFile(const char *path, std::string &out, bool &exists)
{
    exists = false;
    FILE *fp = path && *path ? fopen(path, "rb") : nullptr;
    if (!fp)
        return errno == ENOENT;
    exists = true;
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = fread(buf, 1, sizeof(buf), fp)) > 0)
    {
        out.append(buf, n);
        // Checked after the append, so out can pass the limit by at most one buffer before reading
        // stops.
        if (out.size() > theMaxLibrary)
        {
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    ok = ok && !ferror(fp);
    fclose(fp);
    return ok;
}
}

OP_OTLLibrary::OP_OTLLibrary(const char *path, const char *)
    : myPath(path ? path : "")
{
    std::string bytes;
    bool exists;
    // A missing file sets no error and leaves an empty library.
    if (!readWholeFile(myPath.c_str(), bytes, exists))
        myLoadError = "cannot read " + myPath;
    else if (exists && !readFromBytes(bytes.data(), bytes.size(), myLoadError))
        myLoadError = myPath + ": " + myLoadError;
}

void
OP_OTLLibrary::addDefinition(const OP_OTLDefinition &def, int index)
{
    const std::string key = definitionKey(def);
    auto it = myIndex.find(key);
    if (it != myIndex.end())
    {
        // A replacement keeps its old place, and the index argument is ignored.
        myDefinitions[it->second] = def;
        return;
    }
    // With three definitions, -1 and 3 both append, while 1 moves the old places 1 and 2 to 2 and
    // 3, which is why that branch must reindex.
    if (index < 0 || index >= (int)myDefinitions.size())
    {
        myIndex.emplace(key, myDefinitions.size());
        myDefinitions.push_back(def);
    }
    else
    {
        myDefinitions.insert(myDefinitions.begin() + index, def);
        reindex();
    }
}

// The zero bytes cannot occur inside the C strings they separate, so table "ab" with name "c" and
// table "a" with name "bc" give different keys.
std::string
OP_OTLLibrary::definitionKey(const OP_OTLDefinition &def)
{
    std::string key = def.getOpTableName();
    key += '\0';
    key += def.getName();
    key += '\0';
    key += def.getShaderType();
    return key;
}

void
OP_OTLLibrary::reindex()
{
    myIndex.clear();
    // emplace leaves a key that is already present alone, so of two equal definitions the first is
    // the one indexed.
    for (size_t i = 0; i < myDefinitions.size(); ++i)
        myIndex.emplace(definitionKey(myDefinitions[i]), i);
}

void
OP_OTLLibrary::addSection(const char *name, const char *data, int64 size)
{
    mySections.addSection(name, data, size);
}

const std::string *
OP_OTLLibrary::findSection(const char *name) const
{
    return mySections.findSection(name);
}

bool
OP_OTLLibrary::createBackupFile(const char *path)
{
    std::string bytes;
    bool exists;
    if (!readWholeFile(path, bytes, exists))
        return false;
    if (!exists)
        return true;
    // the backup is made as safely as the library itself, and is no more
    // readable than the file it copies
    struct stat st;
    UT_FileReplacer out;
    // The mask drops the file type bits of st_mode and keeps the permission bits.
    if (stat(path, &st) == 0)
        out.setNewFileMode(st.st_mode & 07777);
    const std::string bak = std::string(path) + ".bak";
    // The chain stops at the first failure, so commit is reached only after a complete write.
    return out.open(bak.c_str()) && out.write(bytes.data(), bytes.size()) && out.commit();
}

int64
OP_OTLLibrary::guessStreamSize() const
{
    int64 n = (int64)sizeof(theHeader) + mySections.guessStreamSize();
    // The 256 allows for the key words, lengths and line breaks of one definition and for its two
    // input counts.
    for (const OP_OTLDefinition &d : myDefinitions)
        n += 256 + (int64)(strlen(d.getName()) + strlen(d.getLabel())
                           + strlen(d.getIcon()) + strlen(d.getExtraInfo())
                           + strlen(d.getOpTableName()) + strlen(d.getPath())
                           + strlen(d.getShaderType()));
    return n;
}

bool
OP_OTLLibrary::writeToStream(std::ostream &os) const
{
    std::string out = theHeader;
    for (const OP_OTLDefinition &d : myDefinitions)
    {
        // The fields are gathered first because the enclosing record states its byte length ahead
        // of its bytes. A table named "abc" becomes "table 3", a line break, "abc" and a line
        // break.
        std::string body;
        FS_IndexFile::writeRecord(body, "table", d.getOpTableName());
        FS_IndexFile::writeRecord(body, "name", d.getName());
        FS_IndexFile::writeRecord(body, "label", d.getLabel());
        FS_IndexFile::writeRecord(body, "icon", d.getIcon());
        FS_IndexFile::writeRecord(body, "mininputs", std::to_string(d.getMinInputs()));
        FS_IndexFile::writeRecord(body, "maxinputs", std::to_string(d.getMaxInputs()));
        FS_IndexFile::writeRecord(body, "extrainfo", d.getExtraInfo());
        FS_IndexFile::writeRecord(body, "path", d.getPath());
        if (*d.getShaderType())
            FS_IndexFile::writeRecord(body, "shadertype", d.getShaderType());
        FS_IndexFile::writeRecord(out, "definition", body);
    }
    // The sections as the index file lays them out, without its header.
    std::ostringstream sections;
    mySections.writeFile(sections);
    const std::string s = sections.str();
    // The index file's header is 19 bytes with its line break at 18, so copying starts at 19, on
    // the first section record.
    const size_t skip = s.find('\n') + 1;
    out.append(s, skip, std::string::npos);
    os.write(out.data(), (std::streamsize)out.size());
    return (bool)os;
}

// Parses into local objects and replaces the members only at the end, so a refused input leaves
// the library as it was.
bool
OP_OTLLibrary::readFromBytes(const char *data, size_t size, std::string &error)
{
    const size_t hl = sizeof(theHeader) - 1;
    if (!data || size < hl || memcmp(data, theHeader, hl))
    {
        error = "not an operator type library";
        return false;
    }
    std::vector<OP_OTLDefinition> defs;
    // Must equal the header FS_IndexFile checks for, since the collected sections are parsed by
    // its readFile below.
    std::string sectionBytes = "CorvaneIndexFile 1\n";
    size_t pos = hl;
    std::string key, bytes;
    error.clear();
    while (FS_IndexFile::readRecord(data, size, pos, key, bytes, error))
    {
        if (key == "section")
            FS_IndexFile::writeRecord(sectionBytes, "section", bytes);
        // Records with other keys are passed over, not refused.
        if (key != "definition")
            continue;
        OP_OTLDefinition d;
        size_t q = 0;
        std::string k, v, inner;
        while (FS_IndexFile::readRecord(bytes.data(), bytes.size(), q, k, v, inner))
        {
            // The setters are given C strings, which would end at the first zero byte, so such a
            // value is skipped whole.
            if (v.find('\0') != std::string::npos)
                continue;
            if (k == "table") d.setOpTableName(v.c_str());
            else if (k == "name") d.setName(v.c_str());
            else if (k == "label") d.setLabel(v.c_str());
            else if (k == "icon") d.setIcon(v.c_str());
            else if (k == "mininputs") d.setMinInputs(atoi(v.c_str()));
            else if (k == "maxinputs") d.setMaxInputs(atoi(v.c_str()));
            else if (k == "extrainfo") d.setExtraInfo(v.c_str());
            else if (k == "path") d.setPath(v.c_str());
            else if (k == "shadertype") d.setShaderType(v.c_str());
        }
        // readRecord returns false at a proper end as well; only a message in inner means the
        // bytes were bad.
        if (!inner.empty())
        {
            error = "bad definition before byte " + std::to_string(pos);
            return false;
        }
        defs.push_back(d);
    }
    if (!error.empty())
        return false;
    FS_IndexFile sections;
    if (!sections.readFile(sectionBytes.data(), sectionBytes.size(), error))
        return false;
    // From here on nothing can be refused. The index is rebuilt because it still describes the old
    // definitions.
    myDefinitions.swap(defs);
    reindex();
    mySections = sections;
    return true;
}
