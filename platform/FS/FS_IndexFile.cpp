/*
 * Stores named byte strings in insertion order and packs them into nested, length-prefixed
 * records. A hash index maps each name to its place in the vector, so any change of places must be
 * followed by reindex. writeRecord and readRecord define the layout at both levels: a section is a
 * record whose bytes are again records. Reading builds a separate list and swaps it in only when
 * the whole input was accepted.
 */
#include "FS_IndexFile.h"

#include <cstring>
#include <fstream>
#include <ostream>

namespace
{
const char theHeader[] = "CorvaneIndexFile 1\n";
const int64 theMaxFile = int64(1) << 30;
}

FS_IndexFile::FS_IndexFile() = default;

// Null data gives an empty section, and a null name is stored as the empty name.
void
FS_IndexFile::addSection(const char *name, const char *data, int64 size)
{
    std::string bytes;
    // Copied before the sections are touched, so data may point into the very section being
    // replaced.
    if (data)
        bytes.assign(data, size < 0 ? strlen(data) : (size_t)size);
    const std::string key = name ? name : "";
    auto it = myIndex.find(key);
    if (it != myIndex.end())
    {
        mySections[it->second].second.swap(bytes);
        return;
    }
    // The size before the append is the place the new section will get.
    myIndex.emplace(key, mySections.size());
    mySections.emplace_back(key, std::move(bytes));
}

void
FS_IndexFile::reindex()
{
    myIndex.clear();
    for (size_t i = 0; i < mySections.size(); ++i)
        myIndex.emplace(mySections[i].first, i);
}

bool
FS_IndexFile::addSection(const char *name, const char *path)
{
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in)
        return false;
    std::string bytes;
    char buf[65536];
    // The last, short read fails but still delivers bytes: 70000 bytes arrive as 65536 and then
    // 4464, the latter seen only through gcount.
    while (in.read(buf, sizeof(buf)) || in.gcount() > 0)
    {
        bytes.append(buf, (size_t)in.gcount());
        if ((int64)bytes.size() > theMaxFile)
            return false;
    }
    if (in.bad())
        return false;
    addSection(name, bytes.data(), (int64)bytes.size());
    return true;
}

bool
FS_IndexFile::removeSection(const char *name)
{
    auto it = name ? myIndex.find(name) : myIndex.end();
    if (it == myIndex.end())
        return false;
    mySections.erase(mySections.begin() + (std::ptrdiff_t)it->second);
    // Every section behind the erased one has moved down by one place.
    reindex();
    return true;
}

const char *
FS_IndexFile::getSectionName(int i) const
{
    return i >= 0 && i < getNumSections() ? mySections[i].first.c_str() : nullptr;
}

// The pointer leads into the vector, so adding or removing sections can invalidate it.
const std::string *
FS_IndexFile::findSection(const char *name) const
{
    auto it = name ? myIndex.find(name) : myIndex.end();
    return it == myIndex.end() ? nullptr : &mySections[it->second].second;
}

// The length counts bytes, so the content may hold line breaks and zeros without any escaping.
void
FS_IndexFile::writeRecord(std::string &out, const char *key, const std::string &bytes)
{
    out += key;
    out += ' ';
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
    out += '\n';
}

// Moves pos only on success; on failure it still marks the start of the bad record, which is the
// byte the message names.
bool
FS_IndexFile::readRecord(const char *data, size_t size, size_t &pos,
                         std::string &key, std::string &bytes, std::string &error)
{
    if (pos >= size)
        return false;
    auto fail = [&](const char *why) {
        error = std::string(why) + " at byte " + std::to_string(pos);
        return false;
    };
    size_t p = pos;
    while (p < size && data[p] != ' ' && data[p] != '\n' && p - pos < 64)
        ++p;
    if (p >= size || data[p] != ' ' || p == pos)
        return fail("bad record key");
    key.assign(data + pos, p - pos);
    ++p;
    uint64 len = 0;
    const size_t digits = p;
    // Nineteen digits always fit in 64 bits, so len cannot overflow.
    while (p < size && data[p] >= '0' && data[p] <= '9' && p - digits < 19)
        len = len * 10 + (uint64)(data[p++] - '0');
    if (p == digits || p >= size || data[p] != '\n')
        return fail("bad record length");
    ++p;
    // Subtracts instead of adding len to p, which could wrap. For "name 2", a break, "ab" and a
    // break, size is 10 and p is 7: three bytes remain, two for the content and one for the
    // closing break.
    if (len > size - p || size - p - len < 1 || data[p + len] != '\n')
        return fail("record runs past the end");
    bytes.assign(data + p, (size_t)len);
    pos = p + (size_t)len + 1;
    return true;
}

int64
FS_IndexFile::guessStreamSize() const
{
    int64 n = (int64)sizeof(theHeader);
    // The 64 covers the key words, lengths and breaks of a section's three records.
    for (const auto &s : mySections)
        n += 64 + (int64)s.first.size() + (int64)s.second.size();
    return n;
}

bool
FS_IndexFile::writeFile(std::ostream &os) const
{
    std::string out = theHeader;
    for (const auto &s : mySections)
    {
        std::string body;
        writeRecord(body, "name", s.first);
        writeRecord(body, "data", s.second);
        writeRecord(out, "section", body);
    }
    os.write(out.data(), (std::streamsize)out.size());
    return (bool)os;
}

bool
FS_IndexFile::readFile(const char *data, size_t size, std::string &error)
{
    const size_t hl = sizeof(theHeader) - 1;
    if (!data || size < hl || memcmp(data, theHeader, hl))
    {
        error = "not an index file";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> sections;
    size_t pos = hl;
    std::string key, bytes;
    error.clear();
    while (readRecord(data, size, pos, key, bytes, error))
    {
        if (key != "section")
            continue;  // records of later versions
        size_t q = 0;
        std::string k, name, value, inner;
        bool haveName = false, haveData = false;
        while (readRecord(bytes.data(), bytes.size(), q, k, value, inner))
        {
            if (k == "name")
            {
                name = value;
                haveName = true;
            }
            else if (k == "data")
            {
                haveData = true;
                sections.emplace_back(name, value);
            }
        }
        // An empty section still needs its "data" record; leaving it out is an error.
        if (!inner.empty() || !haveName || !haveData)
        {
            error = "bad section before byte " + std::to_string(pos);
            return false;
        }
    }
    if (!error.empty())
        return false;
    // Reached only without errors, so a refused input keeps the old sections.
    mySections.swap(sections);
    reindex();
    return true;
}
