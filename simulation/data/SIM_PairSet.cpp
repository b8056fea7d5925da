/*
 * Sizes the pair set's two stores, the hash table and the directly indexed buckets, ahead of the
 * inserts.
 */
#include "SIM_PairSet.h"

void
SIM_PairSet::reserve(size_t n)
{
    if (n != 0)
        myTable.reserve(n + 1);
}

void
SIM_PairSet::setFirstRange(size_t n, uint32_t width)
{
    if (size() != 0 || n == 0 || n > UINT32_MAX || (width != 8 && width != 16 && width != 32))
        return;
    const size_t bytes = width * sizeof(int32);
    myBlock.reset(std::calloc(n + 1, bytes));
    if (!myBlock)
    {
        // The reset has already freed any earlier block, so the old bucket pointer and count must
        // go as well.
        myBuckets = nullptr;
        myBucketCount = 0;
        return;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(myBlock.get());
    // The spare bucket in the allocation leaves room to round the address up. Width 16 makes
    // 64-byte buckets, so a block at 0x1010 has its first bucket at 0x1040. The mask works because
    // the allowed widths are powers of two.
    myBuckets = reinterpret_cast<int32 *>((at + bytes - 1) & ~uintptr_t(bytes - 1));
    myBucketCount = uint32_t(n);
    myStride = width;
}
