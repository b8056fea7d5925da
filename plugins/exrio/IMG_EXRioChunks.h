#ifndef IMG_EXRIOCHUNKS_H
#define IMG_EXRIOCHUNKS_H

// The scanline chunks of an open EXR file, decoded through the library's
// core interface (zip and zips inflated with libdeflate, piz decoded with
// the library's Huffman and wavelet decoders), for reading row
// by row: a chunk is decoded once into a slot and each of its rows is
// copied from there straight into the caller's row.  With the library's
// threads, a caller moving down the image has the chunks after the one it
// reads decoded meanwhile as tasks of the library's thread pool.  Only
// single-part scanline files of unsampled channels, compressed with none,
// rle, zips, zip or piz, are taken; the library's file reads the rest.

#include "SYS_Types.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IMG_EXRioStream;

class IMG_EXRioChunks
{
public:
    // One component of a row: offset of its first value in the row and
    // bytes from one value to the next; the file channel it comes from
    // (its index in channel-list order), -1 for zeros.
    struct Target
    {
        int64 offset;
        int64 xStride;
        int size;
        int channel;
    };

    ~IMG_EXRioChunks();

    IMG_EXRioChunks(const IMG_EXRioChunks &) = delete;
    IMG_EXRioChunks &operator=(const IMG_EXRioChunks &) = delete;

    // A reader of stream's file (which must outlive it), decoding ahead
    // when threads > 1; null when the file is not one it takes.
    static IMG_EXRioChunks *open(const IMG_EXRioStream &stream, int threads);

    // The data window, in the file's coordinates.
    void dataWindow(int &x1, int &y1, int &x2, int &y2) const;
    int channelCount() const { return int(myChannels.size()); }
    // Channel i's name and bytes per value (2 for half, 4 otherwise);
    // kind is 0 for unsigned int, 1 for half, 2 for float.
    const std::string &channelName(int i) const { return myChannels[size_t(i)].name; }
    int channelKind(int i) const { return myChannels[size_t(i)].kind; }
    int channelSize(int i) const { return myChannels[size_t(i)].size; }

    // Row y of the data window (0 at its top) written into row as targets
    // say; false when its chunk cannot be read.
    bool readRow(int64 y, const std::vector<Target> &targets, void *row);

    // Waits for the chunks being decoded ahead; later rows are decoded
    // when asked for.
    void stop();

    struct Slot;

private:
    IMG_EXRioChunks();

    struct Channel
    {
        std::string name;
        int kind;
        int size;
        int64 lineOffset; // of its values within a decoded line
    };

    // Decodes chunk into slot s: on the calling thread, or as a task.
    bool decode(Slot &s);
    void schedule(Slot &s, int64 chunk);
    // The slot holding chunk, decoded (waiting for it), or null when it
    // cannot be read.
    Slot *fetch(int64 chunk, bool forward);

    struct Group;

    void *myContext; // the core library's reading context
    std::vector<Channel> myChannels;
    int myX1, myY1, myX2, myY2;
    int64 myWidth;
    int64 myLineBytes;
    int64 myRowsPerChunk;
    int64 myChunks;
    int myCompression;
    int myThreads;
    std::vector<std::unique_ptr<Slot>> mySlots;
    std::mutex myMutex;
    std::condition_variable myDone;
    int64 myLastRow;   // the row read last
    int64 myLastChunk; // the chunk read last
    int myPending;     // tasks not yet finished
    std::unique_ptr<Group> myGroup; // the tasks' group in the pool (threads)
};

#endif
