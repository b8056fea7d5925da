#ifndef IGES_OUTTEXT_H
#define IGES_OUTTEXT_H

#include "SYS_Types.h"

#include <cstdio>
#include <string>

// Writes 80-column IGES records of one section: data columns, the section
// letter and the sequence number.
class IGES_OutText
{
public:
    IGES_OutText(FILE *os, char letter, int first_sequence);
    virtual ~IGES_OutText() = default;

    virtual int writeLine(const char *text);
    virtual void formatSequence(char *dest) const;
    virtual int getDataWidth() const { return 72; }

    void writeInt(int value, bool last = false);
    void writeReal(fpreal32 value, bool last = false);
    void writeString(const char *text, bool last = false);
    void writeInt8(int value);
    void writeBlank8();
    void writeStatus(int a, int b, int c, int d);
    void writeCounts(int s, int g, int d, int p);
    void writeText(const char *text);

    void appendField(const char *text, int len = -1);
    int flushLine(bool force = false);

    int getSequence() const { return mySequence; }
    // False once a write to the stream failed.
    bool isGood() const { return myGood; }

protected:
    // value right-aligned in width columns at dest, as "%*d" writes it;
    // false (nothing written) when it is negative or too wide.
    static bool rightAlign(char *dest, int width, int value);

    FILE *myStream;
    char myLetter;
    int mySequence;
    char myLine[84];
    int myColumn;
    bool myGood = true;
};

#endif
