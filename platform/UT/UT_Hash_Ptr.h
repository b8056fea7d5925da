#ifndef UT_HASH_PTR_H
#define UT_HASH_PTR_H

#include "UT_Hash.h"

// Pointer key: equal when the pointers are equal, ordered by address; the
// hash is the integer mix of the pointer value (its two halves folded).
class UT_Hash_Ptr : public UT_Hash
{
public:
    explicit UT_Hash_Ptr(const void *key = nullptr) : myKey(key) {}
    ~UT_Hash_Ptr() override;

    int compare(const UT_Hash &other) const override;
    void copy(const UT_Hash &other) override;
    unsigned hash() const override;
    UT_Hash *copy() const override;
    UT_Hash *copyInto(void *storage, size_t bytes) const override;
    int64 getMemUsage() const override;

    const void *getKey() const { return myKey; }

private:
    const void *myKey;
};

#endif
