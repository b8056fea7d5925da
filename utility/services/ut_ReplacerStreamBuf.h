#ifndef UT_REPLACERSTREAMBUF_H
#define UT_REPLACERSTREAMBUF_H

// Internal: the output buffer of UT_FileReplacer's stream.  Collects bytes
// and hands them to the replacer's checked write; after the first failed
// write it takes nothing more (the stream goes bad).

#include <streambuf>
#include <vector>

class UT_FileReplacer;

class ut_ReplacerStreamBuf : public std::streambuf
{
public:
    explicit ut_ReplacerStreamBuf(UT_FileReplacer &out);
    ~ut_ReplacerStreamBuf() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;
    int sync() override;

private:
    bool drain();

    UT_FileReplacer &myOut;
    std::vector<char> myBuffer;
    bool myFailed;
};

#endif
