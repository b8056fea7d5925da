#ifndef IMG_EXRIOCHUNKWRITER_H
#define IMG_EXRIOCHUNKWRITER_H

// A scanline EXR file written chunk by chunk through the library's core
// interface, for files compressed with none, zips or zip (deflated with
// libdeflate at the library's zip level) or piz (coded here with the
// library's wavelet and Huffman coders): each row handed in is copied
// once, into its chunk's lines in the file's layout (piz: into each
// channel's lines of the chunk, as the coder takes them); with the library's
// threads, full chunks are compressed as tasks of the library's thread
// pool while the caller goes on, and written in order.

#include "SYS_Types.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IMG_EXRioChunkWriter
{
public:
    // One channel: its name, kind (0 unsigned int, 1 half, 2 float) and
    // where its values lie in the rows handed in.
    struct Channel
    {
        std::string name;
        int kind;
        int64 offset;
        int64 xStride;
    };
    // The header's fields.
    struct Header
    {
        int width, height;     // the display window from (0, 0)
        int x1, y1, x2, y2;    // the data window
        float aspect;
        int compression;       // the library's compression number
        const char *comment;   // null: none
        const char *order;
    };

    ~IMG_EXRioChunkWriter();

    IMG_EXRioChunkWriter(const IMG_EXRioChunkWriter &) = delete;
    IMG_EXRioChunkWriter &operator=(const IMG_EXRioChunkWriter &) = delete;

    // Whether files of this compression are written here.
    static bool takes(int compression);
    // The named file made with its header written, or null.
    static IMG_EXRioChunkWriter *create(const char *filename, const Header &header,
                                        const std::vector<Channel> &channels, int threads);

    // The next row of the data window; false once a write failed.
    bool writeRow(const void *row);
    // Writes what is left and completes the file: true when every row
    // went out.
    bool finish();

    struct Slot;

private:
    IMG_EXRioChunkWriter();

    struct Group;
    struct Source
    {
        int64 offset, xStride, lineOffset;
        int size;
    };

    bool compress(Slot &s);
    bool compressPiz(Slot &s);
    // piz: the planes stored as they stand, in the file's layout.
    bool storePlanes(Slot &s);
    // Writes the chunks compressed so far, in order; with wait, every one
    // handed out.
    bool writeReady(bool wait);
    // Waits for the compressing tasks.
    void settle();

    void *myContext;
    int myFd; // the file, written with pwrite
    std::vector<Source> mySources;
    int64 myWidth, myHeight, myY1;
    int64 myLineBytes;
    int64 myRowsPerChunk;
    int myCompression;
    int myLevel;
    int64 myRow;        // rows handed in
    int64 myNextWrite;  // the next chunk to write
    int64 myNextFill;   // the chunk being filled
    bool myFailed;
    bool myFinished;
    std::vector<std::unique_ptr<Slot>> mySlots;
    std::mutex myMutex;
    std::condition_variable myDone;
    std::unique_ptr<Group> myGroup; // with threads
};

#endif
