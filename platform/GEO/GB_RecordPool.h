#ifndef GB_RECORDPOOL_H
#define GB_RECORDPOOL_H

#include "SYS_Types.h"
#include <cstddef>
#include <vector>

// Fixed-size records carved from large chunks, so that records made one after
// another lie next to each other in memory.  Freed records are reused first.
// A pool of record size 0 hands out null.  Chunks of 2 MB and more are
// aligned to 2 MB and, where the system has them, backed by huge pages:
// a big detail then costs a few page faults instead of one per 4 kB.
class GB_RecordPool
{
public:
    explicit GB_RecordPool(size_t record_size = 0);
    ~GB_RecordPool();
    GB_RecordPool(const GB_RecordPool &) = delete;
    GB_RecordPool &operator=(const GB_RecordPool &) = delete;

    // Frees every record and sets a new record size.
    void reset(size_t record_size);
    void swap(GB_RecordPool &other);

    void *alloc()
    {
        if (!myFree.empty())
        {
            void *r = myFree.back();
            myFree.pop_back();
            return r;
        }
        if (myLeft == 0)
            return newChunk();
        void *r = myCursor;
        myCursor += myRecordSize;
        --myLeft;
        return r;
    }
    void free(void *record)
    {
        if (record)
            myFree.push_back(record);
    }

    size_t getRecordSize() const { return myRecordSize; }
    int64 getMemoryUsage() const;

private:
    void *newChunk();
    void freeChunks();

    size_t myRecordSize;
    std::vector<char *> myChunks;
    int64 myChunkBytes;
    std::vector<void *> myFree;
    char *myCursor;
    size_t myLeft;
    size_t myChunkRecords;
};

#endif
