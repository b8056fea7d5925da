/*
 * Orders integer keys by value and copies the value together with its stored hash.
 */
#include "UT_Hash_Int.h"

UT_Hash_Int::~UT_Hash_Int() {}

int
UT_Hash_Int::compare(const UT_Hash &other) const
{
    const int k = static_cast<const UT_Hash_Int &>(other).myKey;
    // Compared, not subtracted: INT_MIN - 1 would overflow.
    return myKey < k ? -1 : (myKey > k ? 1 : 0);
}

void
UT_Hash_Int::copy(const UT_Hash &other)
{
    const UT_Hash_Int &o = static_cast<const UT_Hash_Int &>(other);
    myKey = o.myKey;
    myHash = o.myHash;
}

UT_Hash *
UT_Hash_Int::copy() const
{
    return new UT_Hash_Int(myKey);
}

int64
UT_Hash_Int::getMemUsage() const
{
    return sizeof(*this);
}
