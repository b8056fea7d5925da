/*
 * Grows, empties and exchanges the chunks behind the pool's inline alloc. Alloc takes from the
 * free list, then from the cursor, and calls newChunk only once myLeft is 0, so newChunk can move
 * the cursor without losing records. Records are raw memory: no constructors or destructors run
 * here.
 */
#include "GB_RecordPool.h"

#include <cstdlib>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
const size_t theHugePage = size_t(2) << 20;

size_t
roundRecord(size_t size)
{
    // Rounds up to a multiple of 8 so that records stay 8-byte aligned: 20 gives 24, 24 stays 24.
    return (size + 7) & ~size_t(7);
}

char *
allocChunk(size_t &bytes)
{
    if (bytes < theHugePage)
        return static_cast<char *>(std::malloc(bytes));
    // aligned_alloc wants a multiple of the alignment. The larger size goes back through the
    // reference, so newChunk can use the slack.
    bytes = (bytes + theHugePage - 1) & ~(theHugePage - 1);
    char *c = static_cast<char *>(std::aligned_alloc(theHugePage, bytes));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (c)
        ::madvise(c, bytes, MADV_HUGEPAGE); // only advice: failure is harmless
#endif
    return c;
}
} // namespace

GB_RecordPool::GB_RecordPool(size_t record_size)
    : myRecordSize(roundRecord(record_size)), myChunkBytes(0), myCursor(nullptr), myLeft(0),
      myChunkRecords(64)
{
}

GB_RecordPool::~GB_RecordPool()
{
    freeChunks();
}

void
GB_RecordPool::freeChunks()
{
    for (char *c : myChunks)
        std::free(c);
    myChunks.clear();
    myChunkBytes = 0;
    myFree.clear();
    myCursor = nullptr;
    myLeft = 0;
    myChunkRecords = 64;
}

void
GB_RecordPool::reset(size_t record_size)
{
    freeChunks();
    myRecordSize = roundRecord(record_size);
}

void
GB_RecordPool::swap(GB_RecordPool &other)
{
    std::swap(myRecordSize, other.myRecordSize);
    myChunks.swap(other.myChunks);
    std::swap(myChunkBytes, other.myChunkBytes);
    myFree.swap(other.myFree);
    std::swap(myCursor, other.myCursor);
    std::swap(myLeft, other.myLeft);
    std::swap(myChunkRecords, other.myChunkRecords);
}

void *
GB_RecordPool::newChunk()
{
    if (myRecordSize == 0)
        return nullptr;
    // Chunks double up to 64k records: small details stay small, big ones
    // get long contiguous runs.  A rounded-up chunk is filled to its end.
    size_t bytes = myRecordSize * myChunkRecords;
    char *c = allocChunk(bytes);
    if (!c)
        return nullptr;
    myChunks.push_back(c);
    myChunkBytes += int64(bytes);
    myCursor = c + myRecordSize;
    // The caller gets the first record, hence the minus 1. At 48 bytes, 65536 records need 3145728
    // bytes, rounded up to 4194304: room for 87381, leaving 87380.
    myLeft = bytes / myRecordSize - 1;
    if (myChunkRecords < 65536)
        myChunkRecords *= 2;
    return c;
}

int64
GB_RecordPool::getMemoryUsage() const
{
    int64 mem = int64(sizeof(*this)) + myChunkBytes;
    mem += int64(myChunks.capacity() * sizeof(char *) + myFree.capacity() * sizeof(void *));
    return mem;
}
