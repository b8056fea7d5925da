/*
 * Collects stream output in one heap block used as the streambuf's put area. Output that does not
 * fit goes from overflow() or xsputn() through grow(), which moves the contents to a larger block
 * unless the present one is frozen. Seeking back keeps the later bytes counted through myHigh, and
 * str() hands the block out and freezes it.
 */
#include "UT_OStrStream.h"

#include <climits>
#include <cstring>

UT_OStrStream::Buf::~Buf()
{
    if (!myFrozen)
        delete[] pbase();
}

size_t
UT_OStrStream::Buf::written() const
{
    // After seeking back from 100 to 10, used() is 10 but myHigh is 100, so 100 bytes still count
    // as written.
    const size_t u = used();
    return u > myHigh ? u : myHigh;
}

void
UT_OStrStream::Buf::reserve(size_t need)
{
    const size_t cap = (size_t)(epptr() - pbase());
    if (need <= cap && pbase())
        return;
    // A full 256-byte block that must hold 300 becomes 512, while a need of 1000 is met exactly.
    size_t newCap = cap ? cap * 2 : 256;
    if (newCap < need)
        newCap = need;
    char *block = new char[newCap];
    // Both offsets are taken before setp(), which resets the pointers they come from.
    const size_t keep = written();
    const size_t at = used();
    if (keep)
        std::memcpy(block, pbase(), keep);
    if (!myFrozen)
        delete[] pbase();
    myHigh = keep;
    setp(block, block + newCap);
    setPutOffset(at);
}

void
UT_OStrStream::Buf::setPutOffset(size_t offset)
{
    // setp() resets the put position; pbump() takes an int.
    setp(pbase(), epptr());
    while (offset)
    {
        const int step = offset > (size_t)INT_MAX ? INT_MAX : (int)offset;
        pbump(step);
        offset -= (size_t)step;
    }
}

bool
UT_OStrStream::Buf::grow(size_t need)
{
    if (myFrozen)
        return false;
    reserve(need);
    return true;
}

UT_OStrStream::Buf::int_type
UT_OStrStream::Buf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (pptr() == epptr() && !grow(used() + 1))
        return traits_type::eof();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize
UT_OStrStream::Buf::xsputn(const char *s, std::streamsize n)
{
    if (n <= 0)
        return 0;
    size_t room = (size_t)(epptr() - pptr());
    if (room < (size_t)n && grow(used() + (size_t)n))
        room = (size_t)(epptr() - pptr());
    // A frozen block takes only what still fits; the short count makes the ostream set badbit.
    const size_t count = room < (size_t)n ? room : (size_t)n;
    if (count)
    {
        std::memcpy(pptr(), s, count);
        if (count <= (size_t)INT_MAX)
            pbump((int)count);
        else
            setPutOffset(used() + count);
    }
    return (std::streamsize)count;
}

UT_OStrStream::Buf::pos_type
UT_OStrStream::Buf::seekoff(off_type off, std::ios_base::seekdir dir,
                            std::ios_base::openmode which)
{
    if (!(which & std::ios_base::out))
        return pos_type(off_type(-1));
    const size_t high = written();
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = (off_type)used();
    else if (dir == std::ios_base::end)
        base = (off_type)high;
    const off_type pos = base + off;
    // Going past the high-water mark is refused, so no unwritten gap can appear in the contents.
    if (pos < 0 || (size_t)pos > high)
        return pos_type(off_type(-1));
    if ((size_t)pos == used())
        return pos_type(pos);
    // Saved before moving back, or the bytes beyond pos would be forgotten.
    myHigh = high;
    setPutOffset((size_t)pos);
    return pos_type(pos);
}

UT_OStrStream::Buf::pos_type
UT_OStrStream::Buf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

UT_OStrStream::UT_OStrStream() : std::ostream(nullptr)
{
    // myBuf is constructed after the ostream base, so it is attached here; rdbuf() also clears the
    // badbit left by the null buffer.
    rdbuf(&myBuf);
}

UT_OStrStream::UT_OStrStream(int) : std::ostream(nullptr)
{
    rdbuf(&myBuf);
}

UT_OStrStream::~UT_OStrStream() = default;

char *
UT_OStrStream::str()
{
    if (!myBuf.block())
        myBuf.reserve(1);
    myBuf.myFrozen = true;
    return myBuf.block();
}

std::streamsize
UT_OStrStream::pcount() const
{
    return (std::streamsize)myBuf.used();
}
