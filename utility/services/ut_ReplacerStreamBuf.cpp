/*
 * Gathers small writes in a 64 KiB block and passes them to the replacer when the block fills, on
 * a flush, or ahead of a large piece. All three go through drain, so bytes keep their order, and
 * myFailed stays set once a write fails.
 */
#include "ut_ReplacerStreamBuf.h"

#include "UT_FileReplacer.h"

namespace
{
const size_t theBufferSize = 64 * 1024;
}

ut_ReplacerStreamBuf::ut_ReplacerStreamBuf(UT_FileReplacer &out)
    : myOut(out), myBuffer(theBufferSize), myFailed(false)
{
    setp(myBuffer.data(), myBuffer.data() + myBuffer.size());
}

// Does not drain, so bytes not yet flushed are dropped.
ut_ReplacerStreamBuf::~ut_ReplacerStreamBuf() {}

bool
ut_ReplacerStreamBuf::drain()
{
    // Counted before setp, which moves the put pointer back to the start.
    const size_t n = (size_t)(pptr() - pbase());
    setp(myBuffer.data(), myBuffer.data() + myBuffer.size());
    if (myFailed)
        return false;
    if (n > 0 && !myOut.write(myBuffer.data(), n))
        myFailed = true;
    return !myFailed;
}

ut_ReplacerStreamBuf::int_type
ut_ReplacerStreamBuf::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize
ut_ReplacerStreamBuf::xsputn(const char *s, std::streamsize n)
{
    if (myFailed)
        return 0;
    if (n < epptr() - pptr())
    {
        traits_type::copy(pptr(), s, (size_t)n);
        pbump((int)n);
        return n;
    }
    // Large pieces go straight through.
    if (!drain() || !myOut.write(s, (size_t)n))
    {
        myFailed = true;
        return 0;
    }
    return n;
}

int
ut_ReplacerStreamBuf::sync()
{
    return drain() ? 0 : -1;
}
