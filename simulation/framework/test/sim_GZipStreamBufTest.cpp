#include "sim_GZipStreamBuf.h"

#include "SYS_Types.h"

#include <gtest/gtest.h>

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// Compressible bytes spanning several input blocks.
std::string
sample(size_t n)
{
    std::string s(n, '\0');
    uint32 x = 12345;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1103515245u + 12345u;
        s[i] = (i % 97) < 60 ? (char)("SIM_Options\x8e" "ENT"[i % 15]) : (char)(x >> 24);
    }
    return s;
}

// The input written in pieces of the given sizes (cycled), a flush after
// each piece when asked.
std::string
compress(const std::string &in, const std::vector<size_t> &pieces, bool flush)
{
    std::ostringstream os;
    sim_GZipStreamBuf buf(os);
    std::ostream out(&buf);
    size_t at = 0;
    for (size_t k = 0; at < in.size(); ++k)
    {
        const size_t n = std::min(pieces[k % pieces.size()], in.size() - at);
        if (n == 1)
            out.put(in[at]);
        else
            out.write(in.data() + at, (std::streamsize)n);
        if (flush)
            out.flush();
        at += n;
    }
    EXPECT_TRUE(buf.finish());
    EXPECT_FALSE(buf.failed());
    return os.str();
}

// What the state and data files were written with before: boost's gzip
// compressor at its defaults.
std::string
boostGzip(const std::string &in)
{
    std::ostringstream os;
    {
        namespace io = boost::iostreams;
        io::filtering_ostream out;
        out.push(io::gzip_compressor(io::gzip_params(), 4096));
        out.push(os);
        out.write(in.data(), (std::streamsize)in.size());
    }
    return os.str();
}

std::string
inflateAll(const std::string &gz)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string out;
    std::vector<char> block(1 << 16);
    z.next_in = (Bytef *)gz.data();
    z.avail_in = (uInt)gz.size();
    int status;
    do
    {
        z.next_out = (Bytef *)block.data();
        z.avail_out = (uInt)block.size();
        status = inflate(&z, Z_NO_FLUSH);
        out.append(block.data(), block.size() - z.avail_out);
    } while (status == Z_OK);
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u);
    inflateEnd(&z);
    return out;
}

} // namespace

TEST(sim_GZipStreamBufTest, BytesMatchTheEarlierWriterWhateverThePieces)
{
    struct Case
    {
        const char *name;
        size_t size;
        std::vector<size_t> pieces;
        bool flush;
    };
    const Case cases[] = {
        {"empty", 0, {1}, false},
        {"one write", 300000, {300000}, false},
        {"bytes one by one", 70000, {1}, false},
        {"odd pieces, flushed", 300000, {7, 4, 1, 65536, 200000, 3}, true},
        {"pieces of a block", 200000, {65536}, true},
    };
    for (const Case &c : cases)
    {
        const std::string in = sample(c.size);
        const std::string gz = compress(in, c.pieces, c.flush);
        EXPECT_EQ(gz, boostGzip(in)) << c.name;
        EXPECT_EQ(inflateAll(gz), in) << c.name;
        // Header: deflate, no flags, time 0, no extra flags, system unknown.
        ASSERT_GE(gz.size(), 18u) << c.name;
        EXPECT_EQ(gz.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10)) << c.name;
    }
}

TEST(sim_GZipStreamBufTest, RefusedWriteFailsAndStops)
{
    std::ostringstream os;
    os.setstate(std::ios_base::badbit);
    sim_GZipStreamBuf buf(os);
    std::ostream out(&buf);
    const std::string in = sample(300000);
    out.write(in.data(), (std::streamsize)in.size());
    EXPECT_FALSE(buf.finish());
    EXPECT_TRUE(buf.failed());
    EXPECT_FALSE(out.good());
    EXPECT_FALSE(buf.finish());
}
