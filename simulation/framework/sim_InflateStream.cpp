/*
 * Inflates gzip data from another stream, a whole member at a time while members are small enough.
 * Reads, peeks and buffer loads first call acquire(), which refills the output from the input that
 * fillInput() gathers. The first member that cannot be inflated whole makes startStreaming() pass
 * the rest, from that member's start, to a chain of streams. From then on myDelegate serves the
 * data, and there is no way back to whole members.
 */
#include "sim_InflateStream.h"

#include "UT_IGZStream.h"
#include "UT_IStreamBuf.h"

#include "sim_ReadAheadStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <vector>

namespace
{
// The largest member inflated whole, and the input that always lies ahead
// of a member (its compressed form cannot be much longer).
const int64 theMaxMember = 2 << 20;
// 2097152 + 65536 = 2162688 bytes.
const int64 theMaxInput = theMaxMember + (64 << 10);

// Bytes already read from a stream, then the rest of it.
class PrefixBuf : public UT_IStreamBuf
{
public:
    // The bytes are copied because startStreaming() frees its input buffer right after making this
    // object.
    PrefixBuf(const char *data, size_t size, UT_IStreamBuf *src)
        : myPrefix(data, data + size), mySrc(src)
    {
        mySrc->incRef();
    }

protected:
    ~PrefixBuf() override { mySrc->decRef(); }

    int64 read(char *dest, int64 count) override
    {
        int64 n = 0;
        if (myAt < myPrefix.size() && count > 0)
        {
            n = std::min<int64>(count, (int64)(myPrefix.size() - myAt));
            std::memcpy(dest, myPrefix.data() + myAt, (size_t)n);
            myAt += (size_t)n;
        }
        if (n < count)
        {
            // Only the part the prefix could not supply is asked of the source; a negative return
            // counts as no bytes.
            const int64 more = mySrc->bread(dest + n, count - n);
            n += more > 0 ? more : 0;
            passError();
        }
        myPosition += n;
        return n;
    }
    int streamPeek() override
    {
        if (myAt < myPrefix.size())
            return (uchar)myPrefix[myAt];
        const int c = mySrc->peekc();
        passError();
        return c;
    }
    const char *loadBuffer(int &start, int &end) override
    {
        if (myAt < myPrefix.size())
        {
            // The prefix is at most theMaxInput bytes.
            start = (int)myAt;
            end = (int)myPrefix.size();
            // The whole remaining prefix is handed out at once, so it counts as read here.
            myPosition += end - start;
            myAt = myPrefix.size();
            return myPrefix.data();
        }
        const char *data = mySrc->stealLoadBufferData(start, end, INT_MAX);
        if (data)
            myPosition += end - start;
        passError();
        return data;
    }
    int64 tellPos() const override { return myPosition; }
    bool seekPos(int64, int) override { return false; }
    bool endOfBuffer() const override { return myAt >= myPrefix.size() && mySrc->atEnd(); }

private:
    void passError()
    {
        // Only the first error is taken over; a later one does not replace it.
        if (mySrc->isError() && !isError())
            setError(mySrc->getErrorStr());
    }

    std::vector<char> myPrefix;
    size_t myAt = 0;
    UT_IStreamBuf *mySrc;
    int64 myPosition = 0;
};
} // namespace

class sim_InflateStream::Buf : public UT_IStreamBuf
{
public:
    Buf(UT_IStreamBuf *src, UT_ISTREAM_READTYPE type) : mySrc(src), myType(type)
    {
        mySrc->incRef();
    }

    bool isStreaming() const { return myDelegate != nullptr; }

protected:
    ~Buf() override
    {
        // The worker stops before the streams it reads go.
        delete myAhead;
        delete myUnzip;
        delete myPrefix;
        if (myDecompressor)
            libdeflate_free_decompressor(myDecompressor);
        mySrc->decRef();
    }

    int64 read(char *dest, int64 count) override
    {
        int64 n = 0;
        // One read may span members: for 15 bytes from two members of 10, it takes 10 from the
        // first and 5 from the second.
        while (n < count && !myDelegate && acquire())
        {
            const int64 take = std::min<int64>(count - n, myOutLength - myOutPos);
            std::memcpy(dest + n, myOut.get() + myOutPos, (size_t)take);
            myOutPos += take;
            n += take;
        }
        // Not an else of the loop: acquire() may switch to streaming halfway, and the delegate
        // then supplies the remaining bytes.
        if (n < count && myDelegate)
        {
            const int64 more = myDelegate->bread(dest + n, count - n);
            n += more > 0 ? more : 0;
            passError();
        }
        myPosition += n;
        return n;
    }
    int streamPeek() override
    {
        if (!myDelegate && acquire())
            return (uchar)myOut[(size_t)myOutPos];
        // With neither output nor a delegate, the data has ended.
        if (!myDelegate)
            return -1;
        const int c = myDelegate->peekc();
        passError();
        return c;
    }
    const char *loadBuffer(int &start, int &end) override
    {
        if (!myDelegate && acquire())
        {
            start = (int)myOutPos;
            end = (int)myOutLength;
            myPosition += end - start;
            // The output counts as spent, but its bytes stay in place until acquire() inflates the
            // next member over them or frees the buffer. The caller must be done with them before
            // its next call.
            myOutPos = myOutLength;
            return myOut.get();
        }
        if (!myDelegate)
            return nullptr;
        const char *data = myDelegate->stealLoadBufferData(start, end, INT_MAX);
        if (data)
            myPosition += end - start;
        passError();
        return data;
    }
    int64 tellPos() const override { return myPosition; }
    bool seekPos(int64, int) override
    {
        setError("seek in an inflating stream");
        return false;
    }
    bool endOfBuffer() const override
    {
        // Finding out whether data is left can mean inflating the next member, so this const test
        // may change the buffers.
        Buf *self = const_cast<Buf *>(this);
        if (!myDelegate && self->acquire())
            return false;
        // Tested again because acquire() may just have set the delegate.
        return !myDelegate || myDelegate->atEnd();
    }

private:
    // Makes the output hold unread bytes, inflating the next member;
    // false at the end of the data or once the rest is streamed.
    bool acquire();
    // Reads the source until theMaxInput bytes lie ahead or it ends.
    void fillInput();
    // The rest, from the member at myInStart, through UT_IGZStream.
    void startStreaming();
    void passError()
    {
        if (myDelegate->isError() && !isError())
            setError(myDelegate->getErrorStr());
    }

    UT_IStreamBuf *mySrc;
    UT_ISTREAM_READTYPE myType;
    libdeflate_decompressor *myDecompressor = nullptr;
    // Not cleared when made: only bytes written are read.
    std::unique_ptr<char[]> myIn;
    // Unread input lies from myInStart up to myInEnd, which never passes myInSize.
    size_t myInSize = 0;
    size_t myInStart = 0;
    size_t myInEnd = 0;
    bool mySrcDone = false;
    std::unique_ptr<char[]> myOut;
    int64 myOutLength = 0;
    int64 myOutPos = 0;
    int64 myPosition = 0;
    // True until one member has been inflated whole.
    bool myFirst = true;
    bool myEnded = false;
    UT_IStream *myPrefix = nullptr;
    UT_IStream *myUnzip = nullptr;
    sim_ReadAheadStream *myAhead = nullptr;
    // Null until startStreaming(); being set is what marks streaming. It belongs to myAhead and is
    // not released separately.
    UT_IStreamBuf *myDelegate = nullptr;
};

void
sim_InflateStream::Buf::fillInput()
{
    if (mySrcDone || (int64)(myInEnd - myInStart) >= theMaxInput)
        return;
    // What is left moves to the front once the used part outgrows it.
    if (myInStart > 0 && myInStart >= myInEnd - myInStart)
    {
        std::memmove(myIn.get(), myIn.get() + myInStart, myInEnd - myInStart);
        myInEnd -= myInStart;
        myInStart = 0;
    }
    // Computed after the move, which may reset myInStart. Without a move, the used part is smaller
    // than what is left, so this stays below twice theMaxInput.
    const size_t want = myInStart + (size_t)theMaxInput;
    if (myInSize < want)
    {
        // The unread bytes keep their offsets, so myInStart and myInEnd stay valid.
        std::unique_ptr<char[]> bigger(new char[want]);
        if (myInEnd > myInStart)
            std::memcpy(bigger.get() + myInStart, myIn.get() + myInStart, myInEnd - myInStart);
        myIn.swap(bigger);
        myInSize = want;
    }
    while (!mySrcDone && myInEnd < want)
    {
        const int64 ask = (int64)(want - myInEnd);
        const int64 n = mySrc->bread(myIn.get() + myInEnd, ask);
        if (n > 0)
            myInEnd += (size_t)n;
        // A short read alone does not end the input: unless it brought nothing, or the source is
        // at its end or in error, the loop asks again.
        if (n < ask)
            mySrcDone = n <= 0 || mySrc->atEnd() || mySrc->isError();
    }
}

bool
sim_InflateStream::Buf::acquire()
{
    // A loop, because a member may inflate to nothing; such members are passed over.
    while (myOutPos >= myOutLength)
    {
        if (myEnded || myDelegate)
            return false;
        fillInput();
        const size_t avail = myInEnd - myInStart;
        const unsigned char *in = (const unsigned char *)myIn.get() + myInStart;
        // The first member skips this test, so data without the magic reaches startStreaming()
        // instead of passing for an empty stream. After a source error it is skipped too, so that
        // a cut-off input is not taken for a normal end.
        if (!myFirst && !mySrc->isError())
        {
            // Another member follows only when the next bytes are a gzip magic.
            if ((avail < 2 && mySrcDone) || (avail >= 2 && (in[0] != 0x1F || in[1] != 0x8B)))
            {
                // Whatever follows the last member is ignored.
                myEnded = true;
                return false;
            }
        }
        if (!myDecompressor)
            myDecompressor = libdeflate_alloc_decompressor();
        if (!myOut)
            myOut.reset(new char[(size_t)theMaxMember]);
        size_t used = 0, made = 0;
        // A member too large for the output, a damaged one and one cut short all fail here alike.
        // myInStart has not moved, so streaming begins at that member's first byte.
        if (!myDecompressor || avail < 2 ||
            libdeflate_gzip_decompress_ex(myDecompressor, in, avail, myOut.get(), (size_t)theMaxMember,
                                          &used, &made) != LIBDEFLATE_SUCCESS)
        {
            startStreaming();
            return false;
        }
        myInStart += used;
        myOutLength = (int64)made;
        myOutPos = 0;
        myFirst = false;
    }
    return true;
}

void
sim_InflateStream::Buf::startStreaming()
{
    // The output is spent: all of it was handed out.
    myOutLength = myOutPos = 0;
    // Must come before the buffers are freed. The source stands just after the last byte in myIn,
    // so prefix and source join without a gap.
    myPrefix = new UT_IStream(
        new PrefixBuf(myIn.get() + myInStart, myInEnd - myInStart, mySrc), myType);
    myIn.reset();
    myInSize = 0;
    myOut.reset();
    myInStart = myInEnd = 0;
    // Each stream reads from the one made before it, which is why the destructor deletes them in
    // reverse.
    myUnzip = new UT_IGZStream(*myPrefix);
    myAhead = new sim_ReadAheadStream(*myUnzip);
    myDelegate = sim_InflateStream::bufferOf(*myAhead);
}

// The base is built first, so bufferOf(*this) already returns the new Buf and the downcast holds.
sim_InflateStream::sim_InflateStream(UT_IStream &src)
    : UT_IStream(new Buf(bufferOf(src), src.isBinary() ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII),
                 src.isBinary() ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII),
      myBuf(static_cast<Buf *>(bufferOf(*this)))
{
}

sim_InflateStream::~sim_InflateStream() {}

bool
sim_InflateStream::isStreaming() const
{
    return myBuf->isStreaming();
}
