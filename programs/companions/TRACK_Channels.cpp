#include "TRACK_Channels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

const int theOffsets[TRACK_Channels::NUM_PAIRS] = {0,  0,  0,  0,  6,  12, 18, 24, 30, 36,
                                                   42, 48, 54, 60, 66, 72, 78, 84, 90};

int
digitValue(unsigned char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// Decimal digits of text[0 .. n), stopping at the first other byte; large
// numbers saturate (they fall outside the pair table anyway).
int
leadingNumber(const unsigned char *text, int n)
{
    int value = 0;
    for (int i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > 1000000)
            return 1000000;
    }
    return value;
}

// A decimal integer, clamped to the int range.
int
toInt(const char *word)
{
    long v = std::strtol(word, nullptr, 10);
    if (v > 0x7fffffffL)
        return 0x7fffffff;
    if (v < -0x7fffffffL)
        return -0x7fffffff;
    return (int)v;
}

float
toFloat(const char *word)
{
    // Beyond half a unit above the largest float the value rounds to
    // infinity; the conversion itself would be undefined there.
    const double overflow = 0x1.ffffffp+127;
    double d = std::strtod(word, nullptr);
    if (d >= overflow)
        return HUGE_VALF;
    if (d <= -overflow)
        return -HUGE_VALF;
    return (float)d;
}

// Splits text in place at the separator (runs count as one, leading ones
// skipped) into at most max words; returns the count.
int
split(char *text, char separator, char **words, int max)
{
    int n = 0;
    char *p = text;
    while (n < max)
    {
        while (*p == separator)
            ++p;
        if (!*p)
            break;
        words[n++] = p;
        while (*p && *p != separator)
            ++p;
        if (!*p)
            break;
        *p++ = '\0';
    }
    return n;
}

} // namespace

TRACK_Channels::TRACK_Channels(bool binary) : myBinary(binary)
{
    reset();
}

void
TRACK_Channels::reset()
{
    std::memset(myValues, 0, sizeof(myValues));
    myValues[0] = 1.0f;
}

int
TRACK_Channels::pairOffset(int unit, int sensor)
{
    if (unit < 0 || sensor < 0 || unit > NUM_PAIRS || sensor > NUM_PAIRS)
        return -1;
    int index = unit * 2 + sensor;
    return index < NUM_PAIRS ? theOffsets[index] : -1;
}

int
TRACK_Channels::parse(const char *data, int length)
{
    if (!data || length <= 0)
        return 0;
    if (length > MAX_PACKET)
        length = MAX_PACKET;

    // The text ends at the received length (or an earlier NUL).
    char text[MAX_PACKET + 1];
    std::memcpy(text, data, (size_t)length);
    text[length] = '\0';

    char *lines[MAX_LINES];
    int nlines = split(text, '\n', lines, MAX_LINES);
    if (nlines < 1)
        return 0;
    // The header line as the original bytes hold it: where the records
    // start in binary packets.
    const int header_start = (int)(lines[0] - text);
    const int header_length = (int)std::strlen(lines[0]);

    char header[MAX_PACKET + 1];
    std::memcpy(header, lines[0], (size_t)header_length + 1);
    char *words[MAX_HEADER_WORDS];
    int nwords = split(header, ' ', words, MAX_HEADER_WORDS);
    if (nwords < 8)
        return 0;
    const int a = toInt(words[3]);
    const int b = toInt(words[5]);
    const int l = toInt(words[7]);

    if (myBinary)
        return parseBinary((const unsigned char *)data, length,
                           header_start + header_length + 1, a, b, l);
    (void)a;
    (void)b;
    return parseText(lines + 1, nlines - 1, l);
}

int
TRACK_Channels::parseText(char *const *lines, int nlines, int l)
{
    int taken = 0;
    for (int i = 0; i < nlines; ++i)
    {
        if ((int)std::strlen(lines[i]) + 1 != l)
            continue;
        char *words[MAX_RECORD_WORDS];
        int n = split(lines[i], ' ', words, MAX_RECORD_WORDS);
        if (n < 1 || std::strlen(words[0]) < 4)
            continue;
        const unsigned char *first = (const unsigned char *)words[0];
        int offset = pairOffset(digitValue(first[1]), toInt(words[0] + 3));
        if (offset < 0)
            continue;
        // Words 1 .. n - 2; the last word is not a value.
        for (int w = 1; w <= n - 2 && offset + w - 1 < NUM_VALUES; ++w)
            myValues[offset + w - 1] = toFloat(words[w]);
        ++taken;
    }
    return taken;
}

int
TRACK_Channels::parseBinary(const unsigned char *data, int length, int start, int a,
                            int b, int l)
{
    if (l < 6 || (int64)a - b <= 5)
        return 0;
    const int64 limit = (int64)a - b;
    int taken = 0;
    for (int64 k = 0; 5 + k * l < limit; ++k)
    {
        const int64 at = start + k * l;
        if (at + l > length)
            break;
        const unsigned char *rec = data + at;
        int offset = pairOffset(digitValue(rec[1]), leadingNumber(rec + 3, l - 3));
        if (offset < 0)
            continue;
        int64 bytes = l - 5;
        int64 room = (int64)(NUM_VALUES - offset) * 4;
        if (bytes > room)
            bytes = room;
        std::memcpy((char *)myValues + offset * 4, rec + 5, (size_t)bytes);
        ++taken;
    }
    return taken;
}
