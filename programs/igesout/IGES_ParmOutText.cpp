/*
 * Lays out parameter lines as the base class does, but stores each finished line instead of
 * writing it to a stream.
 */
#include "IGES_ParmOutText.h"

IGES_ParmOutText::IGES_ParmOutText(int first_sequence, int de_number)
    : IGES_OutText(nullptr, 'P', first_sequence), myDENumber(de_number)
{
}

int
IGES_ParmOutText::writeLine(const char *text)
{
    myLines.emplace_back(text);
    return 0;
}

void
IGES_ParmOutText::formatSequence(char *dest) const
{
    // "%8d%c%7d" without the formatter where both fit: once a line.
    if (!rightAlign(dest, 8, myDENumber) || !rightAlign(dest + 9, 7, mySequence))
    {
        std::snprintf(dest, 17, "%8d%c%7d", myDENumber, 'P', mySequence);
        return;
    }
    // The tail fills the record: 64 + 8 + 1 + 7 = 80.
    dest[8] = 'P';
    dest[16] = 0;
}
