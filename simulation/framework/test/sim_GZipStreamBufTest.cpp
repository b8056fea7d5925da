#include "sim_GZipStreamBuf.h"

#include "SimTestStreams.h"

#include "SYS_Types.h"
#include "UT_IGZStream.h"
#include "UT_IStream.h"
#include "UT_ThreadedAlgorithm.h"

#include <gtest/gtest.h>

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <libdeflate.h>
#include <zlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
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
compress(const std::string &in, const std::vector<size_t> &pieces, bool flush,
         sim_GZipStreamBuf::Packing packing = sim_GZipStreamBuf::ONE_MEMBER)
{
    std::ostringstream os;
    sim_GZipStreamBuf buf(os, packing);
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

// What packing in members gives: libdeflate's own gzip writer at level 6
// on each 1 MB of the input in turn (one empty member for no input).
std::string
libdeflateMembers(const std::string &in)
{
    const size_t block = 1 << 20;
    libdeflate_compressor *c = libdeflate_alloc_compressor(6);
    std::string out;
    std::vector<char> member(libdeflate_gzip_compress_bound(c, block));
    size_t at = 0;
    do
    {
        const size_t n = std::min(block, in.size() - at);
        const size_t got = libdeflate_gzip_compress(c, in.data() + at, n, member.data(), member.size());
        EXPECT_GT(got, 0u);
        out.append(member.data(), got);
        at += n;
    } while (at < in.size());
    libdeflate_free_compressor(c);
    return out;
}

// A sink that takes the first `limit` bytes and refuses the rest.
class LimitedBuf : public std::streambuf
{
public:
    explicit LimitedBuf(size_t limit) : myLimit(limit) {}
    size_t taken() const { return myTaken; }

protected:
    std::streamsize xsputn(const char *, std::streamsize n) override
    {
        if (myTaken + (size_t)n > myLimit)
            return 0;
        myTaken += (size_t)n;
        return n;
    }
    int_type overflow(int_type c) override
    {
        return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(c) : traits_type::eof();
    }

private:
    size_t myLimit;
    size_t myTaken = 0;
};

// Our gzip reader (the state loader's) to the end of the data.
std::string
readBack(const std::string &gz)
{
    UT_IStream mem(gz.data(), (int64)gz.size(), UT_ISTREAM_BINARY);
    UT_IGZStream unzip(mem);
    std::string out;
    char block[65536];
    int64 n;
    while ((n = unzip.bread(block, sizeof(block))) > 0)
        out.append(block, (size_t)n);
    EXPECT_FALSE(unzip.isError());
    return out;
}

// Compresses in after capping the address space so that no thread stack
// fits; 0 when the bytes are right and no thread ran.
int
compressWithoutThreads(const std::string &in, const std::string &expected)
{
    long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    if (pages <= 0)
        return 2;
    rlimit cap;
    cap.rlim_cur = cap.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (6 << 20);
    if (setrlimit(RLIMIT_AS, &cap) != 0)
        return 3;
    std::string out;
    out.reserve(expected.size() + 4096);
    std::ostringstream os(std::move(out));
    sim_GZipStreamBuf buf(os);
    std::ostream o(&buf);
    o.write(in.data(), (std::streamsize)in.size());
    const int threads = simtest::threadCount();
    if (!buf.finish())
        return 4;
    if (threads != 1)
        return 5;
    return os.str() == expected ? 0 : 6;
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
        // Many input blocks, handed on while later ones are filled.
        {"many blocks, odd pieces", 3000001, {1, 131071, 17, 262144, 5, 999, 131072}, false},
        {"many blocks, bytes and flushes", 1500000, {1, 3, 1, 1000}, true},
    };
    for (const Case &c : cases)
    {
        const std::string in = sample(c.size);
        const std::string gz = compress(in, c.pieces, c.flush);
        EXPECT_EQ(gz, boostGzip(in)) << c.name;
        EXPECT_EQ(gz, simtest::zlibOneShot(in)) << c.name;
        EXPECT_EQ(simtest::inflateMembers(gz), in) << c.name;
        // Header: deflate, no flags, time 0, no extra flags, system unknown.
        ASSERT_GE(gz.size(), 18u) << c.name;
        EXPECT_EQ(gz.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10)) << c.name;
    }
}

TEST(sim_GZipStreamBufTest, MembersOfAMegabyteWhateverThePieces)
{
    const size_t mb = 1 << 20;
    struct Case
    {
        const char *name;
        size_t size;
        std::vector<size_t> pieces;
        bool flush;
        int members;
    };
    const Case cases[] = {
        {"empty", 0, {1}, false, 1},
        {"one write", 300000, {300000}, false, 1},
        {"bytes one by one", 70000, {1}, false, 1},
        {"odd pieces, flushed", 300000, {7, 4, 1, 65536, 200000, 3}, true, 1},
        {"one block exactly", mb, {mb}, false, 1},
        {"a block and a byte", mb + 1, {65536}, true, 2},
        // More blocks than the worker's ring holds, handed on while later
        // ones are filled.
        {"many blocks, odd pieces", 6 * mb + 5, {1, 131071, 17, 262144, 5, 999, 3 * mb}, false, 7},
    };
    for (const Case &c : cases)
    {
        const std::string in = sample(c.size);
        const std::string gz = compress(in, c.pieces, c.flush, sim_GZipStreamBuf::MEMBERS);
        EXPECT_EQ(gz, libdeflateMembers(in)) << c.name;
        int members = 0;
        EXPECT_EQ(simtest::inflateMembers(gz, &members), in) << c.name;
        EXPECT_EQ(members, c.members) << c.name;
        EXPECT_EQ(readBack(gz), in) << c.name;
        ASSERT_GE(gz.size(), 18u) << c.name;
        EXPECT_EQ(gz.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10)) << c.name;
    }
}

const sim_GZipStreamBuf::Packing thePackings[] = {sim_GZipStreamBuf::ONE_MEMBER,
                                                   sim_GZipStreamBuf::MEMBERS};

// The finished data of either packing.
std::string
expectedOf(const std::string &in, sim_GZipStreamBuf::Packing packing)
{
    return packing == sim_GZipStreamBuf::MEMBERS ? libdeflateMembers(in) : simtest::zlibOneShot(in);
}

TEST(sim_GZipStreamBufTest, RefusedWriteFailsAndStops)
{
    for (sim_GZipStreamBuf::Packing packing : thePackings)
    {
        std::ostringstream os;
        os.setstate(std::ios_base::badbit);
        sim_GZipStreamBuf buf(os, packing);
        std::ostream out(&buf);
        const std::string in = sample(3000000);
        out.write(in.data(), (std::streamsize)in.size());
        EXPECT_FALSE(buf.finish()) << packing;
        EXPECT_TRUE(buf.failed()) << packing;
        // The write may have been taken before the worker met the refusal;
        // from finish() on every write fails.
        out.write(in.data(), 10);
        EXPECT_FALSE(out.good()) << packing;
        EXPECT_FALSE(buf.finish()) << packing;
    }
}

TEST(sim_GZipStreamBufTest, SinkFailingPartWayFailsFinish)
{
    // Random bytes barely compress, so the sink refuses while the input is
    // still coming, in whichever thread compresses it.
    std::string in(4000000, '\0');
    uint32 x = 99;
    for (char &ch : in)
    {
        x = x * 1103515245u + 12345u;
        ch = (char)(x >> 24);
    }
    for (sim_GZipStreamBuf::Packing packing : thePackings)
        for (size_t limit : {size_t(0), size_t(100000), size_t(2000000)})
        {
            LimitedBuf sink(limit);
            std::ostream os(&sink);
            sim_GZipStreamBuf buf(os, packing);
            std::ostream out(&buf);
            for (size_t at = 0; at < in.size(); at += 1000)
                out.write(in.data() + at, 1000);
            EXPECT_FALSE(buf.finish()) << packing << " " << limit;
            EXPECT_TRUE(buf.failed()) << packing << " " << limit;
            EXPECT_LE(sink.taken(), limit);
            out.write("x", 1);
            EXPECT_FALSE(out.good()) << packing << " " << limit;
        }
}

TEST(sim_GZipStreamBufTest, DestroyedUnfinishedWritesNothingMore)
{
    const std::string in = sample(3500000);
    for (sim_GZipStreamBuf::Packing packing : thePackings)
    {
        std::ostringstream os;
        {
            sim_GZipStreamBuf buf(os, packing);
            std::ostream out(&buf);
            out.write(in.data(), (std::streamsize)in.size());
        }
        // Whatever reached the stream is a prefix of the finished data.
        const std::string whole = expectedOf(in, packing);
        EXPECT_LT(os.str().size(), whole.size()) << packing;
        EXPECT_EQ(os.str(), whole.substr(0, os.str().size())) << packing;
    }
}

// With the job count pinned to one, the caller compresses: no thread, the
// same bytes.
TEST(sim_GZipStreamBufTest, OneJobCompressesOnTheCaller)
{
    const std::string in = sample(2500000);
    const int before = simtest::threadCount();
    UT_ThreadedAlgorithm::setMaxJobs(1);
    for (sim_GZipStreamBuf::Packing packing : thePackings)
    {
        std::ostringstream os;
        {
            sim_GZipStreamBuf buf(os, packing);
            std::ostream o(&buf);
            o.write(in.data(), (std::streamsize)in.size());
            EXPECT_EQ(simtest::threadCount(), before) << packing;
            EXPECT_TRUE(buf.finish()) << packing;
        }
        EXPECT_EQ(os.str(), expectedOf(in, packing)) << packing;
    }
    UT_ThreadedAlgorithm::setMaxJobs(0);
}

TEST(sim_GZipStreamBufTest, NoThreadToBeHadCompressesOnTheCaller)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string in = sample(1000000);
    const std::string expected = simtest::zlibOneShot(in);
    EXPECT_EXIT(::_exit(compressWithoutThreads(in, expected)), ::testing::ExitedWithCode(0), "");
}
