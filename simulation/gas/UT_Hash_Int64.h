#ifndef UT_HASH_INT64_H
#define UT_HASH_INT64_H

#include "UT_Hash.h"

// 64-bit integer key: equal when the integers are equal; the hash is the
// low 32 bits of the 64-bit integer mix of the key, computed once.
class UT_Hash_Int64 : public UT_Hash
{
public:
    // A hash-table key holding a 64-bit integer, its hash mixed once.
    explicit UT_Hash_Int64(int64 key = 0) : myKey(key), myHash(mix64((uint64)key)) {}
    // Nothing beyond the key to release.
    ~UT_Hash_Int64() override;

    // Key operations: order and equality by the integer, its hash, copies and size (bytes).
    int compare(const UT_Hash &other) const override;
    void copy(const UT_Hash &other) override;
    unsigned hash() const override { return myHash; }
    UT_Hash *copy() const override;
    int64 getMemUsage() const override;

    // The integer.
    int64 getKey() const { return myKey; }

    // The 64-bit integer mix by Thomas Wang, all 64 bits.
    static uint64 mix64Wide(uint64 key)
    {
        key += ~(key << 32);
        key ^= key >> 22;
        key += ~(key << 13);
        key ^= key >> 8;
        key += key << 3;
        key ^= key >> 15;
        key += ~(key << 27);
        key ^= key >> 31;
        return key;
    }
    // The 64-bit mix, low 32 bits.
    static uint32 mix64(uint64 key) { return (uint32)mix64Wide(key); }

private:
    int64 myKey;
    uint32 myHash;
};

#endif
