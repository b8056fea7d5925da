#ifndef SPY_KEYDECODER_H
#define SPY_KEYDECODER_H

class SPY_ByteSource;
class SPY_KeyTable;

// Turns bytes into key codes, matching the function-key sequences of the
// table in its row order.
class SPY_KeyDecoder
{
public:
    enum { END = -1, INTERRUPTED = -2, SEQUENCE_TIMEOUT_MS = 50 };

    // A key code, END at the end of input, INTERRUPTED on a signal.
    static int decode(SPY_ByteSource &src, const SPY_KeyTable &table);
};

#endif
