/*
 * Hands out lines one at a time from a buffered file or a block of memory, with lines that were
 * pushed back coming first. Opening either source closes the previous one, drops its pushed lines
 * and restarts the line count. getLine counts up and pushBack counts down, so the number stays
 * right when a line is read again.
 */
#include "IGES_LineSource.h"

#include <cstring>

IGES_LineSource::~IGES_LineSource()
{
    close();
}

bool
IGES_LineSource::open(const char *path)
{
    close();
    myFile = std::fopen(path, "rb");
    if (!myFile)
        return false;
    myBuf.resize(1 << 20);
    myPos = myEnd = 0;
    myEof = false;
    return true;
}

void
IGES_LineSource::openText(const char *data, size_t len)
{
    // The text is not copied, so it must outlive the reading.
    close();
    myText = data;
    myTextLen = len;
    myTextPos = 0;
}

void
IGES_LineSource::close()
{
    if (myFile)
        std::fclose(myFile);
    myFile = nullptr;
    myText = nullptr;
    myTextLen = myTextPos = 0;
    myPushed.clear();
    myLineNumber = 0;
}

// Lines are split at the newline only, so files with CRLF ends still have a carriage return to
// remove.
static void
stripEnd(std::string &line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
}

bool
IGES_LineSource::atEnd()
{
    std::string line;
    if (!getLine(line))
        return true;
    // Giving the line back also undoes the count made by getLine.
    pushBack(line);
    return false;
}

bool
IGES_LineSource::getLine(std::string &line)
{
    if (!readLine(line))
        return false;
    ++myLineNumber;
    return true;
}

bool
IGES_LineSource::readLine(std::string &line)
{
    if (!myPushed.empty())
    {
        line.swap(myPushed.back());
        myPushed.pop_back();
        return true;
    }
    line.clear();
    if (myText)
    {
        if (myTextPos >= myTextLen)
            return false;
        const char *s = myText + myTextPos;
        const void *nl = std::memchr(s, '\n', myTextLen - myTextPos);
        const size_t n = nl ? size_t(static_cast<const char *>(nl) - s) : myTextLen - myTextPos;
        line.assign(s, n);
        myTextPos += n + (nl ? 1 : 0);
        stripEnd(line);
        return true;
    }
    if (!myFile)
        return false;
    // Tells a last line without a newline, which is still returned, from the real end of the file.
    bool any = false;
    for (;;)
    {
        if (myPos >= myEnd)
        {
            if (myEof)
                break;
            myEnd = std::fread(myBuf.data(), 1, myBuf.size(), myFile);
            myPos = 0;
            // A short read means end of file or an error; what did arrive is still used, but no
            // further read is tried.
            if (myEnd < myBuf.size())
                myEof = true;
            if (myEnd == 0)
                break;
        }
        any = true;
        const char *s = myBuf.data() + myPos;
        const void *nl = std::memchr(s, '\n', myEnd - myPos);
        if (nl)
        {
            const size_t n = size_t(static_cast<const char *>(nl) - s);
            line.append(s, n);
            myPos += n + 1;
            stripEnd(line);
            return true;
        }
        // No newline in the rest of the buffer: keep this piece and go on with the next block.
        line.append(s, myEnd - myPos);
        myPos = myEnd;
    }
    stripEnd(line);
    return any;
}
