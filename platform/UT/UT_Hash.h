#ifndef UT_HASH_H
#define UT_HASH_H

#include "SYS_Types.h"
#include "UT_SmallObject.h"

#include <cstddef>

// Base of the keys of UT_HashTable. Keys are small objects: new and delete
// of every subclass go to one shared, thread-safe small-object allocator
// unless the subclass declares its own.
class UT_Hash : public UT_SmallObject<UT_Hash>
{
public:
    UT_Hash() {}
    virtual ~UT_Hash();

    // 0 when the keys are equal. Tables with ordered lists also read the
    // sign: negative when this key sorts before the other.
    virtual int compare(const UT_Hash &other) const = 0;
    // Becomes equal to other (a key of the same class).
    virtual void copy(const UT_Hash &other) = 0;
    // Equal keys must give equal hashes.
    virtual unsigned hash() const = 0;
    // A new key equal to this one (null when memory cannot be had).
    virtual UT_Hash *copy() const = 0;
    // A key equal to this one built in storage (bytes long, aligned for a
    // pointer), or null when it does not fit there. It is ended by calling
    // its destructor, not by delete.
    virtual UT_Hash *copyInto(void *storage, size_t bytes) const;
    // Bytes used by the key.
    virtual int64 getMemUsage() const;

    // The integer mix of the utility library's keys, in 32-bit unsigned
    // arithmetic with logical shifts.
    static uint32 mixInt(uint32 k)
    {
        k += ~(k << 16);
        k ^= k >> 5;
        k *= 9;
        k ^= k >> 13;
        k += ~(k << 9);
        k ^= k >> 17;
        return k;
    }

protected:
    UT_Hash(const UT_Hash &) = default;
    UT_Hash &operator=(const UT_Hash &) = default;
};

#endif
