#ifndef OSTIK_LINEREADER_H
#define OSTIK_LINEREADER_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Command lines from a stream's descriptor (read as it comes, nothing
// buffered by the stream), each at most a given length: a longer line is
// passed over without being kept, and reported as such.  A read error ends
// the input.
class OSTIK_LineReader
{
public:
    enum Result
    {
        LINE,     // a line, without its newline
        TOO_LONG, // a line past the limit, skipped to its end
        END       // no more input
    };

    OSTIK_LineReader(FILE *in, size_t maxLength);
    OSTIK_LineReader(const OSTIK_LineReader &) = delete;
    OSTIK_LineReader &operator=(const OSTIK_LineReader &) = delete;

    Result next(std::string &line);
    // The number of the line last returned (1 for the first).
    long getLineNumber() const { return myLineNumber; }
    size_t getMaxLength() const { return myMax; }

private:
    bool fill();

    FILE *myIn;
    size_t myMax;
    std::vector<char> myBuf;
    size_t myPos = 0, myEnd = 0;
    long myLineNumber = 0;
    bool myEof = false;
};

#endif
