/*
 * Supplies the ordering, copying and size of the 64-bit integer keys.
 */
#include "UT_Hash_Int64.h"

UT_Hash_Int64::~UT_Hash_Int64() {}

int
UT_Hash_Int64::compare(const UT_Hash &other) const
{
    const int64 k = static_cast<const UT_Hash_Int64 &>(other).myKey;
    // Compared, not subtracted: a 64-bit difference could overflow or lose its sign in the int
    // result.
    return myKey < k ? -1 : (myKey > k ? 1 : 0);
}

void
UT_Hash_Int64::copy(const UT_Hash &other)
{
    const UT_Hash_Int64 &o = static_cast<const UT_Hash_Int64 &>(other);
    myKey = o.myKey;
    myHash = o.myHash;
}

UT_Hash *
UT_Hash_Int64::copy() const
{
    return new UT_Hash_Int64(myKey);
}

int64
UT_Hash_Int64::getMemUsage() const
{
    return sizeof(*this);
}
