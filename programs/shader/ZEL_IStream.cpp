#include "ZEL_IStream.h"

#include "zel_CryptStream.h"

#include "UT_IStream.h"
#include "UT_WorkBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace
{
inline bool
opensSection(const char *line)
{
    return !::strncmp(line, "#pragma crypt", 13);
}

inline bool
closesSection(const char *line)
{
    return !::strncmp(line, "#pragma endcrypt", 16);
}
} // namespace

ZEL_IStream::ZEL_IStream(int keepPragmas)
    : mySection(nullptr), myOutput(nullptr), myFile(nullptr),
      myStream(nullptr), myDepth(0), myKeepPragmas(keepPragmas),
      myMetSection(0)
{
}

ZEL_IStream::~ZEL_IStream()
{
    close();
}

void
ZEL_IStream::close()
{
    if (myFile && myFile != stdin)
        ::fclose(myFile);
    myFile = nullptr;
    if (myStream && myStream != CPP_Stream::getStdinStream())
        delete myStream;
    myStream = nullptr;
    if (mySection)
    {
        // Done before the output's own flush, because the section may still hold text for it.
        if (myOutput)
            mySection->flush();
        delete mySection;
        mySection = nullptr;
    }
    if (myOutput)
        myOutput->flush();
    myOutput = nullptr;
    myDepth = 0;
    myError = (const char *)nullptr;
}

bool
ZEL_IStream::open(const char *path)
{
    if (CPP_Stream::isStdinName(path))
        return open(CPP_Stream::getStdinStream());
    close();
    myFile = path ? ::fopen(path, "rb") : nullptr;
    return myFile != nullptr;
}

bool
ZEL_IStream::open(FILE *fp)
{
    close();
    myFile = fp;
    return isOpen();
}

bool
ZEL_IStream::open(UT_IStream *is)
{
    close();
    myStream = is;
    return isOpen();
}

const char *
ZEL_IStream::getReadError() const
{
    if (myError.isstring())
        return myError.buffer();
    return mySection ? mySection->getError() : nullptr;
}

bool
ZEL_IStream::getLine(UT_WorkBuffer &buf)
{
    if (mySection && myOutput == nullptr)
    {
        if (!mySection->getLine(buf))
        {
            if (mySection->getError())
                myError.harden(mySection->getError());
            return false;
        }
        if (opensSection(buf.buffer()))
        {
            myDepth++;
            mySection->reset();
            buf.clear();
        }
        else if (closesSection(buf.buffer()))
        {
            // The count before the decrement decides: 2 means an inner section ended, 1 the
            // outermost, after which lines are plain again.
            if (myDepth-- == 1)
            {
                delete mySection;
                mySection = nullptr;
                if (!myKeepPragmas)
                    buf.clear();
            }
            else
            {
                mySection->reset();
                buf.clear();
            }
        }
        return true;
    }
    bool ok = false;
    if (myFile)
    {
        // Cleared so that an old errno is not reported; EIO stands in when the failure sets none.
        errno = 0;
        ok = buf.getline(myFile);
        if (!ok && std::ferror(myFile))
            myError.harden(std::strerror(errno ? errno : EIO));
    }
    else if (myStream)
        ok = myStream->getLine(buf, '\n');
    if (!ok)
        return false;
    if (opensSection(buf.buffer()))
    {
        myDepth = 1;
        delete mySection;
        mySection = new zel_CryptStream(myFile, myStream);
        myMetSection = 1;
        if (!myKeepPragmas)
            buf.clear();
    }
    return true;
}

void
ZEL_IStream::setOutput(std::ostream *os)
{
    close();
    myOutput = os;
}

bool
ZEL_IStream::writeLine(const char *line)
{
    if (!myOutput || !line)
        return false;
    int len = (int)::strlen(line);
    if (mySection && closesSection(line))
    {
        if (myDepth-- == 1)
        {
            // The closing line is stored inside the section, where getLine looks for it; the flush
            // runs even if this write failed.
            bool ok = mySection->write(line, len);
            ok = mySection->flush() && ok;
            delete mySection;
            mySection = nullptr;
            return ok;
        }
        return mySection->write("\n", 1);
    }
    if (!mySection)
    {
        // The opening line goes out plain, as a reader must recognise it before unscrambling
        // starts.
        myOutput->write(line, len);
        if (opensSection(line))
        {
            mySection = new zel_CryptStream(myOutput);
            myDepth = 1;
            myMetSection = 1;
        }
        return myOutput->good();
    }
    if (opensSection(line))
    {
        myDepth++;
        return mySection->write("\n", 1);
    }
    return mySection->write(line, len);
}
