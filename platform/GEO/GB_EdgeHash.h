#ifndef GB_EDGEHASH_H
#define GB_EDGEHASH_H

#include "UT_Hash.h"

// Hash key of an edge between two point indices, held in ascending order:
// equal when both indices are equal; hash 47 * first + 53 * second.
class GB_EdgeHash : public UT_Hash
{
public:
    GB_EdgeHash(int a = 0, int b = 0) : myFirst(a < b ? a : b), mySecond(a < b ? b : a) {}
    ~GB_EdgeHash() override;

    int compare(const UT_Hash &other) const override;
    void copy(const UT_Hash &other) override;
    unsigned hash() const override;
    UT_Hash *copy() const override;
    int64 getMemUsage() const override;

    int getFirst() const { return myFirst; }
    int getSecond() const { return mySecond; }

private:
    int myFirst;
    int mySecond;
};

#endif
