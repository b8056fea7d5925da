#include "sim_ReadAheadStream.h"

#include "SimTestStreams.h"

#include "SYS_Types.h"
#include "UT_IGZStream.h"
#include "UT_ThreadedAlgorithm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Bytes over several read-ahead blocks, compressible but not trivially.
std::string
sample(size_t n)
{
    std::string s(n, '\0');
    uint32 x = 777;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        s[i] = (i % 61) < 40 ? (char)('a' + i % 23) : (char)(x >> 24);
    }
    return s;
}

class sim_ReadAheadStreamTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { UT_ThreadedAlgorithm::setMaxJobs(GetParam()); }
    void TearDown() override { UT_ThreadedAlgorithm::setMaxJobs(0); }
};

} // namespace

// The same bytes and end as the gzip stream under it, whatever the reads,
// with a worker and (one job) without.
TEST_P(sim_ReadAheadStreamTest, DeliversTheSourceBytesAndEnd)
{
    const std::string data = sample(1500000);
    const std::string packed = simtest::zlibOneShot(data);
    const std::vector<std::vector<int64>> patterns = {
        {4, 300, 0, 17}, {1 << 18}, {700000}, {3, 1 << 20, 0}, {(int64)data.size() + 10}};
    for (const std::vector<int64> &sizes : patterns)
    {
        UT_IStream file(packed.data(), (int64)packed.size(), UT_ISTREAM_BINARY);
        UT_IGZStream gz(file);
        sim_ReadAheadStream in(gz);
        EXPECT_FALSE(in.isEof());
        EXPECT_EQ(in.isThreaded(), GetParam() != 1);
        const std::string got = simtest::readAll(in, sizes);
        EXPECT_TRUE(got == data) << "pattern starting " << sizes[0];
        EXPECT_TRUE(in.isEof());
        EXPECT_FALSE(in.isError());
    }
}

// A stream shorter than the first block is read by the caller alone: no
// thread for a small state file.
TEST_P(sim_ReadAheadStreamTest, AShortStreamStartsNoWorker)
{
    const std::string data = sample(3000);
    const std::string packed = simtest::zlibOneShot(data);
    UT_IStream file(packed.data(), (int64)packed.size(), UT_ISTREAM_BINARY);
    UT_IGZStream gz(file);
    sim_ReadAheadStream in(gz);
    EXPECT_TRUE(simtest::readAll(in, {100, 1 << 20}) == data);
    EXPECT_TRUE(in.isEof());
    EXPECT_FALSE(in.isThreaded());
}

// The stream is at its end right after the last byte, not one read later:
// the state load asks before reading an optional last record.
TEST_P(sim_ReadAheadStreamTest, EndKnownAtTheLastByte)
{
    for (size_t n : {(size_t)0, (size_t)1, (size_t)(256 * 1024), (size_t)(512 * 1024 + 5)})
    {
        const std::string data = sample(n);
        const std::string packed = simtest::zlibOneShot(data);
        UT_IStream file(packed.data(), (int64)packed.size(), UT_ISTREAM_BINARY);
        UT_IGZStream gz(file);
        sim_ReadAheadStream in(gz);
        std::string got(n, '\0');
        if (n)
        {
            EXPECT_FALSE(in.isEof());
            EXPECT_EQ(in.bread(&got[0], (int64)n), (int64)n);
        }
        EXPECT_TRUE(in.isEof()) << n;
        EXPECT_EQ(in.peek(), -1);
        EXPECT_FALSE(in.isError());
        EXPECT_TRUE(got == data);
    }
}

// A damaged member gives what the gzip stream alone gives, then fails
// as it does; a wrong checksum fails after the last byte.
TEST_P(sim_ReadAheadStreamTest, SourceFailureArrivesWhereItHappened)
{
    const std::string data = sample(1200000);
    std::string packed = simtest::zlibOneShot(data);
    std::string badcrc = packed;
    badcrc[badcrc.size() - 8] ^= 0x55;
    std::string badbody = packed;
    badbody[packed.size() / 2] ^= 0x55;
    for (const std::string &bad : {badcrc, badbody})
    {
        UT_IStream plainfile(bad.data(), (int64)bad.size(), UT_ISTREAM_BINARY);
        UT_IGZStream plain(plainfile);
        const std::string expect = simtest::readAll(plain, {65536});
        EXPECT_TRUE(plain.isError());

        UT_IStream file(bad.data(), (int64)bad.size(), UT_ISTREAM_BINARY);
        UT_IGZStream gz(file);
        sim_ReadAheadStream in(gz);
        const std::string got = simtest::readAll(in, {1000, 0, 65536});
        EXPECT_TRUE(in.isError());
        EXPECT_TRUE(got == expect);
    }
    UT_IStream file(badcrc.data(), (int64)badcrc.size(), UT_ISTREAM_BINARY);
    UT_IGZStream gz(file);
    sim_ReadAheadStream in(gz);
    EXPECT_TRUE(simtest::readAll(in, {4096}) == data);
    EXPECT_TRUE(in.isError());
}

// Seeks go to the source: back to the start, into the middle, relative.
TEST_P(sim_ReadAheadStreamTest, SeeksReadFromTheNewPlace)
{
    const std::string data = sample(900000);
    const std::string packed = simtest::zlibOneShot(data);
    UT_IStream file(packed.data(), (int64)packed.size(), UT_ISTREAM_BINARY);
    UT_IGZStream gz(file);
    sim_ReadAheadStream in(gz);
    std::vector<char> buf(600000);
    ASSERT_EQ(in.bread(buf.data(), 600000), 600000);
    ASSERT_TRUE(in.seekg(100, 0));
    EXPECT_EQ(in.tellg(), 100);
    ASSERT_EQ(in.bread(buf.data(), 10), 10);
    EXPECT_EQ(std::string(buf.data(), 10), data.substr(100, 10));
    ASSERT_TRUE(in.seekg(500000, 1));
    EXPECT_EQ(in.tellg(), 500110);
    const std::string rest = simtest::readAll(in, {333333});
    EXPECT_TRUE(rest == data.substr(500110));
    EXPECT_TRUE(in.isEof());
    EXPECT_FALSE(in.isError());
}

INSTANTIATE_TEST_SUITE_P(Jobs, sim_ReadAheadStreamTest, ::testing::Values(1, 4));

// Pinned to one job, nothing runs beside the caller.
TEST(sim_ReadAheadStreamJobs, OneJobStartsNoThread)
{
    const std::string data = sample(800000);
    const std::string packed = simtest::zlibOneShot(data);
    const int before = simtest::threadCount();
    UT_ThreadedAlgorithm::setMaxJobs(1);
    {
        UT_IStream file(packed.data(), (int64)packed.size(), UT_ISTREAM_BINARY);
        UT_IGZStream gz(file);
        sim_ReadAheadStream in(gz);
        std::vector<char> buf(1000);
        EXPECT_EQ(in.bread(buf.data(), 1000), 1000);
        EXPECT_EQ(simtest::threadCount(), before);
    }
    UT_ThreadedAlgorithm::setMaxJobs(0);
}
