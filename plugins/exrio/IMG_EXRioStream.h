#ifndef IMG_EXRIOSTREAM_H
#define IMG_EXRIOSTREAM_H

// An input stream of the EXR library over an open file, read with pread so
// that several streams (one per library file object) read the same file
// from their own positions.  Small reads (the header, a chunk's position
// and size) come from a buffer; large ones go straight to the caller.  Like the library's own file stream, a read
// that fails or comes up short fails every later read and seek until
// clear().  The library's stream interface reports failures by throwing:
// read() does, inside library calls only, where the plug-in catches them.

#include "SYS_Types.h"

#include <OpenEXR/ImfIO.h>

#include <vector>

class IMG_EXRioStream : public Imf::IStream
{
public:
    ~IMG_EXRioStream() override;

    // A stream of the named file, or null when it cannot be opened.
    static IMG_EXRioStream *open(const char *filename);
    // Another stream of the same open file, at its start, or null.
    IMG_EXRioStream *duplicate() const;

    // Bytes at offset into c, as many as the file holds up to n; safe to
    // call from several threads at once.
    int64 readAt(char *c, int64 n, uint64 offset) const;
    // The file's size in bytes, -1 when unknown.
    int64 size() const;

    bool read(char c[], int n) override;
    uint64_t tellg() override;
    void seekg(uint64_t pos) override;
    void clear() override;

private:
    IMG_EXRioStream(const char *filename, int fd);

    int myFd;
    uint64 myPos;
    bool myFailed;
    std::vector<char> myBuffer; // the file's bytes from myBufferStart
    uint64 myBufferStart;
    int64 myBufferSize;
};

#endif
