#ifndef FS_READER_H
#define FS_READER_H

// Reads a local file: the stream is a binary input stream on the file, or
// null when the path names no readable regular file.

class UT_IStream;

class FS_Reader
{
public:
    explicit FS_Reader(const char *path);
    ~FS_Reader();

    FS_Reader(const FS_Reader &) = delete;
    FS_Reader &operator=(const FS_Reader &) = delete;

    // Null when the file could not be opened or after close.
    UT_IStream *getStream() const { return myStream; }
    void close();

private:
    UT_IStream *myStream;
};

#endif
