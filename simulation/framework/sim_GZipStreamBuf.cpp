#include "sim_GZipStreamBuf.h"

#include "UT_ThreadedAlgorithm.h"
#include "ut_Crc32.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
// Input is gathered in blocks this size, each compressed whole.  Up to
// theNumBlocks of them (4 MB) queue for the worker, enough for a large
// record written at once.
const size_t theInBlock = 1 << 17;
const size_t theOutBlock = 1 << 16;
// Packed in members, each 1 MB of input is one member: enough to lose
// little against one member, and few of them queue.
const size_t theMemberBlock = 1 << 20;
const int theMemberRing = 4;

// The member's header: deflate, no flags, time 0, no extra flags (level
// 6), system unknown.
const char theHeader[10] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, '\xff'};
} // namespace

struct sim_GZipStreamBuf::Pipe
{
    std::thread myThread;
    std::mutex myLock;
    std::condition_variable myWork;
    std::condition_variable myRoom;
    // Blocks queued: myQueued of them from myHead on, the one at myHead in
    // work.  The caller fills the one after them.
    int myHead = 0;
    int myQueued = 0;
    bool myAbandon = false;
    std::atomic<bool> myFailed{false};
};

sim_GZipStreamBuf::sim_GZipStreamBuf(std::ostream &os, Packing packing)
    : myStream(&os), myPacker(nullptr), myBlockSize(theInBlock), myRing(theNumBlocks),
      myWroteMember(false), myFill(0), myCrc(0), myLength(0), myPipe(nullptr),
      myTriedThread(false), myInit(false), myWroteHeader(false), myFinished(false),
      myFailed(false)
{
    std::memset(&myZ, 0, sizeof(myZ));
    for (int i = 0; i < theNumBlocks; ++i)
    {
        myLengths[i] = 0;
        myFlushes[i] = Z_NO_FLUSH;
    }
    if (packing == MEMBERS)
    {
        myBlockSize = theMemberBlock;
        myRing = theMemberRing;
        myPacker = libdeflate_alloc_compressor(6);
        if (!myPacker)
        {
            myFailed = true;
            return;
        }
        myOut.resize(libdeflate_deflate_compress_bound(myPacker, myBlockSize));
    }
    else
    {
        myOut.resize(theOutBlock);
        // Raw deflate with 15 window bits: the gzip header and trailer are
        // written here, the CRC-32 folded by ut_Crc32 rather than zlib's.
        if (deflateInit2(&myZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK)
        {
            myFailed = true;
            return;
        }
    }
    myInit = true;
    myBlocks[0].resize(myBlockSize);
    setp(myBlocks[0].data(), myBlocks[0].data() + myBlockSize);
}

sim_GZipStreamBuf::~sim_GZipStreamBuf()
{
    stopWorker(true);
    if (myPacker)
        libdeflate_free_compressor(myPacker);
    else if (myInit)
        deflateEnd(&myZ);
}

bool
sim_GZipStreamBuf::failed() const
{
    return myFailed || (myPipe && myPipe->myFailed.load(std::memory_order_acquire));
}

bool
sim_GZipStreamBuf::deflateBytes(const char *s, size_t n, int flush)
{
    if (!myWroteHeader)
    {
        if (!myStream->write(theHeader, sizeof(theHeader)))
            return false;
        myWroteHeader = true;
    }
    myCrc = ut_Crc32::update(myCrc, reinterpret_cast<const uint8 *>(s), n);
    myLength += n;
    myZ.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(s));
    for (;;)
    {
        // avail_in is 32 bits wide: a larger piece goes in parts.
        const uInt piece = n > (size_t)UINT_MAX ? UINT_MAX : (uInt)n;
        myZ.avail_in = piece;
        const int last = piece == n ? flush : Z_NO_FLUSH;
        int status;
        do
        {
            myZ.next_out = reinterpret_cast<Bytef *>(myOut.data());
            myZ.avail_out = (uInt)myOut.size();
            status = deflate(&myZ, last);
            if (status == Z_STREAM_ERROR)
                return false;
            const size_t have = myOut.size() - myZ.avail_out;
            if (have && !myStream->write(myOut.data(), (std::streamsize)have))
                return false;
        } while (myZ.avail_out == 0 || (last == Z_FINISH && status != Z_STREAM_END));
        n -= piece;
        if (n)
            continue;
        if (flush != Z_FINISH)
            return true;
        // Trailer: the CRC-32 and the length modulo 2^32, little-endian.
        char tail[8];
        for (int b = 0; b < 4; ++b)
        {
            tail[b] = (char)((myCrc >> (8 * b)) & 0xff);
            tail[4 + b] = (char)((myLength >> (8 * b)) & 0xff);
        }
        return (bool)myStream->write(tail, sizeof(tail));
    }
}

bool
sim_GZipStreamBuf::packMember(const char *s, size_t n)
{
    const size_t size = libdeflate_deflate_compress(myPacker, s, n, myOut.data(), myOut.size());
    if (size == 0)
        return false;
    const uint32 crc = ut_Crc32::update(0, reinterpret_cast<const uint8 *>(s), n);
    char tail[8];
    for (int b = 0; b < 4; ++b)
    {
        tail[b] = (char)((crc >> (8 * b)) & 0xff);
        tail[4 + b] = (char)(((uint64_t)n >> (8 * b)) & 0xff);
    }
    myWroteMember = true;
    return myStream->write(theHeader, sizeof(theHeader)) &&
           myStream->write(myOut.data(), (std::streamsize)size) &&
           myStream->write(tail, sizeof(tail));
}

bool
sim_GZipStreamBuf::compressBlock(const char *s, size_t n, int flush)
{
    if (!myPacker)
        return deflateBytes(s, n, flush);
    // An empty last block makes no member, unless the data would have none.
    if (n == 0 && (flush != Z_FINISH || myWroteMember))
        return true;
    return packMember(s, n);
}

bool
sim_GZipStreamBuf::startWorker()
{
    myTriedThread = true;
    // Pinned to one job, the process runs nothing beside its caller.
    if (UT_ThreadedAlgorithm::getMaxJobs() <= 1)
        return false;
    Pipe *pipe = new Pipe;
    // A thread that cannot be made leaves the compressing to the caller.
    try
    {
        pipe->myThread = std::thread(&sim_GZipStreamBuf::workerLoop, this, pipe);
    }
    catch (const std::system_error &)
    {
        delete pipe;
        return false;
    }
    myPipe = pipe;
    return true;
}

void
sim_GZipStreamBuf::workerLoop(Pipe *pipe)
{
    std::unique_lock<std::mutex> hold(pipe->myLock);
    for (;;)
    {
        while (pipe->myQueued == 0 && !pipe->myAbandon)
            pipe->myWork.wait(hold);
        if (pipe->myAbandon)
            return;
        const int at = pipe->myHead;
        const size_t n = myLengths[at];
        const int flush = myFlushes[at];
        hold.unlock();
        // After a failure the blocks are only taken, so the caller never
        // waits for room in vain.
        if (!pipe->myFailed.load(std::memory_order_relaxed) &&
            !compressBlock(myBlocks[at].data(), n, flush))
            pipe->myFailed.store(true, std::memory_order_release);
        hold.lock();
        pipe->myHead = (at + 1) % myRing;
        --pipe->myQueued;
        pipe->myRoom.notify_one();
        if (flush == Z_FINISH)
            return;
    }
}

void
sim_GZipStreamBuf::stopWorker(bool abandon)
{
    if (!myPipe)
        return;
    {
        std::lock_guard<std::mutex> hold(myPipe->myLock);
        if (abandon)
            myPipe->myAbandon = true;
    }
    myPipe->myWork.notify_one();
    myPipe->myThread.join();
    if (myPipe->myFailed.load())
        myFailed = true;
    delete myPipe;
    myPipe = nullptr;
}

bool
sim_GZipStreamBuf::handOver(int flush)
{
    if (myFinished || failed())
        return false;
    const size_t n = (size_t)(pptr() - pbase());
    // Only a stream longer than one block is worth a thread.
    if (!myPipe && !myTriedThread && flush == Z_NO_FLUSH)
        startWorker();
    if (!myPipe)
    {
        const bool ok = compressBlock(pbase(), n, flush);
        if (!ok)
            myFailed = true;
        setp(myBlocks[0].data(), myBlocks[0].data() + myBlockSize);
        return ok;
    }
    Pipe *pipe = myPipe;
    {
        std::unique_lock<std::mutex> hold(pipe->myLock);
        myLengths[myFill] = n;
        myFlushes[myFill] = flush;
        ++pipe->myQueued;
        pipe->myWork.notify_one();
        if (flush == Z_FINISH)
            return true;
        while (pipe->myQueued == myRing)
            pipe->myRoom.wait(hold);
        myFill = (pipe->myHead + pipe->myQueued) % myRing;
    }
    // Blocks are made as the queue first grows that long.
    if (myBlocks[myFill].empty())
        myBlocks[myFill].resize(myBlockSize);
    setp(myBlocks[myFill].data(), myBlocks[myFill].data() + myBlockSize);
    return !pipe->myFailed.load(std::memory_order_acquire);
}

sim_GZipStreamBuf::int_type
sim_GZipStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return failed() ? traits_type::eof() : traits_type::not_eof(c);
    if (pptr() == epptr() && !handOver(Z_NO_FLUSH))
        return traits_type::eof();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize
sim_GZipStreamBuf::xsputn(const char *s, std::streamsize n)
{
    std::streamsize done = 0;
    while (done < n)
    {
        const size_t room = (size_t)(epptr() - pptr());
        if (room == 0)
        {
            if (!handOver(Z_NO_FLUSH))
                return done;
            continue;
        }
        const size_t k = std::min(room, (size_t)(n - done));
        std::memcpy(pptr(), s + done, k);
        pbump((int)k);
        done += (std::streamsize)k;
    }
    return done;
}

int
sim_GZipStreamBuf::sync()
{
    return failed() ? -1 : 0;
}

bool
sim_GZipStreamBuf::finish()
{
    if (myFinished)
        return !failed();
    const bool handed = handOver(Z_FINISH);
    stopWorker(!handed);
    myFinished = true;
    // Later writes find no room and fail.
    setp(nullptr, nullptr);
    return handed && !failed();
}
