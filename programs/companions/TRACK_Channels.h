#ifndef TRACK_CHANNELS_H
#define TRACK_CHANNELS_H

// The tracker's channel values and the parser of its packets.
//
// A packet is a header line and record lines separated by newlines.  The
// header's words 3, 5 and 7 are the numbers A, B and the record length L.
// A record belongs to a (unit, sensor) pair: the unit digit at position 1,
// the sensor number from position 3; its values go to six consecutive
// channels of the pair.  Text records are lines of length L - 1 holding
// words whose second to last but one are the values; binary records are
// L-byte blocks after the header line, taken while 5 + k * L < A - B, with
// float32 values (host order) from byte 5 on.  Everything outside the
// packet, the record, the pair table or the channel array is left alone.

#include "SYS_Types.h"

class TRACK_Channels
{
public:
    enum
    {
        NUM_VALUES = 192,
        MAX_PACKET = 1472,
        NUM_PAIRS = 19,
        MAX_LINES = 19,
        MAX_HEADER_WORDS = 9,
        MAX_RECORD_WORDS = 19
    };

    explicit TRACK_Channels(bool binary = false);

    // 1 followed by zeros.
    void reset();
    // Updates the values of the pairs the packet carries; packets longer
    // than MAX_PACKET bytes are read up to that length.  Returns the number
    // of records taken.
    int parse(const char *data, int length);

    const float *values() const { return myValues; }
    float value(int i) const { return myValues[i]; }
    bool isBinary() const { return myBinary; }

    // The first channel of the pair unit * 2 + sensor, or -1 outside the table.
    static int pairOffset(int unit, int sensor);

private:
    int parseText(char *const *lines, int nlines, int length);
    int parseBinary(const unsigned char *data, int length, int start, int a, int b, int l);

    float myValues[NUM_VALUES];
    bool myBinary;
};

#endif
