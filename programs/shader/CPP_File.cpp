/*
 * Turns a source stream into logical lines and keeps the conditional state of that source. Each
 * open goes through attach, which takes over the stream and works out the directory from the name,
 * before the stream itself is opened. getLine joins continued lines and owes one blank line per
 * join, which keeps the line count in step with the source. The condition stack is independent of
 * reading: the caller pushes, flips and pops it.
 */
#include "CPP_File.h"

#include "CPP_Stream.h"
#include "UT_WorkBuffer.h"

CPP_File::CPP_File()
    : myStream(nullptr), myLine(0), myPendingBlanks(0), myScrambled(0),
      myReferences(1)
{
}

CPP_File::~CPP_File()
{
    close();
}

void
CPP_File::close()
{
    delete myStream;
    myStream = nullptr;
}

void
CPP_File::release()
{
    if (--myReferences < 1)
        delete this;
}

void
CPP_File::setDirectory()
{
    myDirectory = (const char *)nullptr;
    const char *name = myName.buffer();
    const char *slash = name ? ::strrchr(name, '/') : nullptr;
    if (slash)
        myDirectory.harden(name, (int)(slash - name));
}

bool
CPP_File::attach(const char *name, CPP_Stream *stream)
{
    // While a stream is attached, a further attach deletes the new one, since ownership came with
    // the call, and the open fails.
    if (myStream)
    {
        delete stream;
        return false;
    }
    myStream = stream;
    myName.harden(name ? name : "");
    setDirectory();
    return myStream != nullptr;
}

bool
CPP_File::open(const char *name, CPP_Stream *stream)
{
    if (!attach(name, stream))
        return false;
    if (name && *name)
    {
        if (CPP_Stream::isStdinName(name))
            myStream->open(CPP_Stream::getStdinStream());
        else
            myStream->open(name);
    }
    return myStream->isOpen();
}

bool
CPP_File::open(FILE *fp, const char *label, CPP_Stream *stream)
{
    if (!attach(label, stream))
        return false;
    myStream->open(fp);
    return myStream->isOpen();
}

bool
CPP_File::open(UT_IStream *is, const char *label, CPP_Stream *stream)
{
    if (!attach(label, stream))
        return false;
    myStream->open(is);
    return myStream->isOpen();
}

bool
CPP_File::getLine(UT_WorkBuffer &buf)
{
    if (!myStream)
        return false;
    // For "a\" followed by "b", one call returns "ab" and the next a lone newline: two lines in,
    // two lines out.
    if (myPendingBlanks > 0)
    {
        buf.strcpy("\n");
        myLine++;
        myPendingBlanks--;
        return true;
    }
    buf.clear();
    UT_WorkBuffer phys;
    bool any = false;
    for (;;)
    {
        if (!myStream->getLine(phys))
        {
            if (!any)
                return false;
            break;
        }
        any = true;
        if (myStream->isScrambled())
            myScrambled = 1;
        int len = phys.length();
        if (len > 0 && phys(len - 1) == '\\')
        {
            phys.write(len - 1, '\0');
            len--;
            // A doubled backslash at the end keeps one backslash and ends the line instead of
            // continuing it.
            if (len > 0 && phys(len - 1) == '\\')
            {
                buf.append(phys.buffer(), len);
                buf.append('\n');
                break;
            }
            buf.append(phys.buffer(), len);
            myPendingBlanks++;
            continue;
        }
        buf.append(phys.buffer(), len);
        buf.append('\n');
        break;
    }
    myLine++;
    return true;
}

void
CPP_File::pushCondition(int value)
{
    // Inside a skipped block the value is forced to 2, so no #else or #elif of the nested block
    // can become active.
    if (myConditions.entries() && myConditions.last() != 1)
        value = 2;
    myConditions.append(value);
}

void
CPP_File::elseCondition()
{
    // 0 becomes 1 and 1 becomes 2; an entry already at 2 only climbs further from 1.
    if (myConditions.entries())
        myConditions.last()++;
}

void
CPP_File::elifCondition(bool value)
{
    if (!myConditions.entries())
        return;
    int &top = myConditions.last();
    if (value)
        top = top == 0 ? 1 : 2;
    else if (top != 0)
        top = 2;
}

void
CPP_File::popCondition()
{
    if (myConditions.entries())
        myConditions.removeAt(myConditions.entries() - 1);
}
