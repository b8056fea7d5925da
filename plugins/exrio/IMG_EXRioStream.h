#ifndef IMG_EXRIOSTREAM_H
#define IMG_EXRIOSTREAM_H

// An input stream of the EXR library over an open file, read with pread so
// that several streams (one per library file object) read the same file
// from their own positions.  Like the library's own file stream, a read
// that fails or comes up short fails every later read and seek until
// clear().  The library's stream interface reports failures by throwing:
// read() does, inside library calls only, where the plug-in catches them.

#include "SYS_Types.h"

#include <OpenEXR/ImfIO.h>

class IMG_EXRioStream : public Imf::IStream
{
public:
    ~IMG_EXRioStream() override;

    // A stream of the named file, or null when it cannot be opened.
    static IMG_EXRioStream *open(const char *filename);
    // Another stream of the same open file, at its start, or null.
    IMG_EXRioStream *duplicate() const;

    bool read(char c[], int n) override;
    uint64_t tellg() override;
    void seekg(uint64_t pos) override;
    void clear() override;

private:
    IMG_EXRioStream(const char *filename, int fd);

    int myFd;
    uint64 myPos;
    bool myFailed;
};

#endif
