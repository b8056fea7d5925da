#ifndef SPY_KEYTABLE_H
#define SPY_KEYTABLE_H

// Key codes and names.  Bytes 0..127 are their own codes, function keys
// 0x80..0x9B; a byte 0x80..0xFF that starts no known sequence is
// SPY_HIGH_BYTE + the byte, outside the bindable range.
enum
{
    SPY_KEY_UP = 0x80,
    SPY_KEY_DOWN = 0x81,
    SPY_KEY_LEFT = 0x82,
    SPY_KEY_RIGHT = 0x83,
    SPY_KEY_SLEFT = 0x84,
    SPY_KEY_SRIGHT = 0x85,
    SPY_KEY_HOME = 0x86,
    SPY_KEY_END = 0x87,
    SPY_KEY_PAGEUP = 0x88,
    SPY_KEY_PAGEDOWN = 0x89,
    SPY_KEY_INSERT = 0x8A,
    SPY_KEY_DEL = 0x8B,
    SPY_KEY_F1 = 0x90,
    SPY_KEY_F2 = 0x91,
    SPY_KEY_ESC = 0x1B,
    SPY_KEY_ENTER = 0x0D,
    SPY_KEY_BS = 0x08,
    SPY_MAX_KEYS = 511,
    SPY_HIGH_BYTE = 0x200
};

class SPY_KeyTable
{
public:
    // Rows 0..SEQUENCE_ROWS-1 are matched against input; the last rows only
    // name ordinary codes.
    enum { SEQUENCE_ROWS = 24, MAX_SEQUENCE = 32 };

    SPY_KeyTable();

    int rows() const;
    const char *name(int row) const;
    int code(int row) const;
    const char *capability(int row) const;
    // The terminal's sequence for a matching row (empty when none).
    const char *sequence(int row) const { return mySeq[row]; }
    int sequenceLength(int row) const { return myLen[row]; }
    // Stores a sequence; a second byte "O" becomes "[".
    void setSequence(int row, const char *seq);

    // Case-insensitive; 0 when no row has the name.
    static int codeOfName(const char *name);
    // Null when no row has the code.
    static const char *nameOfCode(int code);
    // The table name, else "'c'" or "'^C'".
    static void displayName(int code, char *buf, int size);

private:
    char mySeq[SEQUENCE_ROWS][MAX_SEQUENCE + 1];
    int myLen[SEQUENCE_ROWS];
};

#endif
