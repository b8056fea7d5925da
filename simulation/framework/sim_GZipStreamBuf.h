#ifndef SIM_GZIPSTREAMBUF_H
#define SIM_GZIPSTREAMBUF_H

// Internal: an output buffer that compresses what it is given into one
// gzip member on another stream (level 6, no name, time 0, unknown
// system).  Writes to that stream stop at the first one that fails and
// failed() says so; the compressed bytes do not depend on how the input
// was split.  finish() ends the member; a buffer destroyed unfinished
// writes nothing more.  flush() only hands on what was written: the data
// stays in the compressor until finish().

#include <zlib.h>

#include <ostream>
#include <streambuf>
#include <vector>

class sim_GZipStreamBuf : public std::streambuf
{
public:
    explicit sim_GZipStreamBuf(std::ostream &os);
    ~sim_GZipStreamBuf() override;

    sim_GZipStreamBuf(const sim_GZipStreamBuf &) = delete;
    sim_GZipStreamBuf &operator=(const sim_GZipStreamBuf &) = delete;

    // Compresses the rest and writes the trailer; true when every byte
    // reached the stream.
    bool finish();
    bool failed() const { return myFailed; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;
    int sync() override;

private:
    // Runs the compressor over n bytes at s (with flush Z_NO_FLUSH or
    // Z_FINISH), writing out every full output block.
    bool deflateBytes(const char *s, size_t n, int flush);
    // Compresses the bytes gathered in the input block.
    bool drainInput();

    std::ostream *myStream;
    z_stream myZ;
    gz_header myHeader;
    std::vector<char> myIn;
    std::vector<char> myOut;
    bool myInit;
    bool myFinished;
    bool myFailed;
};

#endif
