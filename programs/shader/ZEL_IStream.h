#ifndef ZEL_ISTREAM_H
#define ZEL_ISTREAM_H

// A preprocessor source stream over text whose "#pragma crypt" ...
// "#pragma endcrypt" sections are stored as scrambled blocks; it reads such
// text back line by line and writes it (writeLine) in the same form.
// A handed FILE or UT_IStream is owned and closed here (standard input and
// the shared standard-input stream excepted).

#include "CPP_Stream.h"
#include "UT_String.h"

#include <iosfwd>

class zel_CryptStream;

class ZEL_IStream : public CPP_Stream
{
public:
    // keepPragmas: reading delivers the lines that open and close a section
    // (otherwise they read as empty lines).
    explicit ZEL_IStream(int keepPragmas);
    ~ZEL_IStream() override;

    bool open(const char *path) override;
    bool open(FILE *fp) override;
    bool open(UT_IStream *is) override;
    bool getLine(UT_WorkBuffer &buf) override;
    bool isOpen() const override { return myFile || myStream; }
    bool isScrambled() const override { return myMetSection != 0; }
    const char *getReadError() const override;

    // Closes, then writes to os (not owned).
    void setOutput(std::ostream *os);
    // One line, newline included; false when the write failed.
    bool writeLine(const char *line);
    void close();

private:
    zel_CryptStream *mySection;
    std::ostream *myOutput;
    FILE *myFile;
    UT_IStream *myStream;
    int myDepth;
    int myKeepPragmas;
    int myMetSection;
    UT_String myError;
};

#endif
