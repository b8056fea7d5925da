/*
 * Orders, copies and hashes edges by their two point indices. The constructor sorts the pair, so
 * edges 7-3 and 3-7 compare equal and both hash to 47 * 3 + 53 * 7 = 512.
 */
#include "GB_EdgeHash.h"

GB_EdgeHash::~GB_EdgeHash() {}

int
GB_EdgeHash::compare(const UT_Hash &other) const
{
    // The cast is unchecked: other must be a GB_EdgeHash.
    const GB_EdgeHash &o = static_cast<const GB_EdgeHash &>(other);
    if (myFirst != o.myFirst)
        return myFirst < o.myFirst ? -1 : 1;
    if (mySecond != o.mySecond)
        return mySecond < o.mySecond ? -1 : 1;
    return 0;
}

void
GB_EdgeHash::copy(const UT_Hash &other)
{
    const GB_EdgeHash &o = static_cast<const GB_EdgeHash &>(other);
    myFirst = o.myFirst;
    mySecond = o.mySecond;
}

unsigned
GB_EdgeHash::hash() const
{
    // 32-bit wrapping arithmetic
    return 47u * uint32(myFirst) + 53u * uint32(mySecond);
}

UT_Hash *
GB_EdgeHash::copy() const
{
    return new GB_EdgeHash(myFirst, mySecond);
}

int64
GB_EdgeHash::getMemUsage() const
{
    return sizeof(*this);
}
