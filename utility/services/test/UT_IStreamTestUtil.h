/*
 * Sets up input for the stream tests and collects their output. Tests create a directory object,
 * write generated or compressed data into it, open streams on those paths and compare what they
 * drain. Generated data depends only on its arguments, so a failure can be repeated.
 */
#ifndef UT_ISTREAMTESTUTIL_H
#define UT_ISTREAMTESTUTIL_H

// Helpers of the input-stream tests: a per-test temporary directory, whole
// files, draining a stream, and zlib/gzip encoding in memory.

#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <zlib.h>

class UT_StreamTempDir
{
public:
    UT_StreamTempDir()
    {
        const char *tmp = ::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ut_istream_XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
        // copy.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()))
            myPath = buf.data();
    }
    ~UT_StreamTempDir()
    {
        // An empty path means that no directory was created and nothing must be removed.
        if (!myPath.empty())
        {
            std::string cmd = "rm -rf '" + myPath + "'";
            if (::system(cmd.c_str()) != 0)
                ADD_FAILURE() << "could not remove " << myPath;
        }
    }
    std::string file(const char *name) const { return myPath + "/" + name; }
    const std::string &path() const { return myPath; }

private:
    std::string myPath;
};

// Returns void because the fatal ASSERT macros require it; a failure leaves this function only,
// not the calling test.
inline void
utWriteFile(const std::string &path, const std::string &data)
{
    FILE *fp = ::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr) << path;
    ASSERT_EQ(::fwrite(data.data(), 1, data.size(), fp), data.size());
    // Buffered data may reach the disk only here, so the result matters.
    ASSERT_EQ(::fclose(fp), 0);
}

// A file that cannot be opened gives the same empty string as an empty file.
inline std::string
utReadFile(const std::string &path)
{
    std::string out;
    FILE *fp = ::fopen(path.c_str(), "rb");
    if (!fp)
        return out;
    char buf[65536];
    size_t n;
    while ((n = ::fread(buf, 1, sizeof(buf), fp)) > 0)
        out.append(buf, n);
    ::fclose(fp);
    return out;
}

// Every byte the stream still delivers through getc.
inline std::string
utDrain(UT_IStream &is)
{
    std::string out;
    // An int keeps the byte 0xFF apart from the negative end mark.
    for (int c; (c = is.getc()) >= 0;)
        out.push_back((char)c);
    return out;
}

// windowBits 15: zlib form; 31: gzip form (no name, no comment).
inline std::string
utDeflate(const std::string &data, int window_bits, int level = 6)
{
    z_stream z = {};
    if (deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // At least deflateBound bytes, which lets the single Z_FINISH call below complete.
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = (Bytef *)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    int status = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

// Text-like records: compressible, not trivial.
inline std::string
utRecords(size_t bytes, unsigned seed = 1)
{
    static const char *const words[] = {"alpha", "beta", "gamma", "delta", "point",
                                        "prim", "vertex", "velocity", "mass", "force"};
    std::string out;
    out.reserve(bytes + 64);
    // Unsigned arithmetic wraps, giving the same sequence for the same seed.
    unsigned x = seed * 2654435761u + 1;
    char line[96];
    for (int i = 0; out.size() < bytes; ++i)
    {
        x = x * 1664525u + 1013904223u;
        int n = ::snprintf(line, sizeof(line), "%d %s %u %.3f\n", i, words[(x >> 8) % 10],
                           x >> 12, (double)(x % 100000) / 7.0);
        out.append(line, (size_t)n);
    }
    // Cuts to the exact size, usually in the middle of a record.
    out.resize(bytes);
    return out;
}

#endif
