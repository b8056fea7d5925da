/*
 * Orders, hashes and copies keys by address alone, without reading what the address points to.
 */
#include "UT_Hash_Ptr.h"

#include <cstdint>
#include <new>

UT_Hash_Ptr::~UT_Hash_Ptr() {}

int
UT_Hash_Ptr::compare(const UT_Hash &other) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(myKey);
    const uintptr_t b = reinterpret_cast<uintptr_t>(static_cast<const UT_Hash_Ptr &>(other).myKey);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void
UT_Hash_Ptr::copy(const UT_Hash &other)
{
    myKey = static_cast<const UT_Hash_Ptr &>(other).myKey;
}

unsigned
UT_Hash_Ptr::hash() const
{
    const uint64 v = reinterpret_cast<uintptr_t>(myKey);
    // Folding lets addresses that differ only in their upper 32 bits hash differently.
    return mixInt((uint32)(v ^ (v >> 32)));
}

UT_Hash *
UT_Hash_Ptr::copy() const
{
    return new UT_Hash_Ptr(myKey);
}

UT_Hash *
UT_Hash_Ptr::copyInto(void *storage, size_t bytes) const
{
    // Global placement new builds in the caller's storage instead of the keys' shared allocator.
    return bytes >= sizeof(UT_Hash_Ptr) ? ::new (storage) UT_Hash_Ptr(myKey) : nullptr;
}

int64
UT_Hash_Ptr::getMemUsage() const
{
    return sizeof(*this);
}
