/*
 * Picks table sizes from a fixed list of primes, rounds floats down by editing their bits, and
 * writes bit patterns as text. Both size functions use one binary search over the ascending list
 * and deal with values beyond its ends first, so their index stays in range. The float functions
 * reach the bits through memcpy, which avoids the aliasing trouble of a pointer cast.
 */
#include "UT_NumericUtil.h"

#include <cstring>
#include <ostream>

namespace
{

// Ascending primes; the entry after the last is non-positive.
const int utTableSizes[] = {
    5, 11, 17, 23, 29, 37, 47, 59,
    71, 89, 107, 131, 163, 197, 239, 293,
    353, 431, 521, 631, 761, 919, 1103, 1327,
    1597, 1931, 2333, 2801, 3371, 4049, 4861, 5839,
    7013, 8419, 10103, 12143, 14591, 17519, 21023, 25229,
    30293, 36353, 43627, 52361, 62851, 75431, 90523, 108631,
    130363, 156437, 187751, 225307, 270371, 324449, 389357, 467237,
    560689, 672827, 807403, 968897, 1162687, 1395263, 1674319, 2009191,
    2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369, 8639249,
    10367101, 12440537, 14928671, 17914409, 21497293, 25796759, 30956117, 37147349,
    44576837, 53492207, 64190669, 77028803, 92434613, 110921543, 133105859, 159727031,
    191672443, 230006941, 276008387, 331210079, 397452101, 476942527, 572331049, 686797261,
    824156741, 988988087, 1186785703,
    -1
};
// Leaves out the closing -1, which would break the ascending order that the search needs.
const int theTableCount = int(sizeof(utTableSizes) / sizeof(utTableSizes[0])) - 1;

// Index of the first table prime >= n (theTableCount when none).
int
firstAtLeast(int n)
{
    int lo = 0, hi = theTableCount;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (utTableSizes[mid] < n)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void
writeBits(char *out, uint32 bits, int total, int expbits)
{
    char *p = out;
    for (int i = total - 1; i >= 0; --i)
    {
        *p++ = (bits >> i) & 1u ? '1' : '0';
        // For a half (16 bits, 5 of exponent) the blanks follow bits 15 and 10.
        if (i == total - 1 || i == total - 1 - expbits)
            *p++ = ' ';
    }
    *p = 0;
}

} // namespace

int
UTbumpAllocToPrime(int n)
{
    // Returning here also keeps n + 1 below from overflowing. In range, 11 searches for 12 and
    // gives 17.
    if (n > utTableSizes[theTableCount - 1] - 1)
        return n;
    if (n < 0)
        return utTableSizes[0];
    // First prime strictly greater than n.
    return utTableSizes[firstAtLeast(n + 1)];
}

int
UTdecreaseAllocToPrime(int n)
{
    // Past this test the search index is at least 1, so the entry before it exists: 12 finds 17
    // and gives 11, while 11 gives 5.
    if (n <= utTableSizes[0])
        return utTableSizes[0];
    if (n > utTableSizes[theTableCount - 1])
        return n;
    // n lies in (p, next]: the entry before the first prime >= n.
    return utTableSizes[firstAtLeast(n) - 1];
}

float
SYSfloorIL(float x)
{
    uint32 b;
    std::memcpy(&b, &x, sizeof(b));
    // Removes the exponent bias; a negative e means |x| < 1, where the floor is -1 or 0.
    int e = int((b >> 23) & 0xffu) - 127;
    if (e < 0)
        return ((b & 0x80000000u) && (b & 0x7fffffffu)) ? -1.0f : 0.0f;
    if (e >= 23)
        return x;
    // Selects the mantissa bits worth less than 1. For -2.5, e is 1; clearing them gives -2, and
    // the final step takes off 1 to give -3.
    uint32 frac = 0x007fffffu >> e;
    // Whole negative numbers must leave here, or the final step would make them one too low.
    if (!(b & frac))
        return x;
    b &= ~frac;
    float r;
    std::memcpy(&r, &b, sizeof(r));
    return (b & 0x80000000u) ? r - 1.0f : r;
}

void
SYSprintBits(char *buffer, fpreal16 h)
{
    writeBits(buffer, h.bits(), 16, 5);
}

void
SYSprintBits(char *buffer, float f)
{
    uint32 b;
    std::memcpy(&b, &f, sizeof(b));
    writeBits(buffer, b, 32, 8);
}

void
SYSprintBits(std::ostream &os, fpreal16 h)
{
    char buf[19];
    SYSprintBits(buf, h);
    os << buf;
}

void
SYSprintBits(std::ostream &os, float f)
{
    char buf[35];
    SYSprintBits(buf, f);
    os << buf;
}
