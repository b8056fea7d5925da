// The key decoder fed arbitrary bytes: the first bytes, split at NUL, give
// sequences for the matching rows, the rest is the input.  Every code must
// be a byte, a function key or a marked high byte, and every input byte is
// consumed exactly once.

#include "SPY_ByteSource.h"
#include "SPY_KeyDecoder.h"
#include "SPY_KeyTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

class BufferSource : public SPY_ByteSource
{
public:
    BufferSource(const uint8_t *d, size_t n) : myData(d), mySize(n), myPos(0) {}
    int readByte(int) override
    {
        if (myPos >= mySize)
            return TIMEOUT;
        return myData[myPos++];
    }
    size_t pos() const { return myPos; }

private:
    const uint8_t *myData;
    size_t mySize, myPos;
};

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SPY_KeyTable table;
    size_t p = 0;
    int row = 0;
    // up to four custom sequences, then the usual cursor keys
    while (row < 4 && p < size && data[p] != 0xFF)
    {
        std::string seq;
        while (p < size && data[p] != 0 && data[p] != 0xFF && seq.size() < 40)
            seq += (char)data[p++];
        if (p < size && data[p] == 0)
            p++;
        table.setSequence(row++, seq.c_str());
    }
    if (p < size)
        p++;
    table.setSequence(4, "\033[A");
    table.setSequence(5, "\033OB");
    table.setSequence(6, "\033[5~");
    BufferSource src(data + p, size - p);
    size_t last = 0;
    for (;;)
    {
        int k = SPY_KeyDecoder::decode(src, table);
        if (k == SPY_KeyDecoder::END)
            break;
        bool ok = (k >= 0 && k < 0x80) || (k >= 0x80 && k <= 0x9B) ||
                  (k >= SPY_HIGH_BYTE + 0x80 && k < SPY_HIGH_BYTE + 0x100);
        if (!ok || src.pos() <= last)
        {
            std::fprintf(stderr, "fuzz_spy_keys: bad code %d\n", k);
            std::abort();
        }
        last = src.pos();
        char name[64];
        SPY_KeyTable::displayName(k, name, sizeof(name));
    }
    return 0;
}
