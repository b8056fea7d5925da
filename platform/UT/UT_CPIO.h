#ifndef UT_CPIO_H
#define UT_CPIO_H

// Archive entries: named bodies that follow one another in a stream and
// may hold entries themselves.  One object keeps a stack of the entries it
// opened: close ends the innermost one.
//
// Entry layout, numbers big-endian:
//   4 bytes  magic 0x8E 'E' 'N' 'T'
//   u32      name length (at most 65535; 0xFFFFFFFF: no name), then the
//            name bytes (no NUL)
//   u64      body length in bytes (at most 2^62)
//   body
//
// Writing: open writes the header with the length left open and close
// fills it in by seeking back.  On a stream that cannot seek, the body is
// gathered in memory (the stream's buffer is swapped for the time of the
// entry) and written at close.  The stream must outlive the open entries.
//
// Reading: open reads the next header, leaving the stream at the start of
// the body; close moves the stream to the end of the body, whatever was
// read, and fails when the body is not all there.  Bodies must fit in the
// enclosing entry opened by the same object.  The stream must tell its
// position (tellg).  A failed open or close leaves the input stream failed.

#include "SYS_Types.h"

#include <iosfwd>
#include <vector>

class UT_IStream;
class UT_String;

class UT_CPIO
{
public:
    // Readers are made for every packet: making and dropping one is cheap.
    UT_CPIO() = default;
    // Entries still open for writing are dropped: a stream whose buffer
    // was swapped gets its own buffer back.
    virtual ~UT_CPIO()
    {
        if (myNumOutput)
            dropOutput();
    }

    UT_CPIO(const UT_CPIO &) = delete;
    UT_CPIO &operator=(const UT_CPIO &) = delete;

    // Starts an entry (name may be null); flags is unused, pass 0.
    // 0 on success, -1 on failure.
    int open(std::ostream &os, const char *name, int flags);
    // Ends the innermost entry opened for writing; 0 on success.
    int close(std::ostream &os);
    // Writes the whole header of an entry whose body is known to be length
    // bytes, which the caller writes next: nothing is left to close.  The
    // bytes are those of open, the body and close.  0 on success.
    static int writeSizedHeader(std::ostream &os, const char *name, uint64 length);

    // Reads the next entry's header: name gets the entry's name (null
    // for none).  0 on success, -1 on failure.
    virtual int open(UT_IStream &is, UT_String &name);
    // The same, without a copy of the name: it points into this object
    // (null for none) until the next open.
    int openView(UT_IStream &is, const char *&name);
    // Moves to the end of the innermost entry opened for reading; 0 on
    // success, -1 when the body is cut short (the stream is failed).
    int close(UT_IStream &is);

    // The next entry, read whole in place when it lies in the stream's
    // window, has a name and a body of exactly bodyLength bytes: its name
    // (length bytes, no NUL after them) and its body stay valid until the
    // next read.  For any other entry false, and nothing is read: open and
    // close take it.  What open and close would give for such an entry.
    static bool viewSizedEntry(UT_IStream &is, uint64 bodyLength, const char *&name,
                               uint32 &length, const char *&body);
    // The same for a named entry of any body length that lies whole in the
    // window (bodyLength gets it); false, nothing read, otherwise.  unwind
    // gives its bytes back while nothing else was read.
    static bool viewEntry(UT_IStream &is, const char *&name, uint32 &length, const char *&body,
                          uint64 &bodyLength);
    static void unwind(UT_IStream &is, uint32 length, uint64 bodyLength);
    // The same for an entry at data (size bytes there): the bytes it takes,
    // or 0 for any other entry.
    static size_t sizedEntryAt(const char *data, size_t size, uint64 bodyLength,
                               const char *&name, uint32 &length, const char *&body);

    // Body length of the innermost entry open for reading, or -1.
    int64 getBodyLength() const;
    int getNumOpenOutput() const { return myNumOutput; }
    int getNumOpenInput() const { return myNumInput; }

private:
    struct OutEntry
    {
        std::ostream *myStream;
        int64 myLengthPos;         // where the length field is (seeking)
        int64 myBodyStart;
        std::streambuf *mySaved;   // the stream's own buffer while gathering
        std::stringbuf *myGather;  // the gathered body, or null
        char *myName;              // for the header written at close (gathering)
        uint32 myNameLength;       // 0xFFFFFFFF: no name
    };
    struct InEntry
    {
        int64 myBodyStart;
        int64 myBodyEnd;
    };

    // The innermost entry open for writing, or null.
    OutEntry *outputTop();
    void dropOutput();
    void pushOutput(const OutEntry &e);
    void popOutput();

    // Most objects open one entry at a time: the outermost is kept here,
    // the ones inside it in myOutput.  Set when pushed, so not cleared at
    // construction (objects are made for every entry).
    OutEntry myOutFirst;
    int myNumOutput = 0;
    std::vector<OutEntry> myOutput;
    // Entries open for reading: the first few here, deeper ones in myInput.
    static const int theInFirst = 4;
    InEntry myInFirst[theInFirst];
    int myNumInput = 0;
    std::vector<InEntry> myInput;
    // The name of the last entry opened for reading.
    char myNameSmall[64];
    std::vector<char> myNameLarge;

    const InEntry *inputTop() const
    {
        if (!myNumInput)
            return nullptr;
        return myNumInput <= theInFirst ? &myInFirst[myNumInput - 1] : &myInput.back();
    }
};

#endif
