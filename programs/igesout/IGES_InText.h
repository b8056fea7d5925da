#ifndef IGES_INTEXT_H
#define IGES_INTEXT_H

#include "SYS_Types.h"
#include "UT_String.h"

#include <string>
#include <vector>

class IGES_LineSource;

// A group of IGES records (80-column lines) and a read position over their
// data columns: integers, reals, Hollerith strings, fixed-width columns.
class IGES_InText
{
public:
    IGES_InText() = default;
    IGES_InText(char parm_delim, char record_delim)
        : myParmDelimiter(parm_delim), myRecordDelimiter(record_delim)
    {
    }

    bool readLine(IGES_LineSource &src, char &letter, int &sequence);
    int readSection(IGES_LineSource &src, char letter);
    int readLines(IGES_LineSource &src, int n);
    void pushBackLines(IGES_LineSource &src);
    void clear();
    int takeDEPointer();

    void setParmDelimiter(char c) { myParmDelimiter = c; }
    void setRecordDelimiter(char c) { myRecordDelimiter = c; }
    char getParmDelimiter() const { return myParmDelimiter; }
    char getRecordDelimiter() const { return myRecordDelimiter; }
    char getSectionLetter() const { return mySectionLetter; }
    int getFirstSequence() const { return myFirstSequence; }
    int getNumLines() const { return int(myLines.size()); }
    bool hasFailed() const { return myFailed; }
    bool recordEnded() const { return myRecordEnded; }
    int getLineIndex() const { return myLine; }
    // Marks the text as malformed (a count that the text cannot hold).
    void fail() { myFailed = true; }

    bool hasChar() const
    {
        return myLine >= 0 && myLine < int(myLines.size()) && myColumn >= 0 &&
               myColumn < myWidth;
    }
    char getChar() const { return myLines[size_t(myLine)][size_t(myColumn)]; }
    void advance();
    // An upper bound on the number of data characters left after the
    // position: no count of fields larger than it can be present.
    int64 remainingChars() const;
    // Fails the text and returns false when count fields cannot all be
    // present (negative, or more than the characters left).
    bool checkCount(int count);

    int scanField(std::string &buf, int width, char terminator = 0);
    int readInt(int &value, int def, int width = -1, bool skip = true);
    int readReal(fpreal32 &value, fpreal32 def, int width = -1, bool skip = true);
    int readString(UT_String &buf, const char *def = nullptr, int width = -1, bool skip = true);
    int readChar(char &c, char def, int width = -1, bool skip = true);
    int skipDelimiter();

private:
    bool isDelimiter(char c) const { return c == myParmDelimiter || c == myRecordDelimiter; }
    void skipBlanks();
    // Scans a number field: 1 when it holds text (in myScratch), 0 when
    // the value is the default, -1 when failed.
    int scanNumber(int width, bool skip);

    std::vector<std::string> myLines;
    char myParmDelimiter = ',';
    char myRecordDelimiter = ';';
    int myLine = -1;
    int myColumn = -1;
    char mySectionLetter = 0;
    int myFirstSequence = 0;
    int myWidth = 72; // data columns of every held line
    bool myFailed = false;
    bool myRecordEnded = false;
    std::string myScratch;
};

#endif
