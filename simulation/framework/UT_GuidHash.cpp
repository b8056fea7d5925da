/*
 * Lets a unique id serve as a hash-table key.
 */
#include "UT_GuidHash.h"

#include <new>

UT_GuidHash::~UT_GuidHash() {}

int
UT_GuidHash::compare(const UT_Hash &other) const
{
    // The cast is unchecked: only another UT_GuidHash may be passed.
    const UT_Guid &o = static_cast<const UT_GuidHash &>(other).myId;
    for (int w = 3; w >= 0; --w)
    {
        uint32 a = myId.getWord(w);
        uint32 b = o.getWord(w);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

void
UT_GuidHash::copy(const UT_Hash &other)
{
    myId = static_cast<const UT_GuidHash &>(other).myId;
}

unsigned
UT_GuidHash::hash() const
{
    // Ids differing only in words 0 to 2 share a hash; compare() tells them apart.
    return mixInt(myId.getWord(3));
}

UT_Hash *
UT_GuidHash::copy() const
{
    return new UT_GuidHash(myId);
}

UT_Hash *
UT_GuidHash::copyInto(void *storage, size_t bytes) const
{
    // Builds the key in the caller's storage, or returns null when that is too small.
    return bytes >= sizeof(UT_GuidHash) ? ::new (storage) UT_GuidHash(myId) : nullptr;
}

int64
UT_GuidHash::getMemUsage() const
{
    return 20;
}
