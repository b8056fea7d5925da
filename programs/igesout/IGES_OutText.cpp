#include "IGES_OutText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Writes the decimal digits of q backward, ending before end; returns the
// first.
char *
digitsBefore(char *end, uint64_t q)
{
    do
    {
        *--end = char('0' + q % 10);
        q /= 10;
    } while (q);
    return end;
}

// "%.7f" of value and the delimiter d into buf, as snprintf writes them;
// returns the length.  A float's 24-bit significand times 10^7 (24 bits)
// is exact in a double, so rounding that product to an integer in the
// current rounding mode gives printf's digits; only values too large for
// the integer to be exact, and infinities and NaNs, go through snprintf.
int
formatReal7(char *buf, size_t size, fpreal32 value, char d)
{
    const double v = double(value);
    if (!(std::fabs(v) < 9.0e8) || size < 32)
        return std::snprintf(buf, size, "%.7f%c", v, d);
    uint64_t q = uint64_t(std::fabs(std::nearbyint(v * 1e7)));
    char tmp[32];
    char *const end = tmp + sizeof(tmp);
    char *p = end;
    *--p = d;
    for (int i = 0; i < 7; ++i)
    {
        *--p = char('0' + q % 10);
        q /= 10;
    }
    *--p = '.';
    p = digitsBefore(p, q);
    if (std::signbit(v))
        *--p = '-';
    const int n = int(end - p);
    std::memcpy(buf, p, size_t(n));
    buf[n] = 0;
    return n;
}
} // namespace

IGES_OutText::IGES_OutText(FILE *os, char letter, int first_sequence)
    : myStream(os), myLetter(letter), mySequence(first_sequence), myColumn(0)
{
    myLine[0] = 0;
}

int
IGES_OutText::writeLine(const char *text)
{
    if (!myStream)
        return 0;
    if (std::fputs(text, myStream) < 0 || std::fputc('\n', myStream) == EOF)
        myGood = false;
    return 0;
}

bool
IGES_OutText::rightAlign(char *dest, int width, int value)
{
    if (value < 0)
        return false;
    char tmp[16];
    char *const end = tmp + sizeof(tmp);
    const char *p = digitsBefore(end, uint64_t(value));
    const int n = int(end - p);
    if (n > width)
        return false;
    std::memset(dest, ' ', size_t(width - n));
    std::memcpy(dest + width - n, p, size_t(n));
    return true;
}

void
IGES_OutText::formatSequence(char *dest) const
{
    // "%c%7d" without the formatter where it fits: this runs once a line.
    if (!rightAlign(dest + 1, 7, mySequence))
    {
        std::snprintf(dest, 9, "%c%7d", myLetter, mySequence);
        return;
    }
    dest[0] = myLetter;
    dest[8] = 0;
}

void
IGES_OutText::appendField(const char *text, int len)
{
    const int width = getDataWidth();
    int n = len < 0 ? int(std::strlen(text)) : len;
    if (myColumn + n > width && myColumn > 0)
        flushLine();
    // A field wider than the data columns goes on over as many lines as
    // it needs.
    while (n > 0)
    {
        const int take = n < width - myColumn ? n : width - myColumn;
        std::memcpy(myLine + myColumn, text, size_t(take));
        myColumn += take;
        myLine[myColumn] = 0;
        text += take;
        n -= take;
        if (n > 0)
            flushLine();
    }
}

int
IGES_OutText::flushLine(bool force)
{
    const int width = getDataWidth();
    if (myColumn == 0 && !force)
        return width;
    std::memset(myLine + myColumn, ' ', size_t(width - myColumn));
    formatSequence(myLine + width);
    myLine[80] = 0;
    const int r = writeLine(myLine);
    ++mySequence;
    myColumn = 0;
    myLine[0] = 0;
    return r;
}

void
IGES_OutText::writeInt(int value, bool last)
{
    char buf[32];
    const int n = std::snprintf(buf, sizeof(buf), "%d%c", value, last ? ';' : ',');
    appendField(buf, n);
}

void
IGES_OutText::writeReal(fpreal32 value, bool last)
{
    // "%.7f" of a huge float is up to 48 characters; appendField splits it
    // when it is wider than a line.
    char buf[400];
    const int n = formatReal7(buf, sizeof(buf), value, last ? ';' : ',');
    appendField(buf, n);
}

void
IGES_OutText::writeString(const char *text, bool last)
{
    const char d = last ? ';' : ',';
    if (!text || !*text)
    {
        const char b[2] = {d, 0};
        appendField(b, 1);
        return;
    }
    std::string s = std::to_string(std::strlen(text));
    s += 'H';
    s += text;
    s += d;
    appendField(s.c_str(), int(s.size()));
}

void
IGES_OutText::writeInt8(int value)
{
    char buf[32];
    const int n = std::snprintf(buf, sizeof(buf), "%8d", value);
    appendField(buf, n);
}

void
IGES_OutText::writeBlank8()
{
    appendField("        ", 8);
}

void
IGES_OutText::writeStatus(int a, int b, int c, int d)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof(buf), "%02d%02d%02d%02d", a, b, c, d);
    appendField(buf, n);
}

void
IGES_OutText::writeCounts(int s, int g, int d, int p)
{
    char buf[80];
    const int n = std::snprintf(buf, sizeof(buf), "%c%7d%c%7d%c%7d%c%7d", 'S', s, 'G', g, 'D', d,
                                'P', p);
    appendField(buf, n);
}

void
IGES_OutText::writeText(const char *text)
{
    appendField(text);
}
