// Copying from a UT_IStream (kept apart so that users of the other output
// routines do not pull in the input streams).

#include "UT_OStream.h"

#include "UT_IStream.h"

#include <memory>
#include <ostream>

bool
UTcopyStreamToStream(UT_IStream &is, std::ostream &os, uint64 count)
{
    const uint64 theChunk = 65536;
    bool ok = true;
    is.pushBinary(UT_ISTREAM_BINARY);
    if (count > 0 && !is.isEof())
    {
        const uint64 size = count < theChunk ? count : theChunk;
        std::unique_ptr<char[]> buf(new char[size]);
        while (count > 0 && !is.isEof())
        {
            const uint64 want = count < size ? count : size;
            const int64 got = is.bread(buf.get(), (int64)want);
            if (got <= 0)
                break;
            os.write(buf.get(), (std::streamsize)got);
            count -= (uint64)got;
            if (!os)
            {
                ok = false;
                break;
            }
        }
    }
    is.popBinary();
    if (!os.flush())
        ok = false;
    return ok;
}
