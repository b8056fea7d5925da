/*
 * Limits reading to a span of the source by counting down myRemaining, which read and loadBuffer
 * lower and seekPos works out afresh. The cursor is the source's own, so moving the source by
 * other means puts the count out of step. Callers see positions relative to myStart.
 */
#include "ut_RangeStreamBuf.h"

#include <cerrno>
#include <climits>

ut_RangeStreamBuf::ut_RangeStreamBuf(UT_IStreamBuf *src, int64 start, int64 length)
    : mySource(src), myStart(start), myEnd(start), myRemaining(0)
{
    // On overflow the builtin still stores the wrapped sum in myEnd, so the other branch puts it
    // back to start.
    if (length > 0 && !__builtin_add_overflow(start, length, &myEnd))
        myRemaining = length;
    else
        myEnd = start;
    mySource->incRef();
    if (!mySource->seekg(myStart, 0))
        myRemaining = 0;
}

ut_RangeStreamBuf::~ut_RangeStreamBuf()
{
    mySource->decRef();
}

int64
ut_RangeStreamBuf::read(char *dest, int64 count)
{
    if (count > myRemaining)
        count = myRemaining;
    if (count <= 0)
        return 0;
    int64 n = mySource->bread(dest, count);
    myRemaining -= n;
    return n;
}

int
ut_RangeStreamBuf::streamPeek()
{
    return myRemaining > 0 ? mySource->peekc() : -1;
}

const char *
ut_RangeStreamBuf::loadBuffer(int &start, int &end)
{
    if (myRemaining <= 0)
        return nullptr;
    int most = myRemaining < INT_MAX ? (int)myRemaining : INT_MAX;
    const char *data = mySource->stealLoadBufferData(start, end, most);
    if (!data)
        return nullptr;
    myRemaining -= end - start;
    return data;
}

int64
ut_RangeStreamBuf::tellPos() const
{
    int64 pos = mySource->tellg();
    return pos < 0 ? pos : pos - myStart;
}

bool
ut_RangeStreamBuf::seekPos(int64 offset, int whence)
{
    bool ok;
    int64 target;
    if (whence == 0)
        ok = !__builtin_add_overflow(myStart, offset, &target) &&
             mySource->seekg(target, 0);
    else if (whence == 1)
        ok = mySource->seekg(offset, 1);
    else if (whence == 2)
        ok = !__builtin_add_overflow(myEnd, offset, &target) &&
             mySource->seekg(target, 0);
    else
    {
        errno = EINVAL;
        ok = false;
    }
    if (!ok)
    {
        myRemaining = 0;
        setError(mySource->isError() ? mySource->getErrorStr() : nullptr);
        return false;
    }
    // A relative seek can land before the range, so the landing point is checked afterwards. With
    // start 100 and length 50, offset -10 from the end lands on 140 and leaves 10 bytes; past 150
    // the seek still succeeds with none left.
    int64 pos = mySource->tellg();
    if (pos < myStart)
    {
        myRemaining = 0;
        errno = EINVAL;
        setError(nullptr);
        return false;
    }
    myRemaining = pos > myEnd ? 0 : myEnd - pos;
    return true;
}

bool
ut_RangeStreamBuf::endOfBuffer() const
{
    return myRemaining <= 0 || mySource->atEnd();
}
