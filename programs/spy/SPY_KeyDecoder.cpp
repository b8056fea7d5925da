/*
 * Reads bytes one at a time and follows them through the rows of the key table until one sequence
 * is complete or none fits, in which case the first byte is the key.
 */
#include "SPY_KeyDecoder.h"

#include "SPY_ByteSource.h"
#include "SPY_KeyTable.h"

#include <cstring>

namespace
{

int
byteCode(int b)
{
    return b < 128 ? b : SPY_HIGH_BYTE + b;
}

} // namespace

int
SPY_KeyDecoder::decode(SPY_ByteSource &src, const SPY_KeyTable &table)
{
    char seq[SPY_KeyTable::MAX_SEQUENCE];
    int n = 0;
    int first = src.readByte(-1);
    if (first == SPY_ByteSource::INTERRUPTED)
        return INTERRUPTED;
    if (first < 0)
        return END;
    seq[n++] = (char)first;
    int row = 0;
    for (;;)
    {
        // row is not reset between bytes: a row that failed on a shorter prefix cannot fit a
        // longer one.
        for (; row < SPY_KeyTable::SEQUENCE_ROWS; row++)
        {
            int len = table.sequenceLength(row);
            if (len >= n && ::memcmp(table.sequence(row), seq, (size_t)n) == 0)
                break;
        }
        if (row >= SPY_KeyTable::SEQUENCE_ROWS)
            return byteCode(first);
        if (table.sequenceLength(row) == n)
            return table.code(row);
        if (n >= SPY_KeyTable::MAX_SEQUENCE)
            return byteCode(first);
        int b = src.readByte(SEQUENCE_TIMEOUT_MS);
        if (b == SPY_ByteSource::INTERRUPTED)
            return INTERRUPTED;
        // An Esc that could begin a sequence but is followed by nothing for 50 ms ends here as
        // 0x1B.
        if (b < 0)
            return byteCode(first);
        seq[n++] = (char)b;
    }
}
