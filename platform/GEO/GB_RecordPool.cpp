#include "GB_RecordPool.h"

#include <cstdlib>
#include <utility>

namespace
{
size_t
roundRecord(size_t size)
{
    return (size + 7) & ~size_t(7);
}
} // namespace

GB_RecordPool::GB_RecordPool(size_t record_size)
    : myRecordSize(roundRecord(record_size)), myCursor(nullptr), myLeft(0), myChunkRecords(64)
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
    // get long contiguous runs.
    char *c = static_cast<char *>(std::malloc(myRecordSize * myChunkRecords));
    if (!c)
        return nullptr;
    myChunks.push_back(c);
    myCursor = c + myRecordSize;
    myLeft = myChunkRecords - 1;
    if (myChunkRecords < 65536)
        myChunkRecords *= 2;
    return c;
}

int64
GB_RecordPool::getMemoryUsage() const
{
    int64 mem = sizeof(*this);
    size_t n = 64;
    for (size_t i = 0; i < myChunks.size(); ++i)
    {
        mem += int64(n * myRecordSize);
        if (n < 65536)
            n *= 2;
    }
    mem += int64(myChunks.capacity() * sizeof(char *) + myFree.capacity() * sizeof(void *));
    return mem;
}
