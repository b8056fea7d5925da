/*
 * Reads source lines from a file opened by path, a FILE handed in or a UT_IStream, with a limit on
 * line length. Each open first drops the previous source, so at most one is set. A line over the
 * limit records an error, after which getLine returns false.
 */
#include "ZCC_SourceStream.h"

#include <UT_EnvControl.h>
#include <UT_IStream.h>
#include <UT_WorkBuffer.h>

#include <cstring>
#include <sys/stat.h>

ZCC_SourceStream::ZCC_SourceStream(bool regularOnly, size_t maxLine)
    : myFile(nullptr), myStream(nullptr), myOwnsFile(false), myRegularOnly(regularOnly),
      myMaxLine(maxLine)
{
}

ZCC_SourceStream::~ZCC_SourceStream()
{
    close();
}

size_t
ZCC_SourceStream::lineBound()
{
    return (size_t)UT_EnvControl::getInt(ENV_CORVANE_ZCC_MAX_TOKEN) * 16;
}

void
ZCC_SourceStream::close()
{
    // Only a file opened here by path is closed; a handed-in FILE or stream stays with its caller.
    if (myFile && myOwnsFile)
        fclose(myFile);
    myFile = nullptr;
    myStream = nullptr;
    myOwnsFile = false;
}

bool
ZCC_SourceStream::open(const char *path)
{
    close();
    struct stat st;
    // The type is checked before fopen, since opening a pipe could block.
    if (!path || (myRegularOnly && (stat(path, &st) != 0 || !S_ISREG(st.st_mode))))
        return false;
    myFile = fopen(path, "rb");
    myOwnsFile = myFile != nullptr;
    return isOpen();
}

bool
ZCC_SourceStream::open(FILE *fp)
{
    close();
    // In regular-only mode myFile stays null, so the caller gets false.
    if (!myRegularOnly)
        myFile = fp;
    return isOpen();
}

bool
ZCC_SourceStream::open(UT_IStream *is)
{
    close();
    if (!myRegularOnly)
        myStream = is;
    return isOpen();
}

bool
ZCC_SourceStream::getLine(UT_WorkBuffer &buf)
{
    if (!myError.empty())
        return false;
    if (myStream)
    {
        if (!myStream->getLine(buf, '\n'))
            return false;
        if ((size_t)buf.length() <= myMaxLine)
            return true;
    }
    else
    {
        if (!myFile || feof(myFile) || ferror(myFile))
            return false;
        // a line up to its line end, no further than the bound; a NUL byte
        // ends its text
        std::string line;
        int c = EOF;
        // Reads at most one character past the bound. With a bound of 4, "abcd" and its line end
        // pass, while "abcde" stops at size 5 and is refused.
        while (line.size() <= myMaxLine && (c = getc_unlocked(myFile)) != EOF && c != '\n')
            line += (char)c;
        // An empty line ends with c at '\n' and is still delivered, as is a last line without a
        // line end.
        if (line.empty() && c == EOF)
            return false;
        if (line.size() <= myMaxLine)
        {
            line.resize(strnlen(line.c_str(), line.size()));
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            buf.strcpy(line.data(), (int)line.size());
            return true;
        }
    }
    myError = "a line is longer than " + std::to_string(myMaxLine) + " bytes";
    return false;
}

const char *
ZCC_SourceStream::getReadError() const
{
    return myError.empty() ? nullptr : myError.c_str();
}
