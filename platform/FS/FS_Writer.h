#ifndef FS_WRITER_H
#define FS_WRITER_H

// Writes a local file: the stream is a binary output stream, or null when
// the file cannot be written.  By default the file is replaced safely: the
// stream writes a new file beside it that close() puts in its place only
// when every byte was written (UT_FileReplacer); until then, and after a
// failure, the old file stays as it was.  With replace false the file is
// created or emptied at once and written in place (for new scratch files).

#include <iosfwd>
#include <string>

class UT_FileReplacer;

class FS_Writer
{
public:
    explicit FS_Writer(const char *path, bool replace = true);
    // Closes as close() does.
    ~FS_Writer();

    FS_Writer(const FS_Writer &) = delete;
    FS_Writer &operator=(const FS_Writer &) = delete;

    // Null when the file could not be opened or after close.
    std::ostream *getStream() const { return myStream; }
    // Flushes and closes; true when every write reached the file (false
    // also when there was no stream).
    bool close();
    // Closes without putting anything in place: a replaced file stays as
    // it was, a file written in place stays as far as it got.
    void abandon();
    // What went wrong first: "<file>: <reason>".
    std::string getError() const;
    // Its errno value (0 when nothing failed).
    int getErrno() const;

private:
    UT_FileReplacer *myOut;
    std::ostream *myStream;
};

#endif
