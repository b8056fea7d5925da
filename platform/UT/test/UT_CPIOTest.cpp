#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace
{
// Collects what is written; cannot seek, so entries are gathered.
class AppendOnlyBuf : public std::streambuf
{
public:
    std::string myData;

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            myData += (char)c;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        myData.append(s, (size_t)n);
        return n;
    }
};

// A:{ x:"hello" y:{ z:"deep" } "tail" }, then B (no name) with "end".
void
writeArchive(std::ostream &os)
{
    UT_TaintCPIO out;
    ASSERT_EQ(out.open(os, "A", 0), 0);
    ASSERT_EQ(out.open(os, "x", 0), 0);
    os << "hello";
    ASSERT_EQ(out.close(os), 0);
    {
        UT_TaintCPIO inner;   // another archive object inside the entry
        ASSERT_EQ(inner.open(os, "y", 0), 0);
        ASSERT_EQ(inner.open(os, "z", 0), 0);
        os << "deep";
        ASSERT_EQ(inner.close(os), 0);
        ASSERT_EQ(inner.close(os), 0);
    }
    os << "tail";
    ASSERT_EQ(out.close(os), 0);
    ASSERT_EQ(out.open(os, nullptr, 0), 0);
    os << "end";
    ASSERT_EQ(out.close(os), 0);
    EXPECT_EQ(out.close(os), -1);   // nothing left open
}

std::string
readBody(UT_IStream &is, int64 n)
{
    std::string s((size_t)n, '\0');
    EXPECT_EQ(is.bread(&s[0], n), n);
    return s;
}

// Walks the archive, skipping y unread; false at the first failure.
bool
walkArchive(const std::string &bytes)
{
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO in;
    UT_String name;
    if (in.open(is, name) != 0 || name != "A")
        return false;
    UT_TaintCPIO x;
    if (x.open(is, name) != 0 || name != "x" || x.getBodyLength() != 5)
        return false;
    char c[2] = {};
    is.bread(c, 1);   // read part of the body
    if (x.close(is) != 0)
        return false;
    UT_TaintCPIO y;
    if (y.open(is, name) != 0 || name != "y" || y.close(is) != 0)
        return false;
    char tail[5] = {};
    if (is.bread(tail, 4) != 4 || std::string(tail) != "tail")
        return false;
    if (in.close(is) != 0)
        return false;
    if (in.open(is, name) != 0 || name.buffer() != nullptr || in.getBodyLength() != 3)
        return false;
    if (in.close(is) != 0 || !is.isGood())
        return false;
    return is.isEof();
}
} // namespace

TEST(UT_CPIO, EntriesNestAndSkipOnSeekingAndAppendOnlyStreams)
{
    std::ostringstream seeking;
    writeArchive(seeking);
    AppendOnlyBuf buf;
    std::ostream appending(&buf);
    writeArchive(appending);
    ASSERT_EQ(seeking.str(), buf.myData);   // one layout either way
    EXPECT_TRUE(walkArchive(seeking.str()));

    // Reading nested entries with one object, and the body of each.
    const std::string bytes = seeking.str();
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO in;
    UT_String name;
    ASSERT_EQ(in.open(is, name), 0);
    ASSERT_EQ(in.open(is, name), 0);
    EXPECT_EQ(readBody(is, in.getBodyLength()), "hello");
    ASSERT_EQ(in.close(is), 0);
    ASSERT_EQ(in.open(is, name), 0);
    ASSERT_EQ(in.open(is, name), 0);
    EXPECT_STREQ(name.buffer(), "z");
    EXPECT_EQ(readBody(is, 4), "deep");
    EXPECT_EQ(in.getNumOpenInput(), 3);
    ASSERT_EQ(in.close(is), 0);
    ASSERT_EQ(in.close(is), 0);
    ASSERT_EQ(in.close(is), 0);
    EXPECT_EQ(in.close(is), -1);
}

TEST(UT_CPIO, EmptyNamesAndBodiesDifferFromNone)
{
    std::ostringstream os;
    UT_CPIO out;
    ASSERT_EQ(out.open(os, "", 0), 0);
    ASSERT_EQ(out.close(os), 0);
    ASSERT_EQ(out.open(os, std::string(65536, 'n').c_str(), 0), -1);   // name too long
    EXPECT_EQ(out.getNumOpenOutput(), 0);

    std::string bytes = os.str();
    EXPECT_EQ(bytes.size(), 16u);
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_CPIO in;
    UT_String name;
    ASSERT_EQ(in.open(is, name), 0);
    EXPECT_STREQ(name.buffer(), "");
    EXPECT_EQ(in.getBodyLength(), 0);
    EXPECT_EQ(in.close(is), 0);
    EXPECT_EQ(in.open(is, name), -1);   // the end
}

// Every cut of an archive fails somewhere in the walk, never crashes.
TEST(UT_CPIO, TruncatedArchivesFailCleanly)
{
    std::ostringstream os;
    writeArchive(os);
    const std::string bytes = os.str();
    for (size_t len = 0; len < bytes.size(); ++len)
        EXPECT_FALSE(walkArchive(bytes.substr(0, len))) << len;

    // A body that claims more than is there fails at close.
    std::string cut = bytes.substr(0, 30);
    UT_IStream is(cut.data(), (int64)cut.size(), UT_ISTREAM_BINARY);
    UT_CPIO in;
    UT_String name;
    ASSERT_EQ(in.open(is, name), 0);
    EXPECT_EQ(in.close(is), -1);
    EXPECT_TRUE(is.isError());
}

TEST(UT_CPIO, DamagedHeadersFail)
{
    std::ostringstream os;
    writeArchive(os);
    const std::string good = os.str();
    auto patched = [&](size_t at, const std::string &b) {
        std::string s = good;
        s.replace(at, b.size(), b);
        return s;
    };
    // A: magic 0, name length 4, name 8, body length 9; x: magic 17, body length 26.
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"magic", patched(0, "X")},
        {"name too long", patched(4, std::string("\x00\x01\x00\x00", 4))},
        {"name longer than the data", patched(4, std::string("\x00\x00\xff\xff", 4))},
        {"name with a NUL", patched(8, std::string("\0", 1))},
        {"body beyond 2^62", patched(9, std::string("\x7f\xff\xff\xff\xff\xff\xff\xff", 8))},
        {"inner body beyond the outer", patched(26, std::string("\x00\x00\x00\x00\x00\x01\x00\x00", 8))},
    };
    for (const auto &c : cases)
    {
        EXPECT_FALSE(walkArchive(c.bytes)) << c.what;
    }
    // The inner entry is checked against the outer one of the same object.
    std::string bytes = cases[5].bytes;
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_CPIO in;
    UT_String name;
    ASSERT_EQ(in.open(is, name), 0);
    EXPECT_EQ(in.open(is, name), -1);
    EXPECT_TRUE(is.isError());
}

TEST(UT_CPIO, WritingChecksItsStream)
{
    std::ostringstream a, b;
    UT_CPIO out;
    ASSERT_EQ(out.open(a, "a", 0), 0);
    EXPECT_EQ(out.close(b), -1);   // not the stream of the open entry
    EXPECT_EQ(out.close(a), 0);

    std::ostringstream failed;
    failed.setstate(std::ios_base::badbit);
    EXPECT_EQ(out.open(failed, "a", 0), -1);

    // An archive dropped with an entry open gives the stream its buffer back.
    AppendOnlyBuf buf;
    std::ostream appending(&buf);
    {
        UT_CPIO open;
        ASSERT_EQ(open.open(appending, "lost", 0), 0);
        EXPECT_NE(appending.rdbuf(), &buf);
    }
    EXPECT_EQ(appending.rdbuf(), &buf);
    appending << "after";
    EXPECT_EQ(buf.myData, "after");
}

TEST(UT_CPIO, SizedHeadersGiveTheBytesOfOpenAndClose)
{
    // Names around the size written in one piece, and the longest allowed.
    const std::string names[] = {"", "x", std::string(112, 'a'), std::string(113, 'b'),
                                 std::string(65535, 'c')};
    for (int k = -1; k < 5; ++k)
    {
        const char *name = k < 0 ? nullptr : names[k].c_str();
        const std::string body = "body of " + std::to_string(k);
        // Inside an entry, on a seeking and on an append-only stream.
        std::string written[4];
        for (int way = 0; way < 4; ++way)
        {
            const bool sized = way >= 2;
            std::ostringstream seeking;
            AppendOnlyBuf gathered;
            std::ostream appending(&gathered);
            std::ostream &os = way % 2 ? appending : seeking;
            UT_CPIO out;
            ASSERT_EQ(out.open(os, "outer", 0), 0);
            const int opened = sized ? UT_CPIO::writeSizedHeader(os, name, body.size())
                                     : out.open(os, name, 0);
            ASSERT_EQ(opened, 0);
            os << body;
            ASSERT_EQ(sized ? 0 : out.close(os), 0);
            ASSERT_EQ(out.close(os), 0);
            written[way] = way % 2 ? gathered.myData : seeking.str();
        }
        for (int way = 1; way < 4; ++way)
            EXPECT_EQ(written[way], written[0]) << k << " " << way;
    }

    std::ostringstream one;
    ASSERT_EQ(UT_CPIO::writeSizedHeader(one, "x", 3), 0);
    one << "abc";
    EXPECT_EQ(one.str(), std::string("\x8e" "ENT\0\0\0\x01x\0\0\0\0\0\0\0\x03" "abc", 20));

    std::ostringstream refused;
    EXPECT_EQ(UT_CPIO::writeSizedHeader(refused, std::string(65536, 'n').c_str(), 0), -1);
    EXPECT_EQ(refused.str(), "");
    refused.setstate(std::ios_base::badbit);
    EXPECT_EQ(UT_CPIO::writeSizedHeader(refused, "a", 0), -1);
}

// One object holds entries seven deep; names come back without a copy,
// short, long and absent alike.
TEST(UT_CPIO, DeepEntriesAndNameViews)
{
    const std::string longName(300, 'L');
    const char *names[7] = {"a", nullptr, "", "ccc", longName.c_str(), "e", "f"};
    std::ostringstream os;
    UT_CPIO out;
    for (const char *n : names)
        ASSERT_EQ(out.open(os, n, 0), 0);
    os << "core";
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(out.close(os), 0);

    const std::string bytes = os.str();
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO in;
    int64 last = (int64)bytes.size();
    for (int i = 0; i < 7; ++i)
    {
        const char *view = "unset";
        ASSERT_EQ(in.openView(is, view), 0) << i;
        if (!names[i])
            EXPECT_EQ(view, nullptr);
        else
            EXPECT_STREQ(view, names[i]);
        EXPECT_EQ(in.getNumOpenInput(), i + 1);
        // Each body is the one inside it plus that entry's header.
        EXPECT_LT(in.getBodyLength(), last);
        last = in.getBodyLength();
    }
    EXPECT_EQ(last, 4);
    EXPECT_EQ(readBody(is, 4), "core");
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(in.close(is), 0) << i;
    EXPECT_EQ(in.getNumOpenInput(), 0);
    EXPECT_EQ(in.getBodyLength(), -1);
    EXPECT_TRUE(is.isEof());

    // A body that reaches past the entry around it is refused at depth.
    std::string bad = bytes;
    const size_t inner = bytes.size() - 4 - 8;   // the last entry's body length
    bad[inner + 7] = 5;
    UT_IStream bis(bad.data(), (int64)bad.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO bin;
    const char *view;
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(bin.openView(bis, view), 0) << i;
    EXPECT_EQ(bin.openView(bis, view), -1);
    EXPECT_TRUE(bis.isError());
}

// Names of lengths around the eight-byte steps of the name copy, whole or
// with a NUL at any place.
TEST(UT_CPIO, NamesOfEveryLengthAndPlacesOfANul)
{
    for (size_t n : {(size_t)1, (size_t)7, (size_t)8, (size_t)9, (size_t)15, (size_t)16,
                     (size_t)17, (size_t)63, (size_t)64, (size_t)70})
    {
        std::string name;
        for (size_t i = 0; i < n; ++i)
            name.push_back((char)(i % 2 ? 0x01 : 0x80 + (int)(i % 100)));
        std::ostringstream os;
        UT_CPIO out;
        ASSERT_EQ(out.open(os, name.c_str(), 0), 0);
        os << "body";
        ASSERT_EQ(out.close(os), 0);
        const std::string good = os.str();
        {
            UT_IStream is(good.data(), (int64)good.size(), UT_ISTREAM_BINARY);
            UT_CPIO in;
            const char *view = nullptr;
            ASSERT_EQ(in.openView(is, view), 0) << n;
            EXPECT_EQ(std::string(view), name) << n;
            EXPECT_EQ(readBody(is, 4), "body");
        }
        for (size_t at = 0; at < n; ++at)
        {
            std::string bad = good;
            bad[8 + at] = '\0';
            UT_IStream is(bad.data(), (int64)bad.size(), UT_ISTREAM_BINARY);
            UT_CPIO in;
            const char *view = nullptr;
            EXPECT_EQ(in.openView(is, view), -1) << n << " " << at;
            EXPECT_TRUE(is.isError());
        }
    }
}

namespace
{
// An entry in the layout's bytes: magic, name length (0xFFFFFFFF: none),
// name, 64-bit body length, body; all big-endian.
std::string
rawEntry(const std::string *name, const std::string &body, uint64 claimed)
{
    std::string out("\x8E" "ENT", 4);
    const uint32 n = name ? (uint32)name->size() : 0xFFFFFFFFu;
    for (int b = 3; b >= 0; --b)
        out += (char)(n >> (8 * b));
    if (name)
        out += *name;
    for (int b = 7; b >= 0; --b)
        out += (char)(claimed >> (8 * b));
    return out + body;
}
} // namespace

// An entry with a name and a body of the asked length is read whole in
// place, from a stream's window or from bytes in memory; any other one is
// left for open, with nothing read.
TEST(UT_CPIO, SizedEntriesInPlaceOrLeftForOpen)
{
    const std::string id = "0123456789abcdef";
    const std::string type = "SIM_Position", nul = std::string("SIM\0Pos", 7), empty;
    const std::string longest(65535, 'n'), tooLong(65536, 'n');
    struct Case
    {
        const char *what;
        std::string entry;
        bool sized;           // read in place as a 16-byte entry
        std::string name;     // its name then
    };
    const Case cases[] = {
        {"named id", rawEntry(&type, id, 16), true, type},
        {"empty name", rawEntry(&empty, id, 16), true, empty},
        {"longest name", rawEntry(&longest, id, 16), true, longest},
        {"no name", rawEntry(nullptr, id, 16), false, ""},
        {"name too long", rawEntry(&tooLong, id, 16), false, ""},
        {"NUL in the name", rawEntry(&nul, id, 16), false, ""},
        {"shorter body", rawEntry(&type, id.substr(0, 15), 15), false, ""},
        {"longer body", rawEntry(&type, id + "x", 17), false, ""},
        {"body length's high word", rawEntry(&type, id, (1ull << 32) | 16), false, ""},
        {"cut inside the body", rawEntry(&type, id.substr(0, 15), 16), false, ""},
        {"cut inside the header", rawEntry(&type, id, 16).substr(0, 10), false, ""},
        {"not an entry", std::string("\x8E" "EN!", 4) + rawEntry(&type, id, 16).substr(4), false, ""},
    };
    for (const Case &c : cases)
    {
        // Behind a byte already read, and with another entry after it
        // unless the case is cut short.
        const bool cut = std::string(c.what).compare(0, 4, "cut ") == 0;
        const std::string after = cut ? "" : rawEntry(&type, "z", 1);
        const std::string bytes = "-" + c.entry + after;
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        ASSERT_EQ(is.getc(), '-');
        const char *name = nullptr, *body = nullptr;
        uint32 length = 0;
        ASSERT_EQ(UT_CPIO::viewSizedEntry(is, 16, name, length, body), c.sized) << c.what;
        const char *mname = nullptr, *mbody = nullptr;
        uint32 mlength = 0;
        EXPECT_EQ(UT_CPIO::sizedEntryAt(bytes.data() + 1, bytes.size() - 1 - after.size(), 16, mname, mlength,
                                        mbody),
                  c.sized ? c.entry.size() : 0u)
            << c.what;
        if (c.sized)
        {
            EXPECT_EQ(std::string(name, length), c.name) << c.what;
            EXPECT_EQ(std::string(body, 16), id) << c.what;
            EXPECT_EQ(mname, bytes.data() + 1 + 8) << c.what;
            EXPECT_EQ(mlength, length) << c.what;
            EXPECT_EQ(std::string(mbody, 16), id) << c.what;
            EXPECT_EQ(is.tellg(), 1 + (int64)c.entry.size()) << c.what;
        }
        else
        {
            EXPECT_EQ(is.tellg(), 1) << c.what;
            EXPECT_FALSE(is.isError()) << c.what;
        }
    }
}

// A named entry of any body length is read whole in place when it lies in
// the stream's window, and given back whole by unwind.
TEST(UT_CPIO, WholeEntriesInPlaceAndGivenBack)
{
    const std::string type = "SIM_Options", nul = std::string("a\0b", 3), empty;
    struct Case
    {
        const char *what;
        std::string entry;
        bool whole;
        std::string body;
    };
    const Case cases[] = {
        {"named", rawEntry(&type, "values", 6), true, "values"},
        {"empty body", rawEntry(&type, "", 0), true, ""},
        {"empty name", rawEntry(&empty, "x", 1), true, "x"},
        {"no name", rawEntry(nullptr, "x", 1), false, ""},
        {"NUL in the name", rawEntry(&nul, "x", 1), false, ""},
        {"cut body", rawEntry(&type, "valu", 6), false, ""},
        {"cut header", rawEntry(&type, "", 0).substr(0, 12), false, ""},
    };
    for (const Case &c : cases)
    {
        const std::string bytes = "-" + c.entry;
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        ASSERT_EQ(is.getc(), '-');
        const char *name = nullptr, *body = nullptr;
        uint32 length = 0;
        uint64 size = 0;
        ASSERT_EQ(UT_CPIO::viewEntry(is, name, length, body, size), c.whole) << c.what;
        if (!c.whole)
        {
            EXPECT_EQ(is.tellg(), 1) << c.what;
            continue;
        }
        EXPECT_EQ(std::string(body, (size_t)size), c.body) << c.what;
        EXPECT_EQ(name, bytes.data() + 9) << c.what;
        EXPECT_EQ(is.tellg(), (int64)bytes.size()) << c.what;
        UT_CPIO::unwind(is, length, size);
        EXPECT_EQ(is.tellg(), 1) << c.what;
        // open and close take it as before.
        UT_CPIO in;
        const char *view = nullptr;
        ASSERT_EQ(in.openView(is, view), 0) << c.what;
        EXPECT_EQ(in.getBodyLength(), (int64)c.body.size()) << c.what;
        EXPECT_EQ(in.close(is), 0) << c.what;
        EXPECT_EQ(is.tellg(), (int64)bytes.size()) << c.what;
    }
}
