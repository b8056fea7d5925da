/*
 * Tests the channel readers and writers in memory, without touching files. Input strings are
 * wrapped in a stream by readWith, which copies the resulting table into vectors and frees the
 * original, so the tests compare plain values. Output goes through capture, which returns the
 * written bytes as a string. Binary input is assembled byte by byte in a chosen order, independent
 * of the machine's own.
 */
#include "ChanFile.h"

#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

typedef std::vector<std::vector<float>> Table;

// Holds the outcome of one read; rows stays empty on failure, and err is errno as it stood right
// after the call.
struct Read
{
    bool ok = false;
    bool keyed = false;
    int err = 0;
    Table rows;
};

// Copies cols floats from each row, so for a keyed table the key shows up as the last element.
Table
toTable(float **t, int cols, int rows)
{
    Table out;
    for (int r = 0; r < rows; ++r)
        out.emplace_back(t[r], t[r] + cols);
    return out;
}

// Reads data as a stream of the given type with
// read(stream, cols, rows, result), which returns the table or null.
template <typename Reader>
Read
readWith(const std::string &data, UT_ISTREAM_READTYPE type, const Reader &read)
{
    UT_IStream is(data.data(), (int64)data.size(), type);
    Read res;
    int cols = -1, rows = -1;
    // Cleared first, and read back before the table is copied and freed, because those steps may
    // change errno themselves.
    errno = 0;
    float **t = read(is, cols, rows, res);
    res.err = errno;
    if (t)
    {
        res.ok = true;
        res.rows = toTable(t, cols, rows);
        ChanFreeTable(t, rows);
    }
    return res;
}

Read
readAscii(const std::string &text)
{
    return readWith(text, UT_ISTREAM_ASCII, [](UT_IStream &is, int &cols, int &rows, Read &res) {
        return ChanReadAscii(is, cols, rows, res.keyed);
    });
}

Read
readBin(const std::string &bytes)
{
    return readWith(bytes, UT_ISTREAM_BINARY, [](UT_IStream &is, int &cols, int &rows, Read &) {
        return ChanReadBin(is, cols, rows);
    });
}

// Writes through a memory stream.
template <typename F>
std::string
capture(F write, int &result)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = ::open_memstream(&buf, &len);
    result = write(fp);
    // A memory stream sets buf and len only on a flush or close, so the string must be built after
    // this. The buffer then belongs to the caller and is freed below.
    std::fclose(fp);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

std::string
writeTable(const Table &t, bool binary, int &result)
{
    std::vector<float *> rows;
    // The writers take pointers to non-const floats but only read through them, so casting const
    // away changes nothing in the table.
    for (const auto &r : t)
        rows.push_back(const_cast<float *>(r.data()));
    // The width comes from the first row, so every row must have at least that many values.
    int cols = t.empty() ? 0 : (int)t[0].size();
    return capture([&](FILE *fp) {
        return binary ? ChanWriteBin(fp, rows.data(), cols, (int)t.size())
                      : ChanWriteAscii(fp, rows.data(), cols, (int)t.size());
    }, result);
}

// A binary header in the given byte order.
std::string
binHeader(int16_t cols, int16_t rows, bool big_endian)
{
    std::string h(64, '\0');
    // Stores the low n bytes of v at offset at. For v = 2 and n = 2 the shifts are 8 then 0 in
    // big-endian order, giving 00 02, and 0 then 8 in little-endian order, giving 02 00.
    auto put = [&](int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
        {
            int shift = big_endian ? 8 * (n - 1 - i) : 8 * i;
            h[at + i] = (char)((v >> shift) & 0xff);
        }
    };
    put(0, 0x6e616863u, 4);
    // The cast keeps the 16-bit pattern of a negative count, so -2 is stored as 0xfffe instead of
    // being widened with its sign.
    put(8, (uint16_t)cols, 2);
    put(10, (uint16_t)rows, 2);
    return h;
}

} // namespace

TEST(ChanFile, AsciiCommentsBlankLinesAndShortRows)
{
    Read r = readAscii("# header comment\n"
                       "\n"
                       "1 2.5 -3   # trailing comment\n"
                       "   \t\n"
                       "#1 2 3\n"
                       "4e2 5 6 7 8\n"   // extra words are ignored
                       "9\r\n"           // short row: missing values are 0
                       "1e39 -1e39 3.40282356e38\n" // out of range, and just inside
                       "10 11 12");      // no final newline
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.keyed);
    // 1e39 is beyond the float range and becomes infinity. 3.40282356e38 is above FLT_MAX but less
    // than half a unit above it, so it rounds down to FLT_MAX.
    Table want = {{1, 2.5f, -3}, {400, 5, 6}, {9, 0, 0}, {HUGE_VALF, -HUGE_VALF, FLT_MAX}, {10, 11, 12}};
    EXPECT_EQ(r.rows, want);
}

TEST(ChanFile, KeyedTableStoresKeyAfterValues)
{
    // The bare "|" line after the rule must be skipped, or it would set the width. "1 | 0.5 1.5"
    // then fixes two values plus the key.
    Read r = readAscii("      |  tx   ty\n"
                       "  # a comment inside the heading\n"
                       "------+---------\n"
                       "      |\n"
                       "   1  |  0.5  1.5\n"
                       "   10 |  2    3   \n");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.keyed);
    Table want = {{0.5f, 1.5f, 1}, {2, 3, 10}};
    EXPECT_EQ(r.rows, want);
}

TEST(ChanFile, AsciiErrors)
{
    std::string many_words;
    // 5000 words exceed the splitter's limit of 4096 on the line that has to define the column
    // count.
    for (int i = 0; i < 5000; ++i)
        many_words += "1 ";
    struct Case
    {
        const char *what;
        std::string text;
        int err;
    } cases[] = {
        {"empty", "", EIO},
        {"only comments", "# one\n# two\n\n", EIO},
        {"keyed heading without its rule", "| a b\n| c d\n", EIO},
        {"keyed rule but no data", "| a b\n----\n|\n", EIO},
        {"first line with too many words", many_words, ENOMEM},
    };
    for (const auto &c : cases)
    {
        Read r = readAscii(c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST(ChanFile, LongLinesAreReadWhole)
{
    // Far longer than any fixed line buffer: still one row of three values.
    std::string line = "1" + std::string(100000, ' ') + "2" + std::string(50000, '\t') + "3\n";
    Read r = readAscii(line + "4 5 6\n");
    ASSERT_TRUE(r.ok);
    Table want = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(r.rows, want);

    // A later row with more words than the splitter holds keeps its leading values.
    std::string wide;
    for (int i = 0; i < 6000; ++i)
        wide += std::to_string(i + 7) + " ";
    r = readAscii("1 2 3\n" + wide + "\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.rows.size(), 2u);
    // Word i is i + 7, so the row's first three words are 7, 8 and 9; the other 5997 are dropped.
    EXPECT_EQ(r.rows[1], (std::vector<float>{7, 8, 9}));
}

TEST(ChanFile, BinaryReadsBothByteOrders)
{
    // One of the two orders is foreign to any machine with plain byte order, so both the direct
    // and the swapping path run wherever the test is built.
    for (bool big : {false, true})
    {
        std::string bytes = binHeader(2, 2, big);
        for (float v : {1.0f, -2.5f, 1e-30f, 65504.0f})
        {
            uint32_t u;
            std::memcpy(&u, &v, 4);
            for (int i = 0; i < 4; ++i)
                bytes += (char)((u >> (big ? 8 * (3 - i) : 8 * i)) & 0xff);
        }
        Read r = readBin(bytes);
        ASSERT_TRUE(r.ok) << big;
        Table want = {{1, -2.5f}, {1e-30f, 65504}};
        EXPECT_EQ(r.rows, want) << big;
    }
}

TEST(ChanFile, BinaryErrorsAndCountChecks)
{
    // Sixteen zero bytes, exactly the data of a 2 x 2 table.
    std::string good_values(2 * 2 * 4, '\0');
    struct Case
    {
        const char *what;
        std::string bytes;
        bool ok;
        int err;
        size_t rows;
    } cases[] = {
        {"short header", binHeader(2, 2, false).substr(0, 40), false, EIO, 0},
        {"bad magic", std::string("CHAN") + binHeader(2, 2, false).substr(4) + good_values, false, EIO, 0},
        {"negative rows", binHeader(2, -2, false) + good_values, false, EIO, 0},
        {"negative columns", binHeader(-1, 2, true) + good_values, false, EIO, 0},
        // Promises 32767 x 32767 values: fails once the bytes run out.
        {"rows beyond the data", binHeader(32767, 32767, false) + good_values, false, EIO, 0},
        {"one value short", binHeader(2, 2, false) + good_values.substr(1), false, EIO, 0},
        {"no rows", binHeader(5, 0, false), true, 0, 0},
        {"rows of no columns", binHeader(0, 3, false), true, 0, 3},
    };
    for (const auto &c : cases)
    {
        Read r = readBin(c.bytes);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (!c.ok)
            EXPECT_EQ(r.err, c.err) << c.what;
        else
            EXPECT_EQ(r.rows.size(), c.rows) << c.what;
    }
}

TEST(ChanFile, RoundTripsAreExact)
{
    // Picks values that lose bits easily: both zeros, the largest and smallest normal floats, a
    // denormal, and the neighbour of 1. 16777217 has no float of its own and is already 16777216
    // here.
    Table t = {{0.0f, -0.0f, 1.0f / 3.0f, FLT_MAX},
               {FLT_MIN, 1e-45f, -123456.789f, 0.1f},
               {std::nextafter(1.0f, 2.0f), 3.0e38f, -1e-7f, 16777217.0f}};
    int result = -1;
    std::string text = writeTable(t, false, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text.substr(0, 9), "\t0\t-0\t0.3");
    Read a = readAscii(text);
    ASSERT_TRUE(a.ok);
    // Compares bits, as the table comparison below uses == and would accept 0 for -0.
    EXPECT_EQ(std::memcmp(a.rows[2].data(), t[2].data(), 16), 0);
    EXPECT_EQ(a.rows, t);

    std::string bytes = writeTable(t, true, result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(bytes.size(), 64u + 12 * 4);
    // The writer uses the machine's own byte order, so this text appears only where the low byte
    // comes first.
    EXPECT_EQ(bytes.substr(0, 4), "chan");
    Read b = readBin(bytes);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.rows, t);
    // Going through the binary form and then to text must give the same characters as writing the
    // text directly, which also catches a lost sign on -0.
    EXPECT_EQ(writeTable(b.rows, false, result), text);
}

TEST(ChanFile, BinaryWriterRefusesCountsItCannotHold)
{
    // One more than the limit, so the same row serves the refused width and the largest accepted
    // one.
    std::vector<float> row(32768, 1.0f);
    float *rows[1] = {row.data()};
    int result = 0;
    std::string out = capture([&](FILE *fp) { return ChanWriteBin(fp, rows, 32768, 1); }, result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EINVAL);
    // The counts are checked before any output, so not even a header is written.
    EXPECT_TRUE(out.empty());
    out = capture([&](FILE *fp) { return ChanWriteBin(fp, rows, 32767, 1); }, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out.size(), 64u + 32767 * 4);

    // All 32768 entries point at the same row, which is enough to exceed the row limit while the
    // column count is fine.
    std::vector<float *> many(32768, row.data());
    out = capture([&](FILE *fp) { return ChanWriteBin(fp, many.data(), 1, 32768); }, result);
    EXPECT_EQ(result, -1);
}
