/*
 * Checks number arrays in big-endian form, length-prefixed strings, stream copies, DOS command
 * lines, temporary files, directory creation and waits on descriptors. Expected bytes come from
 * small helpers that build them separately from the functions being tested, and scratch files and
 * directories clean up after themselves. The temporary-name tests depend on a counter that
 * advances within the process, so they read its current value from a real name before predicting
 * the next one. The environment test needs a fresh process, and the descriptor tests share a
 * fixture that owns a pipe.
 */
#include "UT_OStream.h"

#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Gives two uppercase digits per byte with single spaces between, and an empty string for no
// bytes. Iterating as unsigned char matters: a signed 0xFE would be negative and c >> 4 would
// index before the table, whereas here it gives 15 and 14, "FE".
std::string
hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
    {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Starts from a fresh stream on each call, so the result is exactly what one UTwrite produced and
// an empty string means that nothing was written.
template <typename T>
std::string
written(const T *data, int64 count)
{
    std::ostringstream os;
    UTwrite(os, data, count);
    return os.str();
}

// The big-endian bytes of each element, built bit by bit.
template <typename T>
std::string
bigEndianOf(const std::vector<T> &values)
{
    std::string out;
    for (const T &v : values)
    {
        // The copy fills the low-order bytes of the word on a little-endian host, which this
        // helper relies on. A short 0x0102 gives bits 0x0102; the loop then emits byte 1 (01)
        // before byte 0 (02).
        uint64 bits = 0;
        std::memcpy(&bits, &v, sizeof(T));
        for (int i = (int)sizeof(T) - 1; i >= 0; --i)
            out += (char)((bits >> (8 * i)) & 0xff);
    }
    return out;
}

// Fills n elements with repeatable bit patterns that differ from byte to byte, so a wrong swap or
// a shifted element shows up in a comparison.
template <typename T>
std::vector<T>
pattern(int n)
{
    std::vector<T> v((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        // For i = 0 the word is 0x0102030405060708 and for i = 1 it is 0x020406080A0C0E11.
        // Narrower types take the first sizeof(T) bytes in memory, so on a little-endian host the
        // first short is 0x0708.
        uint64 bits = 0x0102030405060708ull * (uint64)(i + 1) + (uint64)i;
        std::memcpy(&v[(size_t)i], &bits, sizeof(T));
    }
    return v;
}

// A scratch file opened for reading and writing, removed at the end.
class ScratchFile
{
public:
    // tmpfile() opens in binary update mode and the system deletes the file when it is closed, so
    // the destructor has no name to remove.
    ScratchFile() : myFp(std::tmpfile()) {}
    ~ScratchFile()
    {
        if (myFp)
            std::fclose(myFp);
    }
    FILE *fp() const { return myFp; }
    void rewind() const { std::rewind(myFp); }
    // Leaves the position at the start, ready for the function under test to read. The rewind is
    // also what C requires between writing and reading on one FILE.
    void put(const std::string &bytes) const
    {
        std::fwrite(bytes.data(), 1, bytes.size(), myFp);
        rewind();
    }
    // Reads from the start whatever the current position was and leaves the position at the end,
    // so a caller that wants to read again must rewind first.
    std::string all() const
    {
        rewind();
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), myFp)) > 0)
            out.append(buf, n);
        return out;
    }

private:
    FILE *myFp;
};

// A fresh directory removed (with what the test put in it) at the end.
class ScratchDir
{
public:
    // mkdtemp() replaces the X characters in place, hence the writable array. On failure the path
    // stays empty, which tests must check before they build names from it, and the destructor then
    // removes nothing.
    ScratchDir()
    {
        char templ[] = "/tmp/ut_ostream_XXXXXX";
        const char *d = ::mkdtemp(templ);
        myPath = d ? d : "";
    }
    ~ScratchDir()
    {
        if (!myPath.empty())
            std::system(("rm -rf '" + myPath + "'").c_str());
    }
    const std::string &path() const { return myPath; }

private:
    std::string myPath;
};

// A missing path and a plain file both give false. stat() follows links, so a link to a directory
// counts as one.
bool
isDirectory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

double
secondsOf(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

// ---------------------------------------------------------------------------
// Number arrays
// ---------------------------------------------------------------------------

TEST(UT_OStreamTest, WriteIsBigEndianForEveryType)
{
    const int i1 = 1;
    const float f1 = 1.0f;
    const double d1 = 1.0;
    EXPECT_EQ(hexOf(written(&i1, 1)), "00 00 00 01");
    EXPECT_EQ(hexOf(written(&f1, 1)), "3F 80 00 00");
    // 1.0 has a biased exponent of 1023, 0x3FF, and a zero fraction, which gives 3F F0 followed by
    // zeros.
    EXPECT_EQ(hexOf(written(&d1, 1)), "3F F0 00 00 00 00 00 00");

    const char c[] = {'a', 'b'};
    const unsigned char uc[] = {0xfe, 0x01};
    const short s = 0x0102;
    const unsigned short us = 0xfeff;
    const unsigned int ui = 0xdeadbeefu;
    const long long ll = -2;
    const unsigned long long ull = 0x0102030405060708ull;
    const int64 i64 = 0x1122334455667788ll;
    const uint64 u64 = 0x8877665544332211ull;
    const double dm = -2.5;
    EXPECT_EQ(hexOf(written(c, 2)), "61 62");
    EXPECT_EQ(hexOf(written(uc, 2)), "FE 01");
    EXPECT_EQ(hexOf(written(&s, 1)), "01 02");
    EXPECT_EQ(hexOf(written(&us, 1)), "FE FF");
    EXPECT_EQ(hexOf(written(&ui, 1)), "DE AD BE EF");
    EXPECT_EQ(hexOf(written(&ll, 1)), "FF FF FF FF FF FF FF FE");
    EXPECT_EQ(hexOf(written(&ull, 1)), "01 02 03 04 05 06 07 08");
    EXPECT_EQ(hexOf(written(&i64, 1)), "11 22 33 44 55 66 77 88");
    EXPECT_EQ(hexOf(written(&u64, 1)), "88 77 66 55 44 33 22 11");
    // -2.5 is -1.25 times 2, so the exponent field is 1024 (0x400). With the sign bit the top
    // twelve bits are 0xC00, and the fraction .25 supplies the 4 in C0 04.
    EXPECT_EQ(hexOf(written(&dm, 1)), "C0 04 00 00 00 00 00 00");
}

TEST(UT_OStreamTest, WriteLeavesCallerArrayAndHandlesEmptyCounts)
{
    const std::vector<int> v = pattern<int>(5);
    // The copy detects a writer that swaps bytes in the caller's array and leaves them swapped.
    const std::vector<int> copy = v;
    EXPECT_EQ(written(v.data(), 5), bigEndianOf(v));
    EXPECT_EQ(v, copy);

    EXPECT_EQ(written(v.data(), 0), "");
    // A negative count acts like zero instead of turning into a huge unsigned size.
    EXPECT_EQ(written(v.data(), -3), "");
    ScratchFile f;
    EXPECT_EQ(UTfwrite(f.fp(), v.data(), 0), 0);
    // The sevens are markers: the file is empty, so the read must report 0 and leave them as they
    // are.
    int out[2] = {7, 7};
    EXPECT_EQ(UTfread(f.fp(), out, 2), 0);
    EXPECT_EQ(out[0], 7);
}

// Arrays longer than the scratch, with counts that do and do not fill the
// last piece, come out as one big-endian run and read back unchanged.
TEST(UT_OStreamTest, LongArraysRoundTripThroughFiles)
{
    for (int n : {100000, 8001, 16000, 32001})
    {
        SCOPED_TRACE(n);
        const std::vector<double> d = pattern<double>(n);
        const std::vector<short> s = pattern<short>(n);
        const std::vector<unsigned int> u = pattern<unsigned int>(n);
        EXPECT_EQ(written(d.data(), n), bigEndianOf(d));
        EXPECT_EQ(written(s.data(), n), bigEndianOf(s));

        ScratchFile f;
        EXPECT_EQ(UTfwrite(f.fp(), d.data(), n), n);
        EXPECT_EQ(UTfwrite(f.fp(), s.data(), n), n);
        EXPECT_EQ(UTfwrite(f.fp(), u.data(), n), n);
        // The three runs must follow one another without padding or headers, 8n + 2n + 4n bytes in
        // total. For n = 8001 that is 112014 bytes.
        EXPECT_EQ(f.all(), bigEndianOf(d) + bigEndianOf(s) + bigEndianOf(u));

        // Reading the whole file for the comparison above left the position at its end.
        f.rewind();
        std::vector<double> d2((size_t)n);
        std::vector<short> s2((size_t)n);
        std::vector<unsigned int> u2((size_t)n);
        EXPECT_EQ(UTfread(f.fp(), d2.data(), n), n);
        EXPECT_EQ(UTfread(f.fp(), s2.data(), n), n);
        EXPECT_EQ(UTfread(f.fp(), u2.data(), n), n);
        // Doubles are compared as bytes because some patterns are NaN, which is unequal even to
        // itself. At index 126 the top bytes are 7F FF with a nonzero fraction.
        EXPECT_EQ(std::memcmp(d.data(), d2.data(), d.size() * sizeof(double)), 0);
        EXPECT_EQ(s, s2);
        EXPECT_EQ(u, u2);
    }
}

TEST(UT_OStreamTest, ShortReadStoresOnlyWholeElements)
{
    ScratchFile f;
    // The explicit length is needed because the data starts with NULs. Ten bytes hold two whole
    // ints, 5 and -2, and two bytes left over that must not reach out[2].
    f.put(std::string("\x00\x00\x00\x05\xff\xff\xff\xfe\x12\x34", 10));
    int out[4] = {111, 222, 333, 444};
    EXPECT_EQ(UTfread(f.fp(), out, 4), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], -2);
    EXPECT_EQ(out[2], 333);
    EXPECT_EQ(out[3], 444);

    // A short read past the first piece of a long array.
    const std::vector<long long> v = pattern<long long>(9000);
    ScratchFile g;
    // Cuts the data to 68003 bytes, which is 8500 whole elements and three bytes of the next. The
    // count must be 8500 and element 8500 must keep its marker 42.
    g.put(bigEndianOf(v).substr(0, 8 * 8500 + 3));
    std::vector<long long> back(9000, 42);
    EXPECT_EQ(UTfread(g.fp(), back.data(), 9000), 8500);
    EXPECT_TRUE(std::equal(v.begin(), v.begin() + 8500, back.begin()));
    EXPECT_EQ(back[8500], 42);
    EXPECT_EQ(back[8999], 42);

    // The zeros double as the terminator: three bytes are read, the fourth is untouched, and the
    // array can be compared as a C string.
    char bytes[4] = {0, 0, 0, 0};
    ScratchFile h;
    h.put("xyz");
    EXPECT_EQ(UTfread(h.fp(), bytes, 4), 3);
    EXPECT_STREQ(bytes, "xyz");
}

// Each thread swaps through its own scratch: concurrent writers never see
// each other's values.
TEST(UT_OStreamTest, ConcurrentWritersDoNotShareScratch)
{
    const int threads = 4;
    // Sized before the threads start, so the vector does not move while they run. Each thread
    // writes only its own slot, which needs no lock.
    std::vector<std::string> failures((size_t)threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
    {
        // t is captured by value because the loop changes it while earlier threads are still
        // running.
        pool.emplace_back([t, &failures]() {
            // Multiplying by 0x01010101 repeats the thread number in all four bytes, so thread 2
            // must produce nothing but 02 and a byte from another thread stands out.
            std::vector<int> v((size_t)20000, t * 0x01010101);
            const std::string expect = bigEndianOf(v);
            for (int round = 0; round < 40; ++round)
                if (written(v.data(), (int64)v.size()) != expect)
                {
                    failures[(size_t)t] = "mixed output";
                    return;
                }
        });
    }
    // The slots may be read only after the joins, and the failures are then reported from the main
    // thread.
    for (std::thread &th : pool)
        th.join();
    for (const std::string &f : failures)
        EXPECT_EQ(f, "");
}

// ---------------------------------------------------------------------------
// Binary strings and stream copies
// ---------------------------------------------------------------------------

TEST(UT_OStreamTest, BinaryStringPrefixes)
{
    struct Case
    {
        int width;
        size_t length;
        const char *prefix;
    };
    // The prefix widens when the length does not fit. With 8 bits, 253 is the single byte FD, but
    // 254 becomes the marker FF and then 16 bits, 00 FE. From 65534 on, the 16-bit field is itself
    // FF FF and a 32-bit length follows, so the prefix grows to seven bytes.
    const Case cases[] = {
        {8, 0, "00"},
        {8, 253, "FD"},
        {8, 254, "FF 00 FE"},
        {8, 65533, "FF FF FD"},
        {8, 65534, "FF FF FF 00 00 FF FE"},
        {0, 5, "05"},              // up to 8 acts as 8
        {16, 0, "00 00"},
        {16, 300, "01 2C"},
        {16, 65533, "FF FD"},
        {16, 65534, "FF FF 00 00 FF FE"},
        {12, 300, "01 2C"},        // up to 16 acts as 16
        {32, 5, "00 00 00 05"},
        {32, 70000, "00 01 11 70"},
        {64, 5, "00 00 00 00 00 00 00 05"},
        {40, 5, "00 00 00 00 00 00 00 05"},   // above 32 acts as 64
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " / " << c.length);
        const std::string text(c.length, 'q');
        std::ostringstream os;
        // The cast lets the table pass widths such as 12 and 40, which must be rounded up to the
        // next supported size.
        UTsaveStringBinary(os, text.c_str(), (UT_STRING_BINARY_IO)c.width);
        const std::string out = os.str();
        // Each byte takes two digits and a space except the last, which has no space. "FF 00 FE"
        // is 8 characters, and (8 + 1) / 3 gives 3 bytes.
        const size_t prefixLen = (std::strlen(c.prefix) + 1) / 3;
        // An exact size also shows that no terminating NUL follows the text.
        ASSERT_EQ(out.size(), prefixLen + c.length);
        EXPECT_EQ(hexOf(out.substr(0, prefixLen)), c.prefix);
        EXPECT_EQ(out.substr(prefixLen), text);
    }

    std::ostringstream os;
    // A null string is saved just like an empty one, as a zero length with no text.
    UTsaveStringBinary(os, nullptr, UT_STRING_8BIT_IO);
    EXPECT_EQ(hexOf(os.str()), "00");
}

// The strings' own binary save uses the same form with the 16-bit prefix.
TEST(UT_OStreamTest, BinaryStringMatchesStringSave)
{
    // The lengths lie on both sides of the change at 65534, so both the short and the widened
    // prefix are compared.
    for (size_t len : {0u, 1u, 300u, 65533u, 65534u, 70000u})
    {
        SCOPED_TRACE(len);
        const std::string text(len, 'z');
        UT_String s(text.c_str());
        std::ostringstream a, b;
        ASSERT_TRUE(s.save(a, true));
        UTsaveStringBinary(b, text.c_str(), UT_STRING_16BIT_IO);
        EXPECT_EQ(a.str(), b.str());
    }
}

// What the writer produces, the input stream reads back with the same
// width, also one string after another.
TEST(UT_OStreamTest, BinaryStringsReadBack)
{
    const int widths[] = {8, 16, 32, 64};
    // These cluster around the two points where the prefix widens, 253/254 and 65533/65534, where
    // a reader and writer that disagree by one would part ways.
    const size_t lengths[] = {0, 1, 253, 254, 255, 65533, 65534, 65535, 70000};
    for (int w : widths)
    {
        std::ostringstream os;
        std::vector<std::string> texts;
        for (size_t len : lengths)
        {
            // Neighbouring lengths get different letters, for example 253 % 26 = 19 gives 't' and
            // 254 gives 'u', so text taken from the wrong string is noticed.
            texts.push_back(std::string(len, (char)('a' + len % 26)));
            UTsaveStringBinary(os, texts.back().c_str(), (UT_STRING_BINARY_IO)w);
        }
        const std::string bytes = os.str();
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        for (const std::string &text : texts)
        {
            SCOPED_TRACE(testing::Message() << w << " / " << text.size());
            UT_String s;
            ASSERT_TRUE(is.readBinaryString(s, (UT_ISTREAM_RLE_IO)w));
            EXPECT_EQ(std::string(s.nonNullBuffer()), text);
        }
        // Having reached the end right after the last string shows that the prefixes accounted for
        // every byte written.
        EXPECT_TRUE(is.isEof());
    }
}

TEST(UT_OStreamTest, CopyStreamToStream)
{
    // The step of 31 is odd, so any 256 consecutive bytes include every byte value. NULs and line
    // ends therefore have to pass through the copy unchanged.
    std::string data(200000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 31 + 7);

    struct Case
    {
        uint64 count;
        size_t expect;
    };
    // A count beyond the end of the source is not an error: asking for 500000 copies the 200000
    // bytes there are and still returns true.
    const Case cases[] = {{0, 0}, {10, 10}, {65536, 65536}, {150001, 150001},
                          {200000, 200000}, {500000, 200000}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.count);
        std::istringstream is(data);
        std::ostringstream os;
        EXPECT_TRUE(UTcopyStreamToStream(is, os, c.count));
        EXPECT_EQ(os.str(), data.substr(0, c.expect));
    }

    // A failing output gives false.
    std::istringstream is(data);
    // A stream built on a null buffer starts with badbit set, so writing to it fails without
    // needing a full disk or a closed file.
    std::ostream broken(nullptr);
    EXPECT_FALSE(UTcopyStreamToStream(is, broken, 100));
}

TEST(UT_OStreamTest, CopyFromInputStreamInBinaryMode)
{
    std::string data(150000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 17 + 3);

    struct Case
    {
        uint64 count;
        size_t expect;
    };
    const Case cases[] = {{0, 0}, {7, 7}, {65537, 65537}, {150000, 150000},
                          {400000, 150000}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.count);
        // Opened as ASCII on purpose: the data holds NULs and line ends, so the copy has to read
        // in binary mode whatever mode the caller chose.
        UT_IStream is(data.data(), (int64)data.size(), UT_ISTREAM_ASCII);
        std::ostringstream os;
        EXPECT_TRUE(UTcopyStreamToStream(is, os, c.count));
        EXPECT_EQ(os.str(), data.substr(0, c.expect));
        EXPECT_FALSE(is.isBinary());   // the read mode is restored
    }

    UT_IStream is(data.data(), (int64)data.size(), UT_ISTREAM_BINARY);
    std::ostream broken(nullptr);
    EXPECT_FALSE(UTcopyStreamToStream(is, broken, 100));
}

// ---------------------------------------------------------------------------
// Command lines
// ---------------------------------------------------------------------------

TEST(UT_OStreamTest, DOSCommandLineQuoting)
{
    struct Case
    {
        std::vector<const char *> args;
        const char *line;
    };
    // An argument is quoted when it is empty or contains a space or tab. Backslashes are doubled
    // only in front of a quote, and the quote gets one more: x\"y has one backslash and comes out
    // with three, while plain\path keeps its single one.
    const Case cases[] = {
        {{"prog", "a b", "", "x\\\"y"}, "prog \"a b\" \"\" x\\\\\\\"y"},
        {{"C:\\bin\\p.exe", "tab\there", "plain\\path"},
         "C:\\bin\\p.exe \"tab\there\" plain\\path"},
        {{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},
        // Backslashes before the closing quote are doubled so that the
        // quote still closes the argument.
        {{"p", "dir with space\\", "two\\\\ x\\\\"},
         "p \"dir with space\\\\\" \"two\\\\ x\\\\\\\\\""},
        {{"only"}, "only"},
        {{}, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.line);
        std::vector<const char *> argv = c.args;
        // The builder receives no count and finds the end of the list by this null pointer; the
        // empty case consists of nothing else.
        argv.push_back(nullptr);
        UT_WorkBuffer buf;
        // Text left in the buffer beforehand must be replaced, not extended.
        buf.append("old text");
        UTbuildDOSCommandLine(buf, argv.data());
        EXPECT_STREQ(buf.buffer(), c.line);
    }
}

TEST(UT_OStreamTest, DOSCommandLineIntoSizedBuffer)
{
    const char *argv[] = {"prog", "a b", nullptr};
    char big[64];
    // The result is the length without the terminator: four for prog, one space and five for the
    // quoted "a b" make 10.
    EXPECT_EQ(UTbuildDOSCommandLine(big, sizeof(big), argv), 10);
    EXPECT_STREQ(big, "prog \"a b\"");

    char small[6];
    // Filling with 'x' ensures that a terminator found later was put there by the function.
    std::memset(small, 'x', sizeof(small));
    // Six bytes hold "prog " and its NUL. The return value is still the full 10, so a caller can
    // detect the cut by comparing it with the buffer size.
    EXPECT_EQ(UTbuildDOSCommandLine(small, sizeof(small), argv), 10);
    EXPECT_STREQ(small, "prog ");

    // With no buffer the call just measures, which lets a caller size one first.
    EXPECT_EQ(UTbuildDOSCommandLine(nullptr, 0, argv), 10);
}

// ---------------------------------------------------------------------------
// Temporary files and directories
// ---------------------------------------------------------------------------

namespace
{

// Splits ".../cfs<pid>-<n>.tmp<rest>" into directory, pid, n and rest.
bool
splitTempName(const std::string &name, std::string &dir, int &pid, int &n,
              std::string &rest)
{
    // Searching from the right keeps a directory whose own name starts with cfs from being taken
    // for the file name.
    const size_t at = name.rfind("/cfs");
    if (at == std::string::npos)
        return false;
    dir = name.substr(0, at);
    char tail[256] = "";
    // The format stops at ".tm" because %s fails on an empty match. Letting it take the 'p' too
    // makes a name without an extension still yield three conversions. "/tmp/cfs12-3.tmp.pic"
    // gives pid 12, n 3 and tail "p.pic", hence rest ".pic".
    if (std::sscanf(name.c_str() + at, "/cfs%d-%d.tm%255s", &pid, &n, tail) != 3 ||
        tail[0] != 'p')
        return false;
    rest = tail + 1;
    return true;
}

// Builds the name this process would use for number n with no extension, the reverse of
// splitTempName.
std::string
tempNameFor(const std::string &dir, int n)
{
    return dir + "/cfs" + std::to_string((int)::getpid()) + "-" +
           std::to_string(n) + ".tmp";
}

} // namespace

TEST(UT_OStreamTest, TempFileNamesAreNewPrivateFiles)
{
    UT_String a, b;
    ASSERT_TRUE(UTcreateTempFileName(a));
    // A null model must act the same as leaving the argument out.
    ASSERT_TRUE(UTcreateTempFileName(b, nullptr));
    std::string dirA, dirB, restA, restB;
    int pidA, pidB, nA, nB;
    ASSERT_TRUE(splitTempName(a.buffer(), dirA, pidA, nA, restA)) << a.buffer();
    ASSERT_TRUE(splitTempName(b.buffer(), dirB, pidB, nB, restB)) << b.buffer();
    EXPECT_EQ(dirA, dirB);
    EXPECT_EQ(pidA, (int)::getpid());
    EXPECT_EQ(pidB, pidA);
    // Consecutive calls take consecutive numbers. This holds as long as nothing else in the
    // process asks for a name in between and the next name is free.
    EXPECT_EQ(nB, nA + 1);
    EXPECT_EQ(restA, "");

    for (const UT_String *s : {&a, &b})
    {
        struct stat st;
        // lstat() looks at the name itself, so a symbolic link would fail the regular-file check
        // instead of being followed.
        ASSERT_EQ(::lstat(s->buffer(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        ::unlink(s->buffer());
    }
}

TEST(UT_OStreamTest, TempFileNameTakesModelExtension)
{
    struct Case
    {
        const char *model;
        const char *rest;
    };
    // The extension runs from the first dot of the last path component, so shot.1.pic gives
    // ".1.pic". Dots in directory names do not count, as a.b/noext shows.
    const Case cases[] = {
        {"/render/shot.1.pic", ".1.pic"},
        {"shot.pic", ".pic"},
        {"a.b/noext", ""},
        {"dir/", ""},
        {"", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.model);
        UT_String name;
        ASSERT_TRUE(UTcreateTempFileName(name, c.model));
        std::string dir, rest;
        int pid, n;
        ASSERT_TRUE(splitTempName(name.buffer(), dir, pid, n, rest));
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(::access(name.buffer(), F_OK), 0);
        ::unlink(name.buffer());
    }
}

// A name that already exists (a file or a planted link) is skipped, and
// what is there is left alone.
TEST(UT_OStreamTest, TempFileNameSkipsExistingNames)
{
    ScratchDir target;
    ASSERT_FALSE(target.path().empty());
    // This file is not created here. It would come into being only if the function opened the
    // planted link and followed it.
    const std::string victim = target.path() + "/victim";

    // The probe reveals the directory and the current number n, from which the next names can be
    // predicted.
    UT_String probe;
    ASSERT_TRUE(UTcreateTempFileName(probe));
    std::string dir, rest;
    int pid, n;
    ASSERT_TRUE(splitTempName(probe.buffer(), dir, pid, n, rest));
    ::unlink(probe.buffer());

    const std::string taken = tempNameFor(dir, n + 1);
    const std::string link = tempNameFor(dir, n + 2);
    {
        // The "x" mode fails if the file already exists, so the test cannot overwrite something it
        // did not create.
        FILE *fp = std::fopen(taken.c_str(), "wx");
        ASSERT_NE(fp, nullptr);
        std::fputs("keep me", fp);
        std::fclose(fp);
    }
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);

    UT_String name;
    ASSERT_TRUE(UTcreateTempFileName(name));
    // Numbers n + 1 and n + 2 are occupied, so the first free name is n + 3.
    EXPECT_EQ(std::string(name.buffer()), tempNameFor(dir, n + 3));

    struct stat st;
    EXPECT_EQ(::stat(taken.c_str(), &st), 0);
    // Seven bytes is the length of "keep me", so the existing file was not truncated.
    EXPECT_EQ(st.st_size, 7);
    EXPECT_NE(::access(victim.c_str(), F_OK), 0);

    ::unlink(taken.c_str());
    ::unlink(link.c_str());
    ::unlink(name.buffer());
}

// The temporary directory is read once per process, so these run in a
// fresh process with the variable set.  The child reruns the test body and
// finds the parent's directory in UT_OSTREAM_TEST_DIR.
TEST(UT_OStreamDeathTest, TempDirectoryFromEnvironment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Stays null in the child, which therefore neither makes a second directory nor removes the
    // parent's.
    std::unique_ptr<ScratchDir> own;
    std::string path;
    if (const char *given = std::getenv("UT_OSTREAM_TEST_DIR"))
        path = given;
    else
    {
        own.reset(new ScratchDir);
        path = own->path();
        ASSERT_FALSE(path.empty());
        ::setenv("UT_OSTREAM_TEST_DIR", path.c_str(), 1);
    }
    const std::string expectPrefix = path + "/cfs";

    // The trailing slash in the variable must not be doubled in the name, or the prefix would not
    // match. The child reports through its exit code, and _Exit skips destructors and exit
    // handlers. The file it leaves behind goes away with the parent's directory.
    EXPECT_EXIT(
        {
            ::setenv("CORVANE_TEMP_DIR", (path + "/").c_str(), 1);
            UT_String name;
            const bool ok = UTcreateTempFileName(name);
            const bool inDir =
                std::strncmp(name.buffer(), expectPrefix.c_str(),
                             expectPrefix.size()) == 0 &&
                !std::strchr(name.buffer() + expectPrefix.size(), '/') &&
                ::access(name.buffer(), F_OK) == 0;
            std::_Exit(ok && inDir ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    // With a directory that does not exist the call must fail and also empty the name, so a caller
    // that ignores the result does not go on with the old text.
    EXPECT_EXIT(
        {
            ::setenv("CORVANE_TEMP_DIR", (path + "/missing").c_str(), 1);
            UT_String name("unchanged");
            const bool ok = UTcreateTempFileName(name);
            std::_Exit(!ok && name.buffer() && !*name.buffer() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    // Cleared just by the process that set it, so that a repeated run in the same process makes a
    // new directory.
    if (own)
        ::unsetenv("UT_OSTREAM_TEST_DIR");
}

TEST(UT_OStreamTest, CreateDirectoryForFile)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string base = dir.path();

    // Everything before the last slash is created, level by level; the last component is taken as
    // the file and left alone.
    EXPECT_TRUE(UTcreateDirectoryForFile((base + "/a/b/c/file.txt").c_str()));
    EXPECT_TRUE(isDirectory(base + "/a/b/c"));
    EXPECT_FALSE(isDirectory(base + "/a/b/c/file.txt"));
    EXPECT_TRUE(UTcreateDirectoryForFile((base + "/a/b/c/other").c_str()));
    // A trailing slash means there is no file part, so e itself is created. The doubled slash
    // counts as one.
    EXPECT_TRUE(UTcreateDirectoryForFile((base + "/d//e/").c_str()));
    EXPECT_TRUE(isDirectory(base + "/d/e"));

    // With no directory part, or with just the root, there is nothing to create and the call
    // succeeds.
    EXPECT_TRUE(UTcreateDirectoryForFile(nullptr));
    EXPECT_TRUE(UTcreateDirectoryForFile(""));
    EXPECT_TRUE(UTcreateDirectoryForFile("file-without-directory"));
    EXPECT_TRUE(UTcreateDirectoryForFile("/at-root"));

    // A plain file in the way fails at that step.
    FILE *fp = std::fopen((base + "/plain").c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
    EXPECT_FALSE(UTcreateDirectoryForFile((base + "/plain/x/file").c_str()));
    EXPECT_FALSE(isDirectory(base + "/plain/x"));
}

// ---------------------------------------------------------------------------
// Descriptors
// ---------------------------------------------------------------------------

class UT_OStreamPipeTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(::pipe(myFds), 0); }
    // Runs even when SetUp fails, so it skips entries that are still -1.
    void TearDown() override
    {
        for (int fd : myFds)
            if (fd >= 0)
                ::close(fd);
    }
    void closeWriter()
    {
        ::close(myFds[1]);
        // Marks the descriptor as closed. Closing the number again in TearDown could hit an
        // unrelated descriptor that had reused it.
        myFds[1] = -1;
    }
    int reader() const { return myFds[0]; }
    int writer() const { return myFds[1]; }

    // Seconds UTwaitForTimeoutOrDataOnFD took.
    double timedWait(long timeout, int fd) const
    {
        const auto start = std::chrono::steady_clock::now();
        UTwaitForTimeoutOrDataOnFD(timeout, fd);
        return secondsOf(std::chrono::steady_clock::now() - start);
    }

    int myFds[2] = {-1, -1};
};

TEST_F(UT_OStreamPipeTest, DataAvailable)
{
    EXPECT_FALSE(UTisDataAvailableOnFD(reader()));
    EXPECT_FALSE(UTisDataAvailableOnFD(-1));
    ASSERT_EQ(::write(writer(), "x", 1), 1);
    EXPECT_TRUE(UTisDataAvailableOnFD(reader()));
    char c;
    // Taking the byte back out empties the pipe, so the next query must say no again.
    ASSERT_EQ(::read(reader(), &c, 1), 1);
    EXPECT_FALSE(UTisDataAvailableOnFD(reader()));
    closeWriter();
    // End of file counts as available because a read would return at once instead of blocking.
    EXPECT_TRUE(UTisDataAvailableOnFD(reader()));   // end of file
}

// Descriptors past the old select() limit of 1024 work too.
TEST_F(UT_OStreamPipeTest, HighDescriptors)
{
    struct rlimit lim;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    // Descriptor numbers must be below the limit, so 1500 needs a limit of at least 1501.
    if (lim.rlim_cur <= 1500)
        GTEST_SKIP() << "descriptor limit too low";
    // The duplicate refers to the same pipe end, so a byte sent through writer() is visible on it.
    const int high = ::dup2(reader(), 1500);
    ASSERT_EQ(high, 1500);
    EXPECT_FALSE(UTisDataAvailableOnFD(high));
    ASSERT_EQ(::write(writer(), "x", 1), 1);
    EXPECT_TRUE(UTisDataAvailableOnFD(high));
    // 500 hundredths are five seconds, so finishing within one second means the data ended the
    // wait.
    EXPECT_LT(timedWait(500, high), 1.0);
    ::close(high);
}

TEST_F(UT_OStreamPipeTest, WaitForTimeoutOrData)
{
    // Nothing to read: waits for the timeout (hundredths of a second).
    const double waited = timedWait(8, reader());
    // Eight hundredths are 0.08 s. The lower bound leaves a little room for rounding, and the high
    // upper bound tolerates a busy machine.
    EXPECT_GE(waited, 0.07);
    EXPECT_LT(waited, 1.5);

    // Polls, or returns at once: timeout 0, a negative descriptor, and a
    // negative timeout (which must not wait forever).
    EXPECT_LT(timedWait(0, reader()), 0.5);
    EXPECT_LT(timedWait(500, -1), 0.5);
    EXPECT_LT(timedWait(-1, reader()), 0.5);

    // Data ends the wait early, however long the timeout.
    ASSERT_EQ(::write(writer(), "x", 1), 1);
    EXPECT_LT(timedWait(500, reader()), 1.0);
    // LONG_MAX hundredths would overflow a long when converted to milliseconds, so this checks
    // that such a value still gives a usable wait.
    EXPECT_LT(timedWait(LONG_MAX, reader()), 1.0);
}

TEST(UT_OStreamTest, StdinQueries)
{
    // Accepts a run with stdin closed as well as open, since the expected answer is taken from the
    // stream's own descriptor.
    EXPECT_EQ(UTisStdinValid(), ::fileno(stdin) >= 0);
    // Whatever stdin is, asking never blocks.
    const auto start = std::chrono::steady_clock::now();
    (void)UTisDataAvailableOnStdin();
    UTwaitForTimeoutOrDataOnStdin(0);
    EXPECT_LT(secondsOf(std::chrono::steady_clock::now() - start), 0.5);
}
