#ifndef SIMTESTSTREAMS_H
#define SIMTESTSTREAMS_H

// Helpers shared by the gzip stream tests: one gzip member made by zlib in a
// single call, zlib inflating concatenated members, a stream read to its end
// in reads of cycled sizes, and the number of threads the process is running.

#include "SYS_Types.h"
#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace simtest
{

// Everything the stream gives, in reads of the sizes cycled (0 stands for
// getc), checking the position after each read.
inline std::string
readAll(UT_IStream &in, const std::vector<int64> &sizes)
{
    const int64 start = in.tellg();
    std::string out;
    std::vector<char> buf;
    for (size_t k = 0;; ++k)
    {
        const int64 want = sizes[k % sizes.size()];
        if (want == 0)
        {
            const int c = in.getc();
            if (c < 0)
                break;
            out.push_back((char)c);
        }
        else
        {
            buf.resize((size_t)want);
            const int64 n = in.bread(buf.data(), want);
            out.append(buf.data(), (size_t)(n > 0 ? n : 0));
            if (n < want)
                break;
        }
        EXPECT_EQ(in.tellg(), start + (int64)out.size());
    }
    return out;
}

// The whole input given to zlib in one call, level 6, OS byte 255 (unknown),
// as the stream writer does.
inline std::string
zlibOneShot(const std::string &in)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header h{};
    h.os = 255;
    EXPECT_EQ(deflateSetHeader(&z, &h), Z_OK);
    std::string out(deflateBound(&z, (uLong)in.size()) + 64, '\0');
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// zlib inflating every member in turn, each checked against its trailer;
// members counts them.
inline std::string
inflateMembers(const std::string &gz, int *members = nullptr)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string out;
    std::vector<char> block(1 << 16);
    z.next_in = (Bytef *)gz.data();
    z.avail_in = (uInt)gz.size();
    int status;
    int count = 0;
    do
    {
        do
        {
            z.next_out = (Bytef *)block.data();
            z.avail_out = (uInt)block.size();
            status = inflate(&z, Z_NO_FLUSH);
            out.append(block.data(), block.size() - z.avail_out);
        } while (status == Z_OK);
        EXPECT_EQ(status, Z_STREAM_END);
        ++count;
        if (status == Z_STREAM_END && z.avail_in > 0)
        {
            EXPECT_EQ(inflateReset(&z), Z_OK);
        }
    } while (status == Z_STREAM_END && z.avail_in > 0);
    EXPECT_EQ(z.avail_in, 0u);
    inflateEnd(&z);
    if (members)
        *members = count;
    return out;
}

inline int
threadCount()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/task"))
    {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

} // namespace simtest

#endif
