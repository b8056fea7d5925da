/*
 * Holds a constant table of key names, codes and capability names, and beside it the byte
 * sequences set for one terminal. The two are joined by row number: theRows[i] describes the key
 * whose bytes are in mySeq[i], and decoding tries the rows in that order. Lookups by name or code
 * search the table from the top and need no object.
 */
#include "SPY_KeyTable.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{

struct KeyRow
{
    const char *name;
    int code;
    const char *cap;
};

// The first 24 rows must stay the ones with a capability, since only they have room for a
// sequence; a key without one goes after them.
const KeyRow theRows[] = {
    {"<Up>", 0x80, "ku"},       {"<Down>", 0x81, "kd"},
    {"<Left>", 0x82, "kl"},     {"<Right>", 0x83, "kr"},
    {"<S-Left>", 0x84, "#4"},   {"<S-Right>", 0x85, "%i"},
    {"<Insert>", 0x8A, "kI"},   {"<Del>", 0x8B, "kD"},
    {"<F1>", 0x90, "k1"},       {"<F2>", 0x91, "k2"},
    {"<F3>", 0x92, "k3"},       {"<F4>", 0x93, "k4"},
    {"<F5>", 0x94, "k5"},       {"<F6>", 0x95, "k6"},
    {"<F7>", 0x96, "k7"},       {"<F8>", 0x97, "k8"},
    {"<F9>", 0x98, "k9"},       {"<F10>", 0x99, "k;"},
    {"<F11>", 0x9A, "F1"},      {"<F12>", 0x9B, "F2"},
    {"<Home>", 0x86, "kh"},     {"<End>", 0x87, "@7"},
    {"<PageUp>", 0x88, "kP"},   {"<PageDown>", 0x89, "kN"},
    {"<Esc>", 0x1B, nullptr},   {"<Enter>", 0x0D, nullptr},
    {"<BS>", 0x08, nullptr},
};
const int theRowCount = (int)(sizeof(theRows) / sizeof(theRows[0]));

} // namespace

SPY_KeyTable::SPY_KeyTable()
{
    for (int i = 0; i < SEQUENCE_ROWS; i++)
    {
        // Length -1 marks a row without a sequence, so it fits no input, not even as a prefix.
        mySeq[i][0] = '\0';
        myLen[i] = -1;
    }
}

int SPY_KeyTable::rows() const { return theRowCount; }
// The row is not checked; it must be from 0 to rows() - 1.
const char *SPY_KeyTable::name(int row) const { return theRows[row].name; }
int SPY_KeyTable::code(int row) const { return theRows[row].code; }
const char *SPY_KeyTable::capability(int row) const { return theRows[row].cap; }

void
SPY_KeyTable::setSequence(int row, const char *seq)
{
    if (row < 0 || row >= SEQUENCE_ROWS)
        return;
    if (!seq || !*seq)
    {
        mySeq[row][0] = '\0';
        myLen[row] = -1;
        return;
    }
    // Longer sequences are cut to 32 bytes; the array has one more for the terminator.
    int n = (int)::strlen(seq);
    if (n > MAX_SEQUENCE)
        n = MAX_SEQUENCE;
    ::memcpy(mySeq[row], seq, (size_t)n);
    mySeq[row][n] = '\0';
    if (n > 1 && mySeq[row][1] == 'O')
        mySeq[row][1] = '[';
    myLen[row] = n;
}

int
SPY_KeyTable::codeOfName(const char *name)
{
    if (!name)
        return 0;
    for (int i = 0; i < theRowCount; i++)
        if (::strcasecmp(theRows[i].name, name) == 0)
            return theRows[i].code;
    return 0;
}

const char *
SPY_KeyTable::nameOfCode(int code)
{
    for (int i = 0; i < theRowCount; i++)
        if (theRows[i].code == code)
            return theRows[i].name;
    return nullptr;
}

void
SPY_KeyTable::displayName(int code, char *buf, int size)
{
    // Table names win, so 13 shows as "<Enter>" and not "'^M'"; 1 gives "'^A'", 0x2E9 gives
    // "<0xE9>" and 127 gives "<127>".
    const char *n = nameOfCode(code);
    if (n)
        ::snprintf(buf, (size_t)size, "%s", n);
    else if (code >= SPY_HIGH_BYTE)
        ::snprintf(buf, (size_t)size, "<0x%02X>", code - SPY_HIGH_BYTE);
    else if (code > 31 && code < 127)
        ::snprintf(buf, (size_t)size, "'%c'", code);
    else if (code >= 0 && code <= 31)
        ::snprintf(buf, (size_t)size, "'^%c'", code + 64);
    else
        ::snprintf(buf, (size_t)size, "<%d>", code);
}
