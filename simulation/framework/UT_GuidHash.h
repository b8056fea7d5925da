#ifndef UT_GUIDHASH_H
#define UT_GUIDHASH_H

// Hash key of a unique id: ordered by word 3, then words 2, 1 and 0 (each
// unsigned); hashed by the integer mix of word 3.

#include "UT_Guid.h"
#include "UT_Hash.h"

class UT_GuidHash : public UT_Hash
{
public:
    // A hash-table key holding a unique id.
    explicit UT_GuidHash(const UT_Guid &id) : myId(id) {}
    ~UT_GuidHash() override;

    // Key operations: order and equality by the id's four words, a hash of the
    // last word, copies.
    int compare(const UT_Hash &other) const override;
    void copy(const UT_Hash &other) override;
    unsigned hash() const override;
    UT_Hash *copy() const override;
    UT_Hash *copyInto(void *storage, size_t bytes) const override;
    // The key's bytes.
    int64 getMemUsage() const override;

    // The id.
    const UT_Guid &getId() const { return myId; }

private:
    UT_Guid myId;
};

#endif
