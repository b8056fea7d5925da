// Nested archive entries read from arbitrary bytes.  Byte 0 picks the
// reader (bit 0: UT_TaintCPIO or UT_CPIO) and the stream's read mode
// (bit 1), byte 1 seeds the choices of the walk; the rest is the archive.
// Entries are opened until one fails; each is descended into, partly
// read or skipped, then closed, down to a bounded depth.

#include "UT_CPIO.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int theMaxDepth = 8;
constexpr int theMaxEntries = 256;

struct Script
{
    uint32_t myState;
    uint32_t next()
    {
        myState = myState * 1664525u + 1013904223u;
        return myState >> 8;
    }
};

void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_cpio: %s\n", what);
        std::abort();
    }
}

struct Walk
{
    UT_CPIO &myArchive;
    UT_IStream &myIs;
    Script myScript;
    int myEntries;

    // Reads entries at this depth until one fails to open or end is reached
    // (end < 0: no enclosing entry).
    void entries(int depth, int64 end)
    {
        while (myEntries < theMaxEntries)
        {
            if (end >= 0 && myIs.tellg() >= end)
                return;
            UT_String name;
            if (myArchive.open(myIs, name) != 0)
            {
                check(myIs.isError(), "failed open left the stream good");
                check(myArchive.getNumOpenInput() == depth, "failed open changed the stack");
                return;
            }
            ++myEntries;
            check(myArchive.getNumOpenInput() == depth + 1, "open did not push");
            if (name.isstring())
                check(std::strlen(name.buffer()) <= 65535, "name too long");
            const int64 length = myArchive.getBodyLength();
            const int64 start = myIs.tellg();
            check(length >= 0 && start >= 0, "bad body after open");
            check(end < 0 || start + length <= end, "body past its enclosing entry");

            switch (myScript.next() % 4)
            {
            case 0:
                if (depth + 1 < theMaxDepth)
                    entries(depth + 1, start + length);
                break;
            case 1:
            {
                char buf[256];
                myIs.bread(buf, (int64)(myScript.next() % sizeof(buf)));
                break;
            }
            case 2:
                myIs.getc();
                break;
            default:
                break;
            }

            const bool closed = myArchive.close(myIs) == 0;
            check(myArchive.getNumOpenInput() == depth, "close did not pop");
            if (!closed)
            {
                check(myIs.isError(), "failed close left the stream good");
                return;
            }
            check(myIs.tellg() == start + length, "close did not reach the body's end");
        }
    }
};

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int config = data[0];
    UT_IStream is((const char *)data + 2, (int64)size - 2,
                  (config & 2) ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
    UT_TaintCPIO taint;
    UT_CPIO plain;
    UT_CPIO &archive = (config & 1) ? static_cast<UT_CPIO &>(plain) : taint;

    Walk walk{archive, is, {(uint32_t)data[1] * 2654435761u + (uint32_t)size}, 0};
    walk.entries(0, -1);
    check(archive.getNumOpenInput() == 0, "entries left open");
    check(archive.close(is) == -1, "close without an open entry");
    return 0;
}
