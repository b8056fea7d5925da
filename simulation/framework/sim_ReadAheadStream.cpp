#include "sim_ReadAheadStream.h"

#include "UT_IStreamBuf.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
// Blocks read from the source at once; the worker keeps up to theNumBlocks
// of them (512 kB) ahead of the caller, near enough to be read from cache.
const int64 theBlock = 128 * 1024;
const int64 theFirstBlock = 16 * 1024;
const int theNumBlocks = 4;
} // namespace

class sim_ReadAheadStream::Buf : public UT_IStreamBuf
{
public:
    explicit Buf(UT_IStreamBuf *src);

    bool isThreaded() const { return myThreaded; }

protected:
    ~Buf() override;

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;

private:
    // The worker (or, without one, the caller): reads the next block.
    // False once the source has ended or failed.
    bool fillBlock(int at);
    void workerLoop();
    void startWorker();
    void stopWorker();
    // Makes the block at myHead hold unread bytes, releasing a used-up
    // one; false at the end of what the source gave (failing this buffer
    // when the source failed there).
    bool acquire();
    // True when no block beyond the unread bytes of the current one will
    // come; waits for the worker to know.
    bool drained();

    UT_IStreamBuf *mySrc;
    std::vector<char> myBlocks[theNumBlocks];
    int64 myLengths[theNumBlocks];

    std::thread myThread;
    mutable std::mutex myLock;
    mutable std::condition_variable myReady;
    std::condition_variable myRoom;
    // Blocks filled: myFilled of them from myHead on.  The caller reads
    // the one at myHead (myCurPos bytes of it taken); the worker fills the
    // one after the filled ones.
    int myHead;
    int myFilled;
    // The source gave its last bytes; myFailed when it failed there.
    bool myDone;
    bool myFailed;
    bool myAbandon;
    bool myThreaded;
    bool myHeadInUse;
    int64 myCurPos;
    int64 myPosition;
    int64 myBlockSize;
    bool myWorkerTried;
    std::string myFailText;
    int myFailErrno;
};

sim_ReadAheadStream::Buf::Buf(UT_IStreamBuf *src)
    : mySrc(src), myHead(0), myFilled(0), myDone(false), myFailed(false), myAbandon(false), myThreaded(false),
      myHeadInUse(false), myCurPos(0), myPosition(0), myBlockSize(theFirstBlock), myWorkerTried(false), myFailErrno(0)
{
    mySrc->incRef();
    for (int i = 0; i < theNumBlocks; ++i)
        myLengths[i] = 0;
    const int64 pos = mySrc->tellg();
    myPosition = pos > 0 ? pos : 0;
    // the worker starts once the source gives more than its first block:
    // a short stream costs no thread
}

sim_ReadAheadStream::Buf::~Buf()
{
    stopWorker();
    mySrc->decRef();
}

void
sim_ReadAheadStream::Buf::startWorker()
{
    // Pinned to one job, the process runs nothing beside its caller.
    if (UT_ThreadedAlgorithm::getMaxJobs() <= 1)
        return;
    myAbandon = false;
    // A thread that cannot be made leaves the reading to the caller.
    try
    {
        myThread = std::thread(&Buf::workerLoop, this);
    }
    catch (const std::system_error &)
    {
        return;
    }
    myThreaded = true;
}

void
sim_ReadAheadStream::Buf::stopWorker()
{
    if (!myThreaded)
        return;
    {
        std::lock_guard<std::mutex> hold(myLock);
        myAbandon = true;
    }
    myRoom.notify_one();
    myThread.join();
    myThreaded = false;
}

bool
sim_ReadAheadStream::Buf::fillBlock(int at)
{
    // blocks start small and grow to theBlock while the source fills them
    std::vector<char> &block = myBlocks[at];
    if ((int64)block.size() < myBlockSize)
        block.resize((size_t)myBlockSize);
    const int64 want = myBlockSize;
    const int64 n = mySrc->bread(block.data(), want);
    myLengths[at] = n > 0 ? n : 0;
    if (n == want)
    {
        myBlockSize = std::min<int64>(2 * myBlockSize, theBlock);
        return true;
    }
    if (mySrc->isError())
    {
        myFailed = true;
        myFailText = mySrc->getErrorStr();
        myFailErrno = errno ? errno : EIO;
    }
    return false;
}

void
sim_ReadAheadStream::Buf::workerLoop()
{
    std::unique_lock<std::mutex> hold(myLock);
    for (;;)
    {
        while (myFilled == theNumBlocks && !myAbandon)
            myRoom.wait(hold);
        if (myAbandon)
            return;
        const int at = (myHead + myFilled) % theNumBlocks;
        hold.unlock();
        const bool more = fillBlock(at);
        hold.lock();
        if (myLengths[at] > 0)
            ++myFilled;
        if (!more)
            myDone = true;
        myReady.notify_one();
        if (!more)
            return;
    }
}

bool
sim_ReadAheadStream::Buf::acquire()
{
    if (myHeadInUse && myCurPos < myLengths[myHead])
        return true;
    std::unique_lock<std::mutex> hold(myLock, std::defer_lock);
    if (myThreaded)
        hold.lock();
    if (myHeadInUse)
    {
        myHeadInUse = false;
        myHead = (myHead + 1) % theNumBlocks;
        --myFilled;
        if (myThreaded)
            myRoom.notify_one();
    }
    myCurPos = 0;
    if (myThreaded)
    {
        while (myFilled == 0 && !myDone)
            myReady.wait(hold);
    }
    else if (myFilled == 0 && !myDone)
    {
        if (!fillBlock(myHead))
            myDone = true;
        if (myLengths[myHead] > 0)
            myFilled = 1;
        if (!myDone && !myWorkerTried)
        {
            myWorkerTried = true;
            startWorker();
        }
    }
    if (myFilled > 0)
    {
        myHeadInUse = true;
        return true;
    }
    if (myFailed && !isError())
    {
        errno = myFailErrno;
        setError(myFailText.c_str());
    }
    return false;
}

bool
sim_ReadAheadStream::Buf::drained()
{
    if (myHeadInUse && myCurPos < myLengths[myHead])
        return false;
    // Without a worker the next block is read now, as a read would.
    if (!myThreaded)
        return !acquire();
    std::unique_lock<std::mutex> hold(myLock);
    const int beyond = myHeadInUse ? 1 : 0;
    while (myFilled <= beyond && !myDone)
        myReady.wait(hold);
    return myFilled <= beyond;
}

int64
sim_ReadAheadStream::Buf::read(char *dest, int64 count)
{
    int64 n = 0;
    while (n < count && acquire())
    {
        const int64 avail = myLengths[myHead] - myCurPos;
        const int64 take = count - n < avail ? count - n : avail;
        ::memcpy(dest + n, myBlocks[myHead].data() + myCurPos, (size_t)take);
        myCurPos += take;
        n += take;
    }
    myPosition += n;
    return n;
}

int
sim_ReadAheadStream::Buf::streamPeek()
{
    if (!acquire())
        return -1;
    return (uchar)myBlocks[myHead][(size_t)myCurPos];
}

const char *
sim_ReadAheadStream::Buf::loadBuffer(int &start, int &end)
{
    if (!acquire())
        return nullptr;
    start = (int)myCurPos;
    end = (int)myLengths[myHead];
    myPosition += end - start;
    myCurPos = end;
    return myBlocks[myHead].data();
}

int64
sim_ReadAheadStream::Buf::tellPos() const
{
    return myPosition;
}

bool
sim_ReadAheadStream::Buf::seekPos(int64 offset, int whence)
{
    if (whence == 1)
    {
        if (__builtin_add_overflow(myPosition, offset, &offset))
            return false;
        whence = 0;
    }
    stopWorker();
    myHead = 0;
    myFilled = 0;
    myHeadInUse = false;
    myCurPos = 0;
    myDone = false;
    myFailed = false;
    myFailText.clear();
    myFailErrno = 0;
    const bool ok = mySrc->seekg(offset, whence);
    const int64 pos = mySrc->tellg();
    myPosition = pos >= 0 ? pos : 0;
    if (!ok)
    {
        // Reads after a failed seek fail, as the source's would.
        myDone = true;
        myFailed = true;
        myFailText = mySrc->isError() ? mySrc->getErrorStr() : "seek failed";
        myFailErrno = EINVAL;
        return false;
    }
    myWorkerTried = false;
    return true;
}

bool
sim_ReadAheadStream::Buf::endOfBuffer() const
{
    return const_cast<Buf *>(this)->drained();
}

// ---------------------------------------------------------------------------

sim_ReadAheadStream::sim_ReadAheadStream(UT_IStream &src)
    : UT_IStream(new Buf(bufferOf(src)),
                 src.isBinary() ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII),
      myAhead(static_cast<Buf *>(bufferOf(*this)))
{
}

sim_ReadAheadStream::~sim_ReadAheadStream() {}

bool
sim_ReadAheadStream::isThreaded() const
{
    return myAhead->isThreaded();
}
