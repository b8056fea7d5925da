#include "sim_GZipStreamBuf.h"

#include <climits>
#include <cstring>

namespace
{
// Input is gathered in blocks this size; larger writes go to the
// compressor straight from the caller's memory.
const size_t theInBlock = 1 << 16;
const size_t theOutBlock = 1 << 16;
} // namespace

sim_GZipStreamBuf::sim_GZipStreamBuf(std::ostream &os)
    : myStream(&os), myIn(theInBlock), myOut(theOutBlock), myInit(false), myFinished(false),
      myFailed(false)
{
    std::memset(&myZ, 0, sizeof(myZ));
    std::memset(&myHeader, 0, sizeof(myHeader));
    // 15 window bits plus 16: the gzip wrapper, with its CRC-32 and length.
    if (deflateInit2(&myZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
    {
        myFailed = true;
        return;
    }
    myInit = true;
    myHeader.os = 255;
    if (deflateSetHeader(&myZ, &myHeader) != Z_OK)
        myFailed = true;
    setp(myIn.data(), myIn.data() + myIn.size());
}

sim_GZipStreamBuf::~sim_GZipStreamBuf()
{
    if (myInit)
        deflateEnd(&myZ);
}

bool
sim_GZipStreamBuf::deflateBytes(const char *s, size_t n, int flush)
{
    if (myFailed || myFinished)
        return false;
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
            {
                myFailed = true;
                return false;
            }
            const size_t have = myOut.size() - myZ.avail_out;
            if (have && !myStream->write(myOut.data(), (std::streamsize)have))
            {
                myFailed = true;
                return false;
            }
        } while (myZ.avail_out == 0 || (last == Z_FINISH && status != Z_STREAM_END));
        n -= piece;
        if (!n)
            return true;
    }
}

bool
sim_GZipStreamBuf::drainInput()
{
    const size_t n = (size_t)(pptr() - pbase());
    setp(myIn.data(), myIn.data() + myIn.size());
    return n == 0 || deflateBytes(myIn.data(), n, Z_NO_FLUSH);
}

sim_GZipStreamBuf::int_type
sim_GZipStreamBuf::overflow(int_type c)
{
    if (!drainInput())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize
sim_GZipStreamBuf::xsputn(const char *s, std::streamsize n)
{
    if (n <= 0)
        return 0;
    const size_t room = (size_t)(epptr() - pptr());
    if ((size_t)n <= room)
    {
        std::memcpy(pptr(), s, (size_t)n);
        pbump((int)n);
        return n;
    }
    if (!drainInput())
        return 0;
    if ((size_t)n < myIn.size())
    {
        std::memcpy(pptr(), s, (size_t)n);
        pbump((int)n);
        return n;
    }
    return deflateBytes(s, (size_t)n, Z_NO_FLUSH) ? n : 0;
}

int
sim_GZipStreamBuf::sync()
{
    return myFailed ? -1 : 0;
}

bool
sim_GZipStreamBuf::finish()
{
    if (myFinished)
        return !myFailed;
    const size_t n = (size_t)(pptr() - pbase());
    setp(myIn.data(), myIn.data() + myIn.size());
    const bool ok = deflateBytes(myIn.data(), n, Z_FINISH);
    myFinished = true;
    return ok && !myFailed;
}
