/*
 * Looks names up in two hash maps: a key shaped like "^__12_" is held under its integer, any other
 * under its text. Storing and finding both classify the key with the same parser, so they agree on
 * the map. The maps hold bare pointers into character blocks, which live as long as the table.
 */
#include "ZCC_RenameTable.h"

#include <algorithm>
#include <cstring>

int
ZCC_RenameTable::refSerial(const char *key)
{
    if (!key || strncmp(key, "^__", 3) != 0)
        return -1;
    const char *p = key + 3;
    // decimal digits without a leading zero, then the closing "_"
    if (*p < '0' || *p > '9' || (*p == '0' && p[1] >= '0' && p[1] <= '9'))
        return -1;
    long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        v = v * 10 + (*p - '0');
        // Keeps the cast to int in range; a key with a larger number is treated as an ordinary
        // name.
        if (v > 2000000000L)
            return -1;
    }
    return p[0] == '_' && p[1] == '\0' ? int(v) : -1;
}

const char *
ZCC_RenameTable::keep(const char *value)
{
    const size_t n = strlen(value) + 1;
    if (n > myLeft)
    {
        // The first block has 256 bytes, later ones 65536, and a longer value gets a block of its
        // own size.
        const size_t size = std::max(n, myBlocks.empty() ? size_t(256) : size_t(65536));
        myBlocks.emplace_back(new char[size]);
        myNext = myBlocks.back().get();
        myLeft = size;
    }
    char *out = myNext;
    memcpy(out, value, n);
    myNext += n;
    myLeft -= n;
    return out;
}

void
ZCC_RenameTable::set(const char *key, const char *value)
{
    const char *v = keep(value ? value : "");
    const int serial = refSerial(key);
    if (serial >= 0)
        myRefs[serial] = v;
    else
        myNames[key ? key : ""] = v;
}

const char *
ZCC_RenameTable::find(const char *key) const
{
    if (!key)
        return nullptr;
    const int serial = refSerial(key);
    if (serial >= 0)
    {
        const auto it = myRefs.find(serial);
        return it == myRefs.end() ? nullptr : it->second;
    }
    const auto it = myNames.find(key);
    return it == myNames.end() ? nullptr : it->second;
}
