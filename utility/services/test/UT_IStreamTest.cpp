/*
 * Checks what a stream delivers, when it raises its error flag and where it stands afterwards. The
 * cases run over memory, files, gzip data, standard streams and sub-ranges. Most build literal
 * bytes or a temporary file, wrap it in a stream, call one family of readers and compare the
 * result, often draining the remainder with getc to prove how much was consumed. A difference in
 * outcome runs through the cases: memory that ends early gives a short result without an error,
 * while a device read that finds nothing sets the flag. Sub-streams and gzip streams are deleted
 * by the test that asked for them.
 */
#include "UT_IFStream.h"
#include "UT_IStream.h"
#include "UT_IStreamBuf.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include "UT_IStreamTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace
{

// Built with push_back so that zero bytes stay in the string; a plain literal passed as const char
// * would end at the first one. Values above 127, such as 0xFE, keep their bit pattern through the
// cast.
std::string
bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back((char)b);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Binary strings

TEST(UT_IStreamTest, BinaryStringForms)
{
    struct Case
    {
        // Width in bits of the length prefix, cast to the reader's enum. 12 and 40 are included to
        // show that in-between widths round up to the next one.
        int width;
        // Length prefix, high byte first, followed by the text and sometimes by bytes that must
        // stay unread.
        std::string data;
        bool ok;
        // Compared only when ok is true; failing rows are checked against the string's earlier
        // content instead.
        std::string text;
        bool failed; // the stream's error flag afterwards
    };
    // Sizes picked for their prefixes: 300 is 0x012C, 254 is 0xFE, the largest length one byte
    // holds before the 0xFF escape, and 200000 is 0x00030D40.
    const std::string a300(300, 'a'), b254(254, 'b'), big(200000, 'c');
    // A prefix of all one bits means that the length follows in the next wider form. In the fourth
    // row 0xFF leads to 0xFFFF, which leads to the four bytes 0, 0, 0, 3, so the length is 3. In
    // the failing rows 0x7FFFFFF0 still fits a signed 32-bit length and merely runs out of data,
    // while 0xFFFFFFFE is one short of the escape, hence a real length, and too large.
    const Case cases[] = {
        {16, bytes({0x01, 0x2C}) + a300 + "tail", true, a300, false},
        {8, bytes({0xFE}) + b254, true, b254, false},
        {8, bytes({0xFF, 0x00, 0x05}) + "hello", true, "hello", false},
        {8, bytes({0xFF, 0xFF, 0xFF, 0, 0, 0, 3}) + "abc", true, "abc", false},
        {32, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 4}) + "abcd", true, "abcd", false},
        {64, bytes({0, 0, 0, 0, 0, 0, 0, 2}) + "hi", true, "hi", false},
        {12, bytes({0, 2}) + "ok", true, "ok", false}, // acts as 16
        {40, bytes({0, 0, 0, 0, 0, 0, 0, 1}) + "z", true, "z", false}, // acts as 64
        {32, bytes({0, 3, 0x0D, 0x40}) + big, true, big, false},
        // Short prefix or text: false, string unchanged.
        {16, bytes({0x00}), false, "", false},
        {16, bytes({0x00, 0x05}) + "abc", false, "", false},
        {32, bytes({0x00, 0x10, 0x00, 0x00}) + "only ten b", false, "", false},
        {32, bytes({0x7F, 0xFF, 0xFF, 0xF0}) + "abc", false, "", false}, // no 2 GB block
        // Lengths no string can hold fail the stream.
        {64, bytes({0x80, 0, 0, 0, 0, 0, 0, 1}) + "x", false, "", true},
        {32, bytes({0xFF, 0xFF, 0xFF, 0xFE}) + "abc", false, "", true},
        {64, bytes({0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "abc", false, "", true},
    };
    for (const Case &c : cases)
    {
        // Names the row in a failure message, since the rows share the same checks.
        SCOPED_TRACE(testing::Message() << "width " << c.width << " size " << c.data.size());
        UT_IStream is(c.data.data(), (int64)c.data.size(), UT_ISTREAM_BINARY);
        // Starts with known content, so that a failed read which cleared or half filled the string
        // would show.
        UT_String str(UT_String::ALWAYS_DEEP, "keep");
        EXPECT_EQ(is.readBinaryString(str, (UT_ISTREAM_RLE_IO)c.width), c.ok);
        EXPECT_EQ(is.isError(), c.failed);
        if (c.ok)
        {
            // Must be fatal: the std::string built from this pointer below cannot take null.
            ASSERT_NE(str.buffer(), nullptr);
            EXPECT_TRUE(str.isHard());
            // The conversion stops at the first zero byte, so this also proves that the text is
            // terminated right after its last character.
            EXPECT_EQ(std::string(str.buffer()), c.text);
        }
        else
            EXPECT_STREQ(str.buffer(), "keep");
    }

    // The 300-byte case consumed exactly its prefix and text.
    const std::string data = bytes({0x01, 0x2C}) + a300 + "tail";
    UT_IStream is(data.data(), (int64)data.size(), UT_ISTREAM_BINARY);
    UT_String str;
    ASSERT_TRUE(is.readBinaryString(str, UT_ISTREAM_16BIT_IO));
    // Two prefix bytes plus 300 of text; "tail" starts here.
    EXPECT_EQ(is.tellg(), 302);
    EXPECT_EQ(utDrain(is), "tail");

    // A zero length gives an owned empty text, not a null one.
    const std::string zero = bytes({0, 0});
    UT_IStream zs(zero.data(), 2, UT_ISTREAM_BINARY);
    UT_String empty;
    ASSERT_TRUE(zs.readBinaryString(empty, UT_ISTREAM_16BIT_IO));
    ASSERT_NE(empty.buffer(), nullptr);
    EXPECT_EQ(empty.length(), 0);
}

TEST(UT_IStreamTest, BinaryStringFromFile)
{
    UT_StreamTempDir dir;
    const std::string text = utRecords(300000);
    // 0x000493E0 is 4 * 65536 + 37856 = 300000, the full length of the text. The "short" file
    // carries the same prefix but only 1000 bytes after it.
    const std::string head = bytes({0, 0x04, 0x93, 0xE0}); // 300000
    utWriteFile(dir.file("good"), head + text);
    utWriteFile(dir.file("short"), head + text.substr(0, 1000));

    UT_IFStream good(dir.file("good").c_str(), UT_ISTREAM_BINARY);
    UT_String str;
    ASSERT_TRUE(good.readBinaryString(str, UT_ISTREAM_32BIT_IO));
    EXPECT_EQ(std::string(str.buffer()), text);
    EXPECT_FALSE(good.isError());

    // The text ends early: the device read that finds nothing fails it.
    UT_IFStream shortfile(dir.file("short").c_str(), UT_ISTREAM_BINARY);
    UT_String kept(UT_String::ALWAYS_DEEP, "kept");
    EXPECT_FALSE(shortfile.readBinaryString(kept, UT_ISTREAM_32BIT_IO));
    EXPECT_STREQ(kept.buffer(), "kept");
    // Unlike the short memory cases in BinaryStringForms, which leave the flag clear.
    EXPECT_TRUE(shortfile.isError());
    EXPECT_TRUE(shortfile.isEof());
}

TEST(UT_IStreamTest, ReadString)
{
    // The binary form of readString takes a 16-bit length: 0, 3 announces three characters.
    const std::string bin = bytes({0, 3}) + "abc";
    // The mode is deliberately the opposite of the argument passed to readString. The argument
    // alone chooses the format, and the stream's own mode is the same afterwards; the text half
    // below does it the other way round.
    UT_IStream bs(bin.data(), (int64)bin.size(), UT_ISTREAM_ASCII);
    UT_String str;
    ASSERT_TRUE(bs.readString(str, true));
    EXPECT_STREQ(str.buffer(), "abc");
    EXPECT_FALSE(bs.isBinary());

    const std::string text = "  \"hello world\" next";
    UT_IStream ts(text.data(), (int64)text.size(), UT_ISTREAM_BINARY);
    ASSERT_TRUE(ts.readString(str, false));
    EXPECT_STREQ(str.buffer(), "hello world");
    EXPECT_TRUE(ts.isBinary());
    // The closing quote ended the first string, so this call skips the blank and reads an unquoted
    // word.
    ASSERT_TRUE(ts.readString(str, false));
    EXPECT_STREQ(str.buffer(), "next");
    // Nothing left: the text is released and stays null.
    EXPECT_FALSE(ts.readString(str, false));
    EXPECT_EQ(str.buffer(), nullptr);
}

// ---------------------------------------------------------------------------
// Numbers

TEST(UT_IStreamTest, BreadBigEndian)
{
    // Laid out in the order of the reads below: two shorts, an int, a long long, a float and a
    // double, 28 bytes in all, then seven left over. 0x3FC00000 is 1.5 and 0xC0 followed by zeros
    // is -2.0 in IEEE form.
    const std::string data =
        bytes({0x01, 0x02, 0xFF, 0xFE}) + bytes({0x00, 0x00, 0x01, 0x00}) +
        bytes({0x80, 0, 0, 0, 0, 0, 0, 0x01}) + bytes({0x3F, 0xC0, 0x00, 0x00}) +
        bytes({0xC0, 0x00, 0, 0, 0, 0, 0, 0}) + bytes({0x00, 0x00, 0x00, 0x05}) + "xyz";
    UT_IStream is(data.data(), (int64)data.size(), UT_ISTREAM_BINARY);
    short s[2];
    int i;
    long long ll;
    float f;
    double d;
    int64 i64;
    ASSERT_EQ(is.bread(s, 2), 2);
    EXPECT_EQ(s[0], 0x0102);
    // 0xFFFE is -2 in 16 bits, so the sign must survive the byte swap.
    EXPECT_EQ(s[1], -2);
    ASSERT_EQ(is.bread(&i, 1), 1);
    EXPECT_EQ(i, 256);
    ASSERT_EQ(is.bread(&ll, 1), 1);
    // Only the top and bottom bits are set, which exposes a swap done in halves or not at all.
    EXPECT_EQ(ll, (long long)0x8000000000000001ull);
    ASSERT_EQ(is.bread(&f, 1), 1);
    EXPECT_EQ(f, 1.5f);
    ASSERT_EQ(is.bread(&d, 1), 1);
    EXPECT_EQ(d, -2.0);
    // 4 + 3 bytes left: one whole 8-byte element is not there.
    EXPECT_EQ(is.bread(&i64, 1), 0);
    EXPECT_FALSE(is.isError()); // a short memory read is not a failure
}

TEST(UT_IStreamTest, BreadFromFileComesShortThenFails)
{
    UT_StreamTempDir dir;
    // Two whole ints, 7 and 0xFFFFFFF9 = -7, then two bytes that cannot form a third.
    utWriteFile(dir.file("ten"), bytes({0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xF9, 0xAA, 0xBB}));
    UT_IFStream is(dir.file("ten").c_str(), UT_ISTREAM_BINARY);
    int v[3] = {0, 0, 0};
    // The result counts whole elements, not bytes: ten bytes hold two ints of four.
    EXPECT_EQ(is.bread(v, 3), 2);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[1], -7);
    EXPECT_FALSE(is.isError());
    // Coming up short was no error by itself; asking again, with the device exhausted, is what
    // sets the flag.
    EXPECT_EQ(is.bread(v, 1), 0);
    EXPECT_TRUE(is.isError());
    EXPECT_TRUE(is.isEof());
}

TEST(UT_IStreamTest, AreadTokens)
{
    {
        const std::string t = "1 2.6 x 4";
        UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
        int v[4] = {0, 0, 0, 0};
        // Reading stops at the first token that is no number, so the 4 behind "x" is not reached
        // and the count is 2.
        EXPECT_EQ(is.aread(v, 4), 2);
        EXPECT_EQ(v[0], 1);
        // Reals read into an int are rounded: 2.6 becomes 3.
        EXPECT_EQ(v[1], 3);
    }
    {
        const std::string t = "-2.5 3.7 70000 -3";
        UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
        short v[3];
        unsigned int u;
        ASSERT_EQ(is.aread(v, 3), 3);
        // -2.5 gives -2, so this half is not rounded away from zero; 3.7 next to it gives 4.
        EXPECT_EQ(v[0], -2);
        EXPECT_EQ(v[1], 4);
        // 70000 - 65536 = 4464.
        EXPECT_EQ(v[2], (short)4464); // truncated to 16 bits
        ASSERT_EQ(is.aread(&u, 1), 1);
        // -3 wraps modulo 2^32: 4294967296 - 3.
        EXPECT_EQ(u, 4294967293u);
    }
    {
        // 64-bit integers are parsed as integers, not rounded from reals. The last number is 2^64
        // - 1, which neither a double nor a signed 64-bit value can hold exactly.
        const std::string t = "3.7 -8 18446744073709551615";
        UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
        long long v[2];
        unsigned long long u;
        ASSERT_EQ(is.aread(v, 2), 2);
        EXPECT_EQ(v[0], 3); // the fraction is dropped
        EXPECT_EQ(v[1], -8);
        ASSERT_EQ(is.aread(&u, 1), 1);
        EXPECT_EQ(u, 18446744073709551615ull);
    }
    {
        const std::string t = "0.1 1.5e+3x -.25E-1 1e5e3";
        UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
        double d;
        float f[3];
        ASSERT_EQ(is.aread(&d, 1), 1);
        // The value has passed through float precision on its way to the double, so comparing with
        // plain 0.1 would fail.
        EXPECT_EQ(d, (double)0.1f);
        EXPECT_EQ(is.aread(f, 3), 1); // "x" is no number
        EXPECT_EQ(f[0], 1500.0f);
        // A second exponent letter ends the token: "e3" is left, no number.
        ASSERT_EQ(is.aread(f, 3), 2);
        // Starting at "-.25E-1" shows that the earlier failed attempt used up the "x"; otherwise
        // this call would have stopped there with 0.
        EXPECT_EQ(f[0], -0.025f);
        EXPECT_EQ(f[1], 1e5f);
        EXPECT_EQ(is.aread(f, 1), 0);
    }
    {
        // Reals out of an integer's range saturate instead of overflowing.
        const std::string t = "1e30 -1e30 nan";
        UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
        long long v[2];
        int i;
        // Only the count is checked here: an out-of-range real still counts as a number read.
        EXPECT_EQ(is.aread(&i, 1), 1);
        // Rewinds so that the same text can be read again as another type.
        ASSERT_EQ(is.seekg(0), true);
        ASSERT_EQ(is.aread(v, 2), 2);
        EXPECT_EQ(v[0], 1); // strtoll stops at the exponent
        EXPECT_EQ(v[1], -1);
        int w[2];
        ASSERT_TRUE(is.seekg(0));
        ASSERT_EQ(is.aread(w, 2), 2);
        // The third token, "nan", is not accepted as a number.
        EXPECT_EQ(is.aread(w, 1), 0);
    }
}

// ---------------------------------------------------------------------------
// Text

TEST(UT_IStreamTest, Lines)
{
    // One text covers the line endings: \r\n loses both characters, an empty line still returns
    // true, a custom delimiter is consumed, and a last line without a newline counts as a line.
    const std::string t = "one\r\ntwo\n\nthree,four";
    UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
    UT_WorkBuffer buf;
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "one");
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "two");
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "");
    ASSERT_TRUE(is.getLine(buf, ','));
    EXPECT_STREQ(buf.buffer(), "three");
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "four");
    EXPECT_FALSE(is.getLine(buf));
    // The failing call empties the buffer instead of leaving "four" in it.
    EXPECT_STREQ(buf.buffer(), "");
    EXPECT_FALSE(is.isError());

    const std::string s = "skip me\nkeep";
    UT_IStream ss(s.data(), (int64)s.size(), UT_ISTREAM_ASCII);
    EXPECT_TRUE(ss.skipLine());
    EXPECT_EQ(utDrain(ss), "keep");
    // At the end there is no line to skip, so the result is false.
    EXPECT_FALSE(ss.skipLine());
}

TEST(UT_IStreamTest, LinesAndAllFromFile)
{
    UT_StreamTempDir dir;
    // A line longer than a load window, and a file of exactly two windows.
    std::string longline(150000, 'q');
    // The short first line shifts the long one off the window's start, so getLine has to join
    // pieces from several loads.
    utWriteFile(dir.file("long"), "x\n" + longline + "\nend");
    utWriteFile(dir.file("exact"), std::string(131072, 'e'));

    UT_IFStream is(dir.file("long").c_str(), UT_ISTREAM_ASCII);
    UT_WorkBuffer buf;
    ASSERT_TRUE(is.getLine(buf));
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_EQ(std::string(buf.buffer()), longline);
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "end");
    EXPECT_FALSE(is.getLine(buf));
    EXPECT_TRUE(is.isEof());

    // getAll finds the end even when it shows only after a full window.
    UT_IFStream all(dir.file("exact").c_str(), UT_ISTREAM_ASCII);
    ASSERT_TRUE(all.getAll(buf));
    // Two windows of 65536 bytes.
    EXPECT_EQ(buf.length(), 131072);
    EXPECT_FALSE(all.isError());
}

TEST(UT_IStreamTest, GetString)
{
    struct Case
    {
        const char *in;
        bool ok;
        const char *text;
        // What utDrain must still find, which pins down how far getString read.
        const char *after;
    };
    // Inside quotes a backslash before a quote or another backslash is dropped, while an unknown
    // pair such as \q stays whole. In a bare word the backslash stays, as in ab\cd, but a leading
    // \" yields a literal quote and does not open a quoted string. A closing quote ends the token
    // even with text right behind it.
    const Case cases[] = {
        {"  \"a\\\"b\" tail", true, "a\"b", " tail"},
        {"ab\\cd e", true, "ab\\cd", " e"},
        {"\"\"x", true, "", "x"},
        {"\"abc", false, "abc", ""},
        {"\\\"x y", true, "\"x", " y"},
        {"\"a\\\\b\"", true, "a\\b", ""},
        {"\"a\\qb\"", true, "a\\qb", ""},
        {"a\\", true, "a\\", ""},
        {"\"a b\"c", true, "a b", "c"},
        {"mid\"quote x", true, "mid\"quote", " x"},
        {" \t\n ", false, "", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.in);
        UT_IStream is(c.in, (int64)::strlen(c.in), UT_ISTREAM_ASCII);
        UT_WorkBuffer buf;
        EXPECT_EQ(is.getString(buf), c.ok);
        // The text is not compared after a failure; the unterminated quote and the all-blank input
        // are judged by the result and by having consumed everything.
        if (c.ok)
        {
            EXPECT_STREQ(buf.buffer(), c.text);
        }
        EXPECT_EQ(utDrain(is), c.after);
    }
}

TEST(UT_IStreamTest, WordsAndComments)
{
    const std::string t = "  first\tsecond\n# a comment line\n  word #rest of line\nlast";
    UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
    UT_WorkBuffer buf;
    ASSERT_TRUE(is.getWord(buf));
    EXPECT_STREQ(buf.buffer(), "first");
    // The delimiter behind a word is left unread.
    EXPECT_EQ(is.peek(), '\t');
    ASSERT_TRUE(is.getNonCommentWord(buf, '#'));
    EXPECT_STREQ(buf.buffer(), "second");
    // Skips the blank, the whole comment line and the indent before finding the next word.
    ASSERT_TRUE(is.getNonCommentWord(buf, '#'));
    EXPECT_STREQ(buf.buffer(), "word");
    ASSERT_TRUE(is.getNonCommentWord(buf, '#'));
    EXPECT_STREQ(buf.buffer(), "last");
    EXPECT_FALSE(is.getNonCommentWord(buf, '#'));
    EXPECT_FALSE(is.getWord(buf));
    EXPECT_FALSE(is.skipLeadingWhitespace());

    const std::string l = "# comment\n\n  text # tail\nlast";
    UT_IStream ls(l.data(), (int64)l.size(), UT_ISTREAM_ASCII);
    // The result counts lines read, yet three physical lines give 2: the comment and the text
    // count, while the blank line is passed over as leading whitespace.
    EXPECT_EQ(ls.getNonCommentLine(buf, '#', true), 2);
    // Compares only the first four characters, leaving open whether the blank before the removed
    // comment remains.
    EXPECT_EQ(std::string(buf.buffer()).substr(0, 4), "text");
    EXPECT_EQ(std::string(buf.buffer()).find('#'), std::string::npos);
    EXPECT_EQ(ls.getNonCommentLine(buf, '#', false), 1);
    EXPECT_STREQ(buf.buffer(), "last");
    EXPECT_EQ(ls.getNonCommentLine(buf, '#', true), 0);
    EXPECT_TRUE(buf.isEmpty());

    const std::string c = "#only\n#comments\n";
    UT_IStream cs(c.data(), (int64)c.size(), UT_ISTREAM_ASCII);
    // Two comment lines were read but neither held text, so a result above zero does not promise
    // content; callers have to look at the buffer too.
    EXPECT_EQ(cs.getNonCommentLine(buf, '#', true), 2);
    EXPECT_TRUE(buf.isEmpty());
}

// ---------------------------------------------------------------------------
// State

TEST(UT_IStreamTest, ErrorIsSticky)
{
    // With the flag set, the parsing and block readers return nothing and isEof reports true
    // although bytes remain. Clearing it resumes at the current position.
    const std::string t = "abc def";
    UT_IStream is(t.data(), (int64)t.size(), UT_ISTREAM_ASCII);
    EXPECT_EQ(is.getc(), 'a');
    is.setError();
    UT_WorkBuffer buf;
    EXPECT_FALSE(is.getWord(buf));
    char c;
    EXPECT_EQ(is.bread(&c, 1), 0);
    EXPECT_TRUE(is.isEof());
    // The direct byte reads ignore the flag.
    EXPECT_EQ(is.getc(), 'b');
    EXPECT_EQ(is.peek(), 'c');
    is.clearError();
    ASSERT_TRUE(is.getWord(buf));
    // 'a' and 'b' went through getc, so the word that is left starts at 'c'.
    EXPECT_STREQ(buf.buffer(), "c");
    is.setError();
    // A successful seek clears the flag by itself, with no call to clearError.
    EXPECT_TRUE(is.seekg(4, 0));
    ASSERT_TRUE(is.getWord(buf));
    EXPECT_STREQ(buf.buffer(), "def");
}

TEST(UT_IStreamTest, ReadModeStack)
{
    // The cast selects the const char * constructor, as a bare nullptr would also suit FILE *. A
    // null pointer gives an empty binary stream without an error.
    UT_IStream is((const char *)nullptr);
    EXPECT_TRUE(is.isBinary());
    EXPECT_TRUE(is.isEof());
    EXPECT_FALSE(is.isError());
    // Popping with nothing pushed must leave the mode alone; the same is repeated after the
    // balanced pops below.
    is.popBinary();
    EXPECT_TRUE(is.isBinary());
    // Pushed modes nest: the first pop uncovers ASCII, the second the mode given at construction.
    is.pushBinary(UT_ISTREAM_ASCII);
    is.pushBinary(UT_ISTREAM_BINARY);
    EXPECT_TRUE(is.isBinary());
    is.popBinary();
    EXPECT_FALSE(is.isBinary());
    is.popBinary();
    EXPECT_TRUE(is.isBinary());
    is.popBinary();
    EXPECT_TRUE(is.isBinary());

    is.setLabel("name");
    EXPECT_STREQ(is.getLabel(), "name");
    is.setLabel(nullptr);
    EXPECT_EQ(is.getLabel(), nullptr);
    is.pushOperation("loading");
    is.popOperation();
    // One pop more than was pushed; the test only needs it to return.
    is.popOperation();
}

TEST(UT_IStreamTest, MemorySeeks)
{
    const std::string t = "01234";
    UT_IStream is(t.data(), 5, UT_ISTREAM_BINARY);
    // Origins are 0 for the start, 1 for the current position and 2 for the end. Offset 5 in five
    // bytes is the end itself and valid; 6 is not.
    EXPECT_TRUE(is.seekg(5, 0));
    EXPECT_TRUE(is.isEof());
    EXPECT_FALSE(is.seekg(6, 0));
    EXPECT_TRUE(is.isError());
    EXPECT_FALSE(is.seekg(-1, 0));
    // Works although the two seeks before it failed, since a good seek resets the error.
    EXPECT_TRUE(is.seekg(-1, 2));
    EXPECT_EQ(utDrain(is), "4");
    // 7 is none of the three origins.
    EXPECT_FALSE(is.seekg(0, 7));

    // Relative seeks count from what was consumed.
    ASSERT_TRUE(is.seekg(0, 0));
    EXPECT_EQ(is.getc(), '0');
    EXPECT_EQ(is.getc(), '1');
    EXPECT_EQ(is.tellg(), 2);
    ASSERT_TRUE(is.seekg(1, 1));
    EXPECT_EQ(is.getc(), '3');
    ASSERT_TRUE(is.seekg(-3, 1));
    EXPECT_EQ(is.getc(), '1');
    // Returns how far it really went back: only two bytes lie before the position, not ten.
    EXPECT_EQ(is.unwind(10), 2);
    EXPECT_EQ(is.tellg(), 0);
    EXPECT_FALSE(is.seekg(INT64_MAX, 1));

    // The length of 5 is ignored when the pointer is null.
    UT_IStream none(nullptr, 5, UT_ISTREAM_BINARY);
    EXPECT_TRUE(none.isEof());
    EXPECT_EQ(none.getc(), -1);
    UT_WorkBuffer wb;
    wb.strcpy("from a work buffer");
    UT_IStream ws(wb, UT_ISTREAM_ASCII);
    UT_WorkBuffer out;
    ASSERT_TRUE(ws.getAll(out));
    EXPECT_STREQ(out.buffer(), "from a work buffer");
}

TEST(UT_IStreamTest, SubStreams)
{
    std::string block(200, '\0');
    // Each byte holds its own index, so a value read through a range tells its absolute position:
    // 103 can only come from offset 103.
    for (int i = 0; i < 200; ++i)
        block[i] = (char)i;
    UT_IStream is(block.data(), 200, UT_ISTREAM_BINARY);

    // Covers bytes 100 to 109. Positions in the sub-stream count from its own start.
    UT_IStream *sub = is.getSubStream(100, 10);
    EXPECT_EQ(sub->tellg(), 0);
    char b[16];
    ASSERT_EQ(sub->bread(b, 4), 4);
    EXPECT_EQ(b[0], 100);
    EXPECT_EQ(b[3], 103);
    EXPECT_EQ(sub->tellg(), 4);
    // No unwinding past what the range handed out.
    EXPECT_EQ(sub->unwind(50), 4);
    EXPECT_EQ(sub->getc(), 100);
    // Two before the range's end of 10 is position 8, so the read of 16 below yields only 108 and
    // 109.
    ASSERT_TRUE(sub->seekg(-2, 2));
    EXPECT_EQ(sub->tellg(), 8);
    EXPECT_EQ(sub->bread(b, 16), 2);
    EXPECT_EQ(b[0], 108);
    EXPECT_EQ(b[1], 109);
    EXPECT_TRUE(sub->isEof());

    // Before the start fails and leaves nothing; past the end is empty.
    EXPECT_FALSE(sub->seekg(-1, 0));
    EXPECT_EQ(sub->getc(), -1);
    // Seeking past the end succeeds in a range and simply finds nothing, whereas the memory stream
    // in MemorySeeks refuses it.
    EXPECT_TRUE(sub->seekg(20, 0));
    EXPECT_FALSE(sub->isError());
    EXPECT_EQ(sub->bread(b, 1), 0);
    EXPECT_TRUE(sub->isEof());
    ASSERT_TRUE(sub->seekg(5, 0));
    EXPECT_EQ(sub->getc(), 105);

    // A range of a range.
    UT_IStream *inner = sub->getSubStream(2, 3);
    UT_WorkBuffer all;
    ASSERT_TRUE(inner->getAll(all));
    ASSERT_EQ(all.length(), 3);
    // The offset 2 counts from the start of sub, not from its current position 6: 100 + 2 = 102.
    EXPECT_EQ(all.buffer()[0], 102);
    EXPECT_EQ(all.buffer()[2], 104);
    delete sub; // the inner range keeps its source alive
    EXPECT_TRUE(inner->seekg(0, 0));
    EXPECT_EQ(inner->getc(), 102);
    delete inner;

    // Negative or unreachable ranges read nothing.
    UT_IStream *bad = is.getSubStream(300, 5);
    EXPECT_TRUE(bad->isEof());
    delete bad;
    bad = is.getSubStream(10, -5);
    EXPECT_EQ(bad->getc(), -1);
    delete bad;
}

TEST(UT_IStreamTest, FileStreams)
{
    UT_StreamTempDir dir;
    const std::string missing = dir.file("missing");
    utWriteFile(dir.file("a"), "alpha\nbeta\n");
    utWriteFile(dir.file("b"), "gamma");

    // Never opened: at its end but not in error, and closing it succeeds.
    UT_IFStream none;
    EXPECT_FALSE(none.isError());
    EXPECT_TRUE(none.isEof());
    EXPECT_TRUE(none.close());

    UT_IFStream is(missing.c_str(), UT_ISTREAM_ASCII);
    EXPECT_TRUE(is.isError());
    // The label holds the path even though opening failed, so messages can still name the file.
    EXPECT_STREQ(is.getLabel(), missing.c_str());
    UT_WorkBuffer buf;
    EXPECT_FALSE(is.getLine(buf));

    // Reopening the failed stream has to clear its error, or the getLine below would return false.
    ASSERT_TRUE(is.open(dir.file("a").c_str(), UT_ISTREAM_ASCII));
    EXPECT_FALSE(is.isBinary());
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "alpha");
    // "alpha" and its newline make six bytes; the position is what was consumed, not what was
    // loaded.
    EXPECT_EQ(is.tellg(), 6);
    // Opens over a file that is still open: the new content and the new mode replace the old ones.
    ASSERT_TRUE(is.open(dir.file("b").c_str(), UT_ISTREAM_BINARY));
    EXPECT_TRUE(is.isBinary());
    ASSERT_TRUE(is.getWord(buf));
    EXPECT_STREQ(buf.buffer(), "gamma");
    EXPECT_TRUE(is.close());
    EXPECT_TRUE(is.isEof());
    EXPECT_FALSE(is.open(missing.c_str(), UT_ISTREAM_BINARY));
    EXPECT_FALSE(is.open(nullptr, UT_ISTREAM_BINARY));

    // A FILE the caller owns, with seeks.
    FILE *fp = ::fopen(dir.file("a").c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    {
        // The inner scope ends this stream before the caller closes the FILE, so it never outlives
        // what it reads from.
        UT_IStream fs(fp, UT_ISTREAM_ASCII);
        ASSERT_TRUE(fs.seekg(6, 0));
        ASSERT_TRUE(fs.getLine(buf));
        EXPECT_STREQ(buf.buffer(), "beta");
        // The file has 11 bytes, so five before the end is offset 6, the 'b' of "beta". After that
        // getc the position is 7, and two more lands on the 'a' at 9.
        ASSERT_TRUE(fs.seekg(-5, 2));
        EXPECT_EQ(fs.getc(), 'b');
        ASSERT_TRUE(fs.seekg(2, 1));
        EXPECT_EQ(fs.getc(), 'a');
    }
    ::fclose(fp);

    UT_IStream nullfile((FILE *)nullptr, UT_ISTREAM_BINARY);
    char c;
    // A null FILE yields no bytes and, unlike null memory, an error.
    EXPECT_EQ(nullfile.bread(&c, 1), 0);
    EXPECT_TRUE(nullfile.isError());
}

TEST(UT_IStreamTest, MixedSmallAndLargeReads)
{
    UT_StreamTempDir dir;
    const std::string data = utRecords(300000);
    utWriteFile(dir.file("data"), data);
    UT_IFStream is(dir.file("data").c_str(), UT_ISTREAM_BINARY);
    std::string got;
    std::string chunk(100000, '\0');
    // Alternates one getc with a block of 100000 or 7 bytes, so that buffered bytes and large
    // reads must join without a gap or a repeat.
    for (int round = 0; !is.isEof(); ++round)
    {
        int c = is.getc();
        // Covers an end that shows only when a byte is asked for.
        if (c < 0)
            break;
        got.push_back((char)c);
        int64 want = round % 2 ? 7 : (int64)chunk.size();
        // The last large block comes short, so only the n bytes delivered are appended.
        int64 n = is.bread(&chunk[0], want);
        got.append(chunk.data(), (size_t)n);
    }
    EXPECT_EQ(got, data);
}

// A read that runs past the load window goes to the device; a seek back a
// few bytes afterwards must land in those bytes, not in the old window.
TEST(UT_IStreamTest, SeekBackAfterAReadPastTheWindow)
{
    UT_StreamTempDir dir;
    const std::string data = utRecords(3000000);
    utWriteFile(dir.file("plain"), data);
    utWriteFile(dir.file("packed.gz"), utDeflate(data, 31));
    for (bool packed : {false, true})
    {
        SCOPED_TRACE(packed ? "gzip" : "plain");
        UT_IFStream file(dir.file(packed ? "packed.gz" : "plain").c_str(), UT_ISTREAM_BINARY);
        // Null for the plain file; otherwise a stream that the test owns and that reads through
        // file.
        UT_IStream *gz = packed ? file.getGzipStream() : nullptr;
        UT_IStream &is = gz ? *gz : file;
        // Loads the first window, so that the big read below begins with buffered bytes. The cast
        // matches getc, which returns values from 0 to 255.
        ASSERT_EQ(is.getc(), (uchar)data[0]);
        std::string chunk(1200000, '\0');
        ASSERT_EQ(is.bread(&chunk[0], (int64)chunk.size()), (int64)chunk.size());
        // One byte from getc plus the block: 1200001.
        const int64 pos = (int64)chunk.size() + 1;
        EXPECT_EQ(is.tellg(), pos);
        ASSERT_TRUE(is.seekg(-5, 1));
        EXPECT_EQ(is.getc(), (uchar)data[pos - 5]);
        ASSERT_TRUE(is.seekg(pos - 2, 0));
        EXPECT_EQ(is.getc(), (uchar)data[pos - 2]);
        // Runs while file still exists; for the plain case it deletes null, which does nothing.
        delete gz;
    }
}

TEST(UT_IStreamTest, StandardStreams)
{
    std::istringstream ss("12 34\nline\n");
    UT_IStream is(ss, UT_ISTREAM_ASCII);
    int v[2];
    ASSERT_EQ(is.aread(v, 2), 2);
    EXPECT_EQ(v[1], 34);
    UT_WorkBuffer buf;
    ASSERT_TRUE(is.getLine(buf));
    // Reading the numbers stopped right after "34", so the first getLine gets the empty rest of
    // that line.
    EXPECT_STREQ(buf.buffer(), "");
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "line");
    EXPECT_FALSE(is.getLine(buf));
    // The end has been reached by now; seeking back to offset 3 must make the stream readable
    // again.
    ASSERT_TRUE(is.seekg(3, 0));
    ASSERT_TRUE(is.getWord(buf));
    EXPECT_STREQ(buf.buffer(), "34");

    // Standard input: one shared buffer that outlives its streams.
    UT_IStreamBuf *a = UT_IStreamBuf::fileBuf(stdin);
    UT_IStreamBuf *b = UT_IStreamBuf::istreamBuf(std::cin);
    EXPECT_EQ(a, b);
    // Taken as a baseline rather than assumed, because the buffer is shared and may have other
    // holders.
    int refs = a->getRefCount();
    {
        UT_IStream s1(stdin, UT_ISTREAM_ASCII);
        UT_IStream s2(std::cin, UT_ISTREAM_BINARY);
        // One reference per stream, given back when the block ends.
        EXPECT_EQ(a->getRefCount(), refs + 2);
    }
    EXPECT_EQ(a->getRefCount(), refs);
    b->decRef();
    a->decRef();
    UT_IStreamBuf *again = UT_IStreamBuf::fileBuf(stdin);
    // The same buffer returns although both references taken above were released.
    EXPECT_EQ(again, a);
    again->decRef();
}

// A stream pointed at other memory reads those bytes from their start with
// no error left; one whose buffer is shared leaves the sharer as it was.
TEST(UT_IStreamTest, ReadMemoryStartsOverOnOtherBytes)
{
    const std::string first = "abcdef", second = "0123456789";
    UT_IStream is(first.data(), (int64)first.size(), UT_ISTREAM_BINARY);
    char b[16];
    ASSERT_EQ(is.bread(b, 4), 4);
    // Fails on purpose, so that readMemory has both a used position and an error to reset.
    EXPECT_FALSE(is.seekg(-1, 0));
    EXPECT_TRUE(is.isError());
    is.readMemory(second.data(), (int64)second.size());
    EXPECT_FALSE(is.isError());
    EXPECT_EQ(is.tellg(), 0);
    ASSERT_EQ(is.bread(b, 10), 10);
    EXPECT_EQ(std::string(b, 10), second);
    EXPECT_TRUE(is.isEof());
    is.readMemory(nullptr, 0);
    EXPECT_TRUE(is.isEof());
    EXPECT_FALSE(is.isError());

    UT_IStream outer(first.data(), (int64)first.size(), UT_ISTREAM_BINARY);
    // The range shares the buffer of outer, so the switch below must not redirect or rewind it: it
    // still reads bytes 1 to 3 of the first text.
    UT_IStream *sub = outer.getSubStream(1, 3);
    outer.readMemory(second.data(), (int64)second.size());
    EXPECT_EQ(outer.getc(), '0');
    ASSERT_EQ(sub->bread(b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "bcd");
    delete sub;
}
