#ifndef FS_WRITER_H
#define FS_WRITER_H

// Writes a local file, created or truncated when the writer is made: the
// stream is a binary output stream on it, or null when the file cannot be
// opened for writing.

#include <iosfwd>

class FS_Writer
{
public:
    explicit FS_Writer(const char *path);
    ~FS_Writer();

    FS_Writer(const FS_Writer &) = delete;
    FS_Writer &operator=(const FS_Writer &) = delete;

    // Null when the file could not be opened or after close.
    std::ostream *getStream() const { return myStream; }
    // Flushes and closes; true when every write reached the file (false
    // also when there was no stream).
    bool close();

private:
    std::ostream *myStream;
};

#endif
