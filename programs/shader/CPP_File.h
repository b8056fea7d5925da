#ifndef CPP_FILE_H
#define CPP_FILE_H

// One entry of the preprocessor's file stack: a stream with its name and
// directory, the logical line count, continuation-line joining and the
// file's own conditional stack.

#include "UT_IntArray.h"
#include "UT_String.h"

#include <cstdio>

class CPP_Stream;
class UT_IStream;
class UT_WorkBuffer;

class CPP_File
{
public:
    // Made with one reference, for the manager.
    CPP_File();
    ~CPP_File();

    CPP_File(const CPP_File &) = delete;
    CPP_File &operator=(const CPP_File &) = delete;

    // Attach the new stream (this file owns it) and open the source; false
    // when the stream does not report itself open.
    bool open(const char *name, CPP_Stream *stream);
    bool open(FILE *fp, const char *label, CPP_Stream *stream);
    bool open(UT_IStream *is, const char *label, CPP_Stream *stream);
    void close();

    void reference() { myReferences++; }
    // Destroys the file when the count drops below 1.
    void release();

    // The next logical line, ending with "\n" (except an unterminated last
    // line); false at the end of the source.
    bool getLine(UT_WorkBuffer &buf);

    const char *getName() const { return myName.nonNullBuffer(); }
    const char *getDirectory() const { return myDirectory.buffer(); }
    int getLineNumber() const { return myLine; }
    void setLineNumber(int line) { myLine = line; }
    // For #line: a new name keeps the directory.
    void setName(const char *name) { myName.harden(name); }

    bool isScrambled() const { return myScrambled != 0; }
    CPP_Stream *getStream() const { return myStream; }

    // The conditional stack: 0 nothing taken yet (skipping), 1 active,
    // 2 and above skipping for good.
    bool isActive() const
        { return !myConditions.entries() || myConditions.last() == 1; }
    bool hasConditions() const { return myConditions.entries() > 0; }
    int topCondition() const
        { return myConditions.entries() ? myConditions.last() : 1; }
    void pushCondition(int value);
    void elseCondition();
    void elifCondition(bool value);
    void popCondition();

private:
    bool attach(const char *name, CPP_Stream *stream);
    void setDirectory();

    CPP_Stream *myStream;
    UT_String myDirectory;
    int myLine;
    UT_IntArray myConditions;
    UT_String myName;
    int myPendingBlanks;
    int myScrambled;
    int myReferences;
};

#endif
