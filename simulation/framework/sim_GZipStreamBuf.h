#ifndef SIM_GZIPSTREAMBUF_H
#define SIM_GZIPSTREAMBUF_H

// Internal: an output buffer that compresses what it is given into gzip
// data on another stream (level 6, no name, time 0, unknown system):
// packed ONE_MEMBER, one member through zlib; packed MEMBERS, one member
// per 1 MB of input through libdeflate, quicker to make, for files that
// only a reader of concatenated members (UT_IGZStream, gunzip) reads back.
// Writes to that stream stop at the first one that fails and failed()
// says so; the compressed bytes do not depend on how the input was split.
// finish() ends the data; a buffer destroyed unfinished writes nothing
// more.  flush() only hands on what was written: the data stays in the
// compressor until finish().
//
// Once a first input block is full, compressing and writing move to a
// worker thread that takes full blocks while the caller fills the next
// one; the other stream must then be left alone until finish() or the
// destructor.  A write failing on the worker fails the writes after it
// and finish().  Where no thread can be started, or the process-wide job
// count (UT_ThreadedAlgorithm) is one, the caller compresses.

#include <zlib.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

struct libdeflate_compressor;

class sim_GZipStreamBuf : public std::streambuf
{
public:
    enum Packing
    {
        ONE_MEMBER,
        MEMBERS
    };

    // A buffer writing its gzip data to os (which must outlive it).
    explicit sim_GZipStreamBuf(std::ostream &os, Packing packing = ONE_MEMBER);
    ~sim_GZipStreamBuf() override;

    // Not copyable.
    sim_GZipStreamBuf(const sim_GZipStreamBuf &) = delete;
    sim_GZipStreamBuf &operator=(const sim_GZipStreamBuf &) = delete;

    // Compresses the rest and writes the trailer; true when every byte
    // reached the stream.
    bool finish();
    // True once a write or the compressor failed.
    bool failed() const;

protected:
    // std::streambuf's output: c (eof when it could not be compressed or written), n characters
    // (how many were taken), and sync (-1 once the stream has failed).
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;
    int sync() override;

private:
    enum { theNumBlocks = 32 };
    struct Pipe;

    // Runs the compressor over n bytes at s (with flush Z_NO_FLUSH or
    // Z_FINISH), writing out every full output block; false when the
    // compressor or a write fails.
    bool deflateBytes(const char *s, size_t n, int flush);
    // The n bytes at s as one member of their own; false when a write
    // fails.
    bool packMember(const char *s, size_t n);
    // The block's bytes compressed as the packing asks.
    bool compressBlock(const char *s, size_t n, int flush);
    // Hands the block being filled on (compressing it here when there is
    // no worker) and starts filling a free one; false once anything failed.
    bool handOver(int flush);
    // Starts the worker; false when no thread could be made.
    bool startWorker();
    void workerLoop(Pipe *pipe);
    // Waits for the worker to end (at once when abandoning) and joins it.
    void stopWorker(bool abandon);

    std::ostream *myStream;
    z_stream myZ;
    // MEMBERS: the compressor, null otherwise.
    libdeflate_compressor *myPacker;
    // Input block size, and how many blocks the ring holds.
    size_t myBlockSize;
    int myRing;
    bool myWroteMember;
    // Input blocks, each made when the queue first reaches it.
    std::vector<char> myBlocks[theNumBlocks];
    int myFill;
    size_t myLengths[theNumBlocks];
    int myFlushes[theNumBlocks];
    std::vector<char> myOut;
    // What the trailer needs: the input's CRC-32 and length.
    uint32_t myCrc;
    uint64_t myLength;

    // The worker and what it shares with the caller; null until the
    // first block is handed on, and when no thread could be started.
    Pipe *myPipe;
    bool myTriedThread;

    bool myInit;
    bool myWroteHeader;
    bool myFinished;
    bool myFailed;
};

#endif
