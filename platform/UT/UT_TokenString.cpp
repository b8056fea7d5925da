/*
 * Encodes each appended value as a kind byte and a payload in one growing heap buffer, so
 * comparing keys comes down to comparing bytes. The append overloads build their bytes on the
 * stack and pass them to add(), the one place that grows the buffer and folds bytes into the
 * running hash. The hash therefore depends only on the encoded bytes.
 */
#include "UT_TokenString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The 32-bit FNV-1a starting value. clear() returns to it so that a reused key hashes like a new
// one.
constexpr uint32 theEmptyHash = 2166136261u;

// Kind bytes in front of each token.
enum : char
{
    TOKEN_INT32 = 'i',
    TOKEN_INT64 = 'l',
    TOKEN_DECIMAL = 'd',
    TOKEN_FLOAT32 = 'f',
    TOKEN_FLOAT64 = 'F',
    TOKEN_TEXT = 's',
    TOKEN_NULL = 'n'
};

void
bigEndian(char *out, uint64 v, int bytes)
{
    // Most significant byte first, whatever the host's order: 0x0102 in 4 bytes gives 00 00 01 02.
    for (int i = 0; i < bytes; ++i)
        out[i] = (char)(v >> (8 * (bytes - 1 - i)));
}
} // namespace

UT_TokenString::UT_TokenString()
    : myData(nullptr), myLength(0), myCapacity(0), myHash(theEmptyHash)
{
}

UT_TokenString::UT_TokenString(const UT_TokenString &src) : UT_TokenString()
{
    *this = src;
}

UT_TokenString &
UT_TokenString::operator=(const UT_TokenString &src)
{
    if (this == &src)
        return *this;
    myLength = 0;
    add(src.myData, src.myLength);
    // add() folded the copied bytes into the previous hash, so the source's hash has to replace
    // the result.
    myHash = src.myHash;
    return *this;
}

UT_TokenString::~UT_TokenString()
{
    std::free(myData);
}

void
UT_TokenString::clear()
{
    myLength = 0;
    myHash = theEmptyHash;
}

void
UT_TokenString::add(const char *bytes, int64 n)
{
    if (n <= 0)
        return;
    if (myLength + n > myCapacity)
    {
        int64 cap = myCapacity < 32 ? 32 : myCapacity;
        // Doubling keeps repeated appends cheap: 30 bytes held of 32 plus 9 new ones need 39, so
        // the capacity becomes 64.
        while (cap < myLength + n)
            cap *= 2;
        myData = (char *)std::realloc(myData, (size_t)cap);
        myCapacity = cap;
    }
    std::memcpy(myData + myLength, bytes, (size_t)n);
    myLength += n;
    uint32 h = myHash;
    for (int64 i = 0; i < n; ++i)
        h = (h ^ (unsigned char)bytes[i]) * 16777619u;
    myHash = h;
}

void
UT_TokenString::append(int64 value, bool asText)
{
    char buf[32];
    if (asText)
    {
        buf[0] = TOKEN_DECIMAL;
        // 12 is stored as "d12;": n is 2, the ';' overwrites snprintf's null, and n + 2 bytes are
        // added.
        int n = std::snprintf(buf + 1, sizeof(buf) - 1, "%lld", (long long)value);
        // The terminator keeps 1 then 2 apart from 12.
        buf[1 + n] = ';';
        add(buf, n + 2);
        return;
    }
    buf[0] = TOKEN_INT64;
    bigEndian(buf + 1, (uint64)value, 8);
    add(buf, 9);
}

void
UT_TokenString::append(int32 value)
{
    char buf[5] = {TOKEN_INT32};
    bigEndian(buf + 1, (uint32)value, 4);
    add(buf, 5);
}

void
UT_TokenString::append(fpreal32 value)
{
    uint32 bits;
    // The bit pattern is stored, not the numeric value, so 0.0 and -0.0 make different tokens.
    std::memcpy(&bits, &value, sizeof(bits));
    char buf[5] = {TOKEN_FLOAT32};
    bigEndian(buf + 1, bits, 4);
    add(buf, 5);
}

void
UT_TokenString::append(fpreal64 value)
{
    uint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    char buf[9] = {TOKEN_FLOAT64};
    bigEndian(buf + 1, bits, 8);
    add(buf, 9);
}

void
UT_TokenString::append(const char *text)
{
    if (!text)
    {
        char kind = TOKEN_NULL;
        add(&kind, 1);
        return;
    }
    size_t len = std::strlen(text);
    char buf[9] = {TOKEN_TEXT};
    // The length goes first, so "ab" then "c" differs from "a" then "bc".
    bigEndian(buf + 1, (uint64)len, 8);
    add(buf, 9);
    add(text, (int64)len);
}

bool
UT_TokenString::operator==(const UT_TokenString &other) const
{
    // The cheap tests come first; empty strings skip memcmp because their buffers may be null.
    return myHash == other.myHash && myLength == other.myLength &&
           (myLength == 0 || std::memcmp(myData, other.myData, (size_t)myLength) == 0);
}
