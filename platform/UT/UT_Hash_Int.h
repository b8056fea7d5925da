#ifndef UT_HASH_INT_H
#define UT_HASH_INT_H

#include "UT_Hash.h"

// Integer key: equal when the ints are equal, ordered by value; the hash is
// the integer mix of the value, computed once.
class UT_Hash_Int : public UT_Hash
{
public:
    explicit UT_Hash_Int(int key = 0) : myKey(key), myHash(mixInt((uint32)key)) {}
    ~UT_Hash_Int() override;

    int compare(const UT_Hash &other) const override;
    void copy(const UT_Hash &other) override;
    unsigned hash() const override { return myHash; }
    UT_Hash *copy() const override;
    int64 getMemUsage() const override;

    int getKey() const { return myKey; }

private:
    int myKey;
    uint32 myHash;
};

#endif
