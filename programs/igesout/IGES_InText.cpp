/*
 * Collects 80-column records from a line source and reads typed fields from their data columns
 * through one shared position. readSection and readLines gather lines and rewind to the first; the
 * field readers then move forward through scanField and advance, crossing line ends as they go. A
 * malformed field sets myFailed, after which the field readers return -1 until clear is called.
 * Text that merely runs out is no failure: the fields left over read as their defaults.
 */
#include "IGES_InText.h"

#include "IGES_LineSource.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Offset 72 of a line holds the section letter and offsets 73 to 79 the sequence number, so field
// reads must stop before it.
const int theDataWidth = 72;
const int theLineWidth = 80;
} // namespace

// Adds one line and leaves the position at its start, not at the start of the group; callers that
// gather several lines rewind afterwards. The letter and sequence of the first line held stand for
// the whole group.
bool
IGES_InText::readLine(IGES_LineSource &src, char &letter, int &sequence)
{
    std::string line;
    if (!src.getLine(line))
        return false;
    // Short lines read as if padded with blanks to the full record.
    if (line.size() < size_t(theLineWidth))
        line.resize(size_t(theLineWidth), ' ');
    letter = line[size_t(theDataWidth)];
    char seq[8];
    std::memcpy(seq, line.data() + theDataWidth + 1, 7);
    seq[7] = 0;
    sequence = int(std::strtol(seq, nullptr, 10));
    if (myLines.empty())
    {
        mySectionLetter = letter;
        myFirstSequence = sequence;
    }
    myLines.push_back(std::move(line));
    myLine = int(myLines.size()) - 1;
    myColumn = 0;
    return true;
}

int
IGES_InText::readSection(IGES_LineSource &src, char letter)
{
    int n = 0;
    char l;
    int seq;
    while (readLine(src, l, seq))
    {
        if (l != letter)
        {
            // The line that ended the section belongs to the next one, so it goes back to the
            // source. If it was the only line held, the letter and sequence that readLine took
            // from it must be reset too.
            src.pushBack(myLines.back());
            myLines.pop_back();
            if (myLines.empty())
            {
                mySectionLetter = 0;
                myFirstSequence = 0;
            }
            break;
        }
        ++n;
    }
    myLine = myLines.empty() ? -1 : 0;
    myColumn = myLines.empty() ? -1 : 0;
    return n;
}

// A positive n takes up to that many lines. A negative n takes lines up to the first with a record
// delimiter in its data columns, and zero takes none.
int
IGES_InText::readLines(IGES_LineSource &src, int n)
{
    int taken = 0;
    char l;
    int seq;
    if (n > 0)
    {
        while (taken < n && readLine(src, l, seq))
            ++taken;
    }
    else if (n < 0)
    {
        while (readLine(src, l, seq))
        {
            ++taken;
            // When the delimiter is absent, find gives npos, which is larger than the width, so
            // reading goes on.
            if (myLines.back().find(myRecordDelimiter, 0) < size_t(theDataWidth))
                break;
        }
    }
    myLine = myLines.empty() ? -1 : 0;
    myColumn = myLines.empty() ? -1 : 0;
    return taken;
}

void
IGES_InText::pushBackLines(IGES_LineSource &src)
{
    // The source hands pushed lines back last in, first out, so pushing from the end restores
    // their order.
    for (size_t i = myLines.size(); i-- > 0;)
        src.pushBack(myLines[i]);
    clear();
}

void
IGES_InText::clear()
{
    myLines.clear();
    myWidth = theDataWidth;
    myLine = -1;
    myColumn = -1;
    mySectionLetter = 0;
    myFirstSequence = 0;
    myFailed = false;
    myRecordEnded = false;
}

// Reads the number in columns 65-72, which must agree on all lines, or the result is -1. On
// success the data width shrinks to 64, so that field reads pass from column 64 straight to the
// next line; clear sets it back to 72.
int
IGES_InText::takeDEPointer()
{
    if (myLines.empty())
        return -1;
    int value = 0;
    for (size_t i = 0; i < myLines.size(); ++i)
    {
        char num[9];
        std::memcpy(num, myLines[i].data() + 64, 8);
        num[8] = 0;
        const int v = int(std::strtol(num, nullptr, 10));
        if (i == 0)
            value = v;
        else if (v != value)
            return -1;
    }
    myWidth = 64;
    return value;
}

void
IGES_InText::advance()
{
    if (myFailed || !hasChar())
        return;
    ++myColumn;
    if (myColumn >= myWidth)
    {
        if (myLine + 1 < int(myLines.size()))
        {
            ++myLine;
            myColumn = 0;
        }
        // else: rests just past the data of the last line
    }
}

int64
IGES_InText::remainingChars() const
{
    if (!hasChar())
        return 0;
    return int64(myLines.size() - size_t(myLine) - 1) * myWidth + (myWidth - myColumn);
}

bool
IGES_InText::checkCount(int count)
{
    if (myFailed)
        return false;
    // Past the end of the record every field reads as its default; a
    // count is still bounded by what a record of this size can hold.
    if (count < 0 || int64(count) > remainingChars() + 1)
    {
        myFailed = true;
        return false;
    }
    return true;
}

void
IGES_InText::skipBlanks()
{
    while (hasChar() && (getChar() == ' ' || getChar() == '\t'))
        advance();
}

// A negative width reads free format up to the terminator or a delimiter, which stays unread.
// Otherwise at most width characters are consumed, and leading blanks count toward them: width 8
// over five blanks and "123" yields "123".
int
IGES_InText::scanField(std::string &buf, int width, char terminator)
{
    buf.clear();
    if (myFailed)
        return -1;
    if (width < 0)
    {
        skipBlanks();
        while (hasChar())
        {
            const char c = getChar();
            if (terminator ? c == terminator : isDelimiter(c))
                break;
            buf.push_back(c);
            advance();
        }
        return int(buf.size());
    }
    int left = width;
    while (left > 0 && hasChar() && (getChar() == ' ' || getChar() == '\t'))
    {
        advance();
        --left;
    }
    while (left > 0 && hasChar())
    {
        buf.push_back(getChar());
        advance();
        --left;
    }
    return int(buf.size());
}

static bool
isBlankText(const std::string &s)
{
    for (char c : s)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

int
IGES_InText::scanNumber(int width, bool skip)
{
    if (myFailed)
        return -1;
    if (!hasChar())
        return 0;
    scanField(myScratch, width);
    const int r = isBlankText(myScratch) ? 0 : 1;
    // The result of the skip is not needed here: a bad character sets myFailed, which readInt and
    // readReal check before returning.
    if (width < 0 && skip)
        skipDelimiter();
    return r;
}

int
IGES_InText::readInt(int &value, int def, int width, bool skip)
{
    const int r = scanNumber(width, skip);
    if (r < 0)
        return -1;
    if (r == 0)
        value = def;
    else
    {
        const long v = std::strtol(myScratch.c_str(), nullptr, 10);
        // Clamped to a symmetric range, so -2147483648 becomes -2147483647.
        value = v > 2147483647L ? 2147483647 : (v < -2147483647L ? -2147483647 : int(v));
    }
    return myFailed ? -1 : 0;
}

int
IGES_InText::readReal(fpreal32 &value, fpreal32 def, int width, bool skip)
{
    const int r = scanNumber(width, skip);
    if (r < 0)
        return -1;
    if (r == 0)
        value = def;
    else
    {
        // strtod does not know the D exponent of double-precision numbers: "1.5D3" is turned into
        // "1.5E3" and gives 1500.
        const size_t d = myScratch.find('D');
        if (d != std::string::npos)
            myScratch[d] = 'E';
        value = fpreal32(std::strtod(myScratch.c_str(), nullptr));
    }
    return myFailed ? -1 : 0;
}

int
IGES_InText::readString(UT_String &buf, const char *def, int width, bool skip)
{
    if (myFailed)
        return -1;
    if (!hasChar())
    {
        buf.harden(def ? def : "");
        return 0;
    }
    if (width >= 0)
    {
        scanField(myScratch, width);
        buf.harden(myScratch.c_str());
        return myFailed ? -1 : 0;
    }
    skipBlanks();
    if (!hasChar() || isDelimiter(getChar()))
        buf.harden(def ? def : "");
    else
    {
        // Free-format strings carry their length: in "5Hab,cd," the count 5 is read up to the H,
        // then five characters are taken, so the comma inside is text and only the last one is a
        // delimiter.
        scanField(myScratch, -1, 'H');
        if (!hasChar() || getChar() != 'H')
        {
            myFailed = true;
            return -1;
        }
        const long n = std::strtol(myScratch.c_str(), nullptr, 10);
        // The count must fit in what is left of the text.
        if (n < 0 || n > remainingChars())
        {
            myFailed = true;
            return -1;
        }
        advance();
        scanField(myScratch, int(n));
        buf.harden(myScratch.empty() ? (def ? def : "") : myScratch.c_str());
    }
    if (skip)
        skipDelimiter();
    return myFailed ? -1 : 0;
}

int
IGES_InText::readChar(char &c, char def, int width, bool skip)
{
    if (myFailed)
        return -1;
    const int n = width < 0 ? 1 : width;
    char last = 0;
    bool any = false;
    for (int i = 0; i < n && hasChar(); ++i)
    {
        // A field wider than one character is consumed whole, but only its last character counts.
        last = getChar();
        any = true;
        advance();
    }
    c = (!any || last == ' ' || last == '\t' || isDelimiter(last)) ? def : last;
    if (width < 0 && skip)
        skipDelimiter();
    return myFailed ? -1 : 0;
}

// Running out of text returns -1 without setting myFailed, so a last field with no delimiter still
// reads. Any other character fails the text: "3Habcd," leaves the d where a delimiter must be.
int
IGES_InText::skipDelimiter()
{
    if (myFailed || !hasChar())
        return -1;
    skipBlanks();
    if (!hasChar())
        return -1;
    const char c = getChar();
    if (isDelimiter(c))
    {
        if (c == myRecordDelimiter)
            myRecordEnded = true;
        advance();
        return 0;
    }
    myFailed = true;
    return -1;
}
