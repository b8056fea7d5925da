/*
 * Implements the hash key for root data: equal keys have the same id and name, so they also hash
 * alike. Copying onto itself returns early, before the name's buffer is replaced.
 */
#include "SIM_RootDataId.h"

#include <cstring>

SIM_RootDataId::~SIM_RootDataId() {}

int
SIM_RootDataId::compare(const UT_Hash &other) const
{
    const SIM_RootDataId &o = static_cast<const SIM_RootDataId &>(other);
    if (myObjectId != o.myObjectId)
        return myObjectId - o.myObjectId;
    const bool a = myName.isstring(), b = o.myName.isstring();
    if (a && b)
        return std::strcmp(myName.buffer(), o.myName.buffer());
    return (a == b) ? 0 : 1;
}

void
SIM_RootDataId::copy(const UT_Hash &other)
{
    const SIM_RootDataId &o = static_cast<const SIM_RootDataId &>(other);
    if (&o == this)
        return;
    myObjectId = o.myObjectId;
    myName.harden(o.myName.nonNullBuffer());
}

unsigned
SIM_RootDataId::hash() const
{
    if (myName.isstring())
    {
        uint32 h = 0;
        // The cast to signed char gives the same hash whether char is signed or not. "ab" gives 97
        // * 37 + 98 = 3687.
        for (const char *c = myName.buffer(); *c; ++c)
            h = h * 37u + (uint32)(int32)(signed char)*c;
        return h;
    }
    return mixInt((uint32)myObjectId);
}

UT_Hash *
SIM_RootDataId::copy() const
{
    return new SIM_RootDataId(*this);
}
