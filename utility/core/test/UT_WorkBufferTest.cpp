/*
 * Checks a growable text buffer that tracks its length next to a null-terminated array. The tests
 * build text by appending, formatting, writing by index and reading lines, then compare content,
 * length and capacity, because these can go wrong separately. Editing through a raw pointer goes
 * through lock and release, where the argument of release decides if the length is measured again.
 * Lines come from standard streams, C files and an in-memory stream. The words that cmdGetLine
 * splits out point into the buffer, so buffer and argument list have to be used as a pair.
 */
#include "UT_WorkBuffer.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_WorkArgs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes text to an unnamed temporary file and rewinds it.
FILE *
tempFileWith(const std::string &text)
{
    // tmpfile returns null when it fails, and that is passed on, so callers check the result
    // before reading. The rewind is also what permits the switch from writing to reading on one
    // stream.
    FILE *fp = tmpfile();
    if (fp)
    {
        fwrite(text.data(), 1, text.size(), fp);
        rewind(fp);
    }
    return fp;
}

std::vector<std::string>
readAllLines(std::istream &is)
{
    std::vector<std::string> lines;
    UT_WorkBuffer wb;
    // The same buffer takes each line in turn, so the text is copied out by length before the next
    // getline replaces it.
    while (wb.getline(is))
        lines.push_back(std::string(wb.buffer(), wb.length()));
    return lines;
}

std::vector<std::string>
readAllLines(FILE *fp)
{
    std::vector<std::string> lines;
    UT_WorkBuffer wb;
    while (wb.getline(fp))
        lines.push_back(std::string(wb.buffer(), wb.length()));
    return lines;
}

} // namespace

TEST(UT_WorkBuffer, StartsEmptyWithInlineCapacity)
{
    UT_WorkBuffer wb;
    EXPECT_EQ(wb.length(), 0);
    EXPECT_EQ(wb.capacity(), 2000);
    EXPECT_STREQ(wb.buffer(), "");
    EXPECT_TRUE(wb.isNullTerminated());
    EXPECT_FALSE(wb.isLocked());
}

TEST(UT_WorkBuffer, AppendDoublesAndReserveIsExact)
{
    UT_WorkBuffer wb;
    // 1999 characters and the terminator fill the 2000 bytes exactly; one more character forces
    // the move out of the inline storage.
    for (int i = 0; i < 1999; ++i)
        wb.append(char('a' + i % 26));
    EXPECT_EQ(wb.capacity(), 2000);
    const char *inline_storage = wb.buffer();
    wb.append('x');
    EXPECT_EQ(wb.length(), 2000);
    EXPECT_EQ(wb.capacity(), 4000);
    EXPECT_NE(wb.buffer(), inline_storage);
    EXPECT_EQ(wb.buffer()[0], 'a');
    EXPECT_EQ(wb.buffer()[1998], char('a' + 1998 % 26));
    EXPECT_EQ(wb.buffer()[1999], 'x');
    EXPECT_TRUE(wb.isNullTerminated());

    wb.reserve(5000);
    EXPECT_EQ(wb.capacity(), 5000);
    wb.reserve(100);
    wb.reserve(0);
    EXPECT_EQ(wb.capacity(), 5000);
    EXPECT_EQ(wb.length(), 2000);

    // A block append beyond the capacity doubles until it fits.
    std::string big(12000, 'q');
    // 2000 + 12000 characters and a terminator need 14001 bytes, so 5000 doubles to 10000 and then
    // to 20000. reserve, in contrast, takes the size as given.
    wb.append(big.data(), (int)big.size());
    EXPECT_EQ(wb.capacity(), 20000);
    EXPECT_EQ(wb.length(), 14000);
    EXPECT_EQ((int)strlen(wb.buffer()), 14000);
}

TEST(UT_WorkBuffer, InlineTextOperations)
{
    UT_WorkBuffer wb;
    wb.strcpy("hello world", 5);
    EXPECT_STREQ(wb.buffer(), "hello");
    wb.strncat(", there", 3);
    EXPECT_STREQ(wb.buffer(), "hello, t");
    EXPECT_EQ(wb.length(), 8);
    wb.strncat("ab", 10);
    EXPECT_STREQ(wb.buffer(), "hello, tab");
    EXPECT_EQ(wb.length(), 10);
    wb.strcpy("xy", 10);
    EXPECT_STREQ(wb.buffer(), "xy");
    EXPECT_EQ(wb.length(), 2);
    wb.strcat("z");
    wb.append("w", 1);
    EXPECT_STREQ(wb.buffer(), "xyzw");
    wb.clear();
    EXPECT_EQ(wb.length(), 0);
    EXPECT_STREQ(wb.buffer(), "");

    std::ostringstream os;
    wb.strcpy("out");
    os << wb;
    EXPECT_EQ(os.str(), "out");
}

TEST(UT_WorkBuffer, LockRefusesEditsAndReleaseRecomputes)
{
    UT_WorkBuffer wb;
    wb.strcpy("abc");
    char *p = wb.lock(0, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(wb.isLocked());

    // Under the lock these calls must leave text and length alone, since growing could move the
    // storage that p points into. appendSprintf still returns the 2 characters its text would
    // take.
    wb.append('x');
    wb.append("yz", 2);
    wb.clear();
    wb.protectedStrcat("q r");
    EXPECT_EQ(wb.appendSprintf("%d", 42), 2);
    wb.write(10, 'w');
    wb.strcpy("other");
    EXPECT_STREQ(wb.buffer(), "abc");
    EXPECT_EQ(wb.length(), 3);

    // The 8 bytes include the terminator, which release(true) needs to find the new length of 7.
    memcpy(p, "written", 8);
    wb.release(true);
    EXPECT_FALSE(wb.isLocked());
    EXPECT_EQ(wb.length(), 7);
    EXPECT_STREQ(wb.buffer(), "written");

    // Nested locks: only the outer release recomputes.
    p = wb.lock(2, 10);
    wb.lock();
    // p starts at offset 2, so the text becomes "wr" plus "XY". The inner release leaves the
    // length at 7, and the outer one measures 4.
    memcpy(p, "XY", 3);
    wb.release(true);
    EXPECT_EQ(wb.length(), 7);
    wb.release(true);
    EXPECT_EQ(wb.length(), 4);
    EXPECT_STREQ(wb.buffer(), "wrXY");

    // Release without recompute keeps the old length.
    p = wb.lock();
    p[1] = '\0';
    wb.release(false);
    EXPECT_EQ(wb.length(), 4);
    EXPECT_EQ(strlen(wb.buffer()), 1u);
    EXPECT_TRUE(wb.isNullTerminated());
    p = wb.lock();
    // Index 4 is the terminator's place for a length of 4. isNullTerminated goes by that place and
    // not by the first NUL, so it was true after the cut at index 1 and turns false now.
    p[4] = 'x';
    wb.release(false);
    EXPECT_FALSE(wb.isNullTerminated());
}

TEST(UT_WorkBuffer, LockGrowsToOffsetPlusSize)
{
    UT_WorkBuffer wb;
    wb.strcpy("keep");
    char *p = wb.lock(4, 3000);
    EXPECT_EQ(wb.capacity(), 3004);
    EXPECT_EQ(p, wb.buffer() + 4);
    // The run of z covers p[0] to p[2998] and the NUL takes the last byte asked for, which gives 4
    // + 2999 = 3003 characters.
    memset(p, 'z', 2999);
    p[2999] = '\0';
    wb.release(true);
    EXPECT_EQ(wb.length(), 3003);
    EXPECT_EQ(strncmp(wb.buffer(), "keepzz", 6), 0);
}

// Lengths past the 32-bit limit are refused before anything is copied or
// allocated: the buffer keeps its text and the call reports false.
TEST(UT_WorkBuffer, GrowthPastTheLengthLimitIsRefused)
{
    UT_WorkBuffer buf;
    buf.append("0123456789");
    const char small[4] = {'a', 'b', 'c', 'd'};
    // 10 + (maxLength() - 5) is already 5 too many, and with INT32_MAX an int sum would overflow.
    // small has just 4 bytes, so the refusal has to come before the source is read to that count.
    const int counts[] = {UT_WorkBuffer::maxLength() - 5, UT_WorkBuffer::maxLength(), INT32_MAX};
    for (int count : counts)
    {
        SCOPED_TRACE(count);
        EXPECT_FALSE(buf.append(small, count));
        EXPECT_EQ(buf.length(), 10);
        EXPECT_STREQ(buf.buffer(), "0123456789");
    }
    buf.write(INT32_MAX - 1, 'x');
    EXPECT_EQ(buf.length(), 10);
    EXPECT_EQ(buf.lock(INT32_MAX - 4, 100), nullptr);
    // release is called although lock returned null; the append that follows would be refused if
    // the buffer were still locked.
    buf.release();
    EXPECT_TRUE(buf.append(small, 4));
    EXPECT_STREQ(buf.buffer(), "0123456789abcd");
}

TEST(UT_WorkBuffer, WriteExtendsWithClearedGapAndTruncatesOnNul)
{
    UT_WorkBuffer wb;
    // Dirty the inline storage first so a missing clear would show.
    wb.strcpy("0123456789abcdef");
    wb.clear();

    wb.write(10, 'c');
    EXPECT_EQ(wb.length(), 11);
    EXPECT_EQ(wb.buffer()[10], 'c');
    EXPECT_EQ(wb.buffer()[11], '\0');
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(wb.buffer()[i], '\0') << "index " << i;

    wb.strcpy("abcdef");
    wb.write(3, '\0');
    EXPECT_EQ(wb.length(), 3);
    EXPECT_STREQ(wb.buffer(), "abc");

    wb.write(1, 'X');
    EXPECT_STREQ(wb.buffer(), "aXc");
    EXPECT_EQ(wb.length(), 3);

    wb.write(-1, 'Z');
    EXPECT_STREQ(wb.buffer(), "aXc");

    // Writing at the end appends.
    wb.write(3, 'd');
    EXPECT_STREQ(wb.buffer(), "aXcd");
    EXPECT_EQ(wb.length(), 4);

    // Far beyond the capacity: doubles and clears the whole gap.
    wb.write(4500, 'e');
    EXPECT_EQ(wb.length(), 4501);
    // 4501 characters and a terminator do not fit 4000, so doubling goes from 2000 through 4000 to
    // 8000.
    EXPECT_EQ(wb.capacity(), 8000);
    EXPECT_EQ(wb.buffer()[4500], 'e');
    EXPECT_EQ(wb.buffer()[4501], '\0');
    for (int i = 4; i < 4500; ++i)
        ASSERT_EQ(wb.buffer()[i], '\0') << "index " << i;
}

TEST(UT_WorkBuffer, ProtectedStrcat)
{
    struct Case
    {
        const char *text;
        bool force;
        const char *expected;
    };
    // Quotes are added for an empty or null text, for a space, tab, vertical tab or form feed, or
    // when force is set; a carriage return is not enough. Double quotes and backslashes get a
    // backslash in front with or without the outer quotes, as the row with back and slash shows.
    const Case cases[] = {
        {"plain", false, "plain"},
        {"plain", true, "\"plain\""},
        {"", false, "\"\""},
        {nullptr, false, "\"\""},
        {"two words", false, "\"two words\""},
        {"tab\there", false, "\"tab\there\""},
        {"v\vf\f", false, "\"v\vf\f\""},
        {"cr\r", false, "cr\r"},
        {"say \"hi\"", false, "\"say \\\"hi\\\"\""},
        {"back\\slash", false, "back\\\\slash"},
        {"q\"", true, "\"q\\\"\""},
    };
    for (const Case &c : cases)
    {
        UT_WorkBuffer wb;
        wb.strcpy(">");
        wb.protectedStrcat(c.text, c.force);
        EXPECT_EQ(std::string(wb.buffer()), std::string(">") + c.expected)
            << (c.text ? c.text : "(null)");
        EXPECT_EQ(wb.length(), (int)strlen(wb.buffer()));
    }

    // Growth past the inline storage.
    UT_WorkBuffer wb;
    // Quote characters without whitespace are escaped but not wrapped, so each of the 3000 takes
    // two places: 6000 in total, ending in a backslash and a quote.
    std::string many(3000, '"');
    wb.protectedStrcat(many.c_str());
    EXPECT_EQ(wb.length(), 6000);
    EXPECT_EQ(wb.buffer()[5999], '"');
    EXPECT_EQ(wb.buffer()[5998], '\\');
}

TEST(UT_WorkBuffer, SprintfGrowsByDoubling)
{
    UT_WorkBuffer wb;
    std::string big(5000, 'x');
    EXPECT_EQ(wb.sprintf("%s", big.c_str()), 5000);
    EXPECT_EQ(wb.length(), 5000);
    EXPECT_EQ(wb.capacity(), 8000);
    EXPECT_EQ(std::string(wb.buffer()), big);

    // Fits at capacity - 17 characters; one more needs the next size.
    UT_WorkBuffer a;
    std::string s1983(1983, 'y');
    EXPECT_EQ(a.sprintf("%s", s1983.c_str()), 1983);
    EXPECT_EQ(a.capacity(), 2000);
    UT_WorkBuffer b;
    std::string s1984(1984, 'y');
    EXPECT_EQ(b.sprintf("%s", s1984.c_str()), 1984);
    EXPECT_EQ(b.capacity(), 4000);
    EXPECT_EQ(b.length(), 1984);

    // Replaces, not appends.
    EXPECT_EQ(b.sprintf("%d-%s", 7, "z"), 3);
    EXPECT_STREQ(b.buffer(), "7-z");
    EXPECT_EQ(b.sprintf("%s", ""), 0);
    EXPECT_EQ(b.length(), 0);
}

TEST(UT_WorkBuffer, SprintfRetryKeepsEveryArgument)
{
    // The retry after growing must see the arguments afresh: every value
    // after the long one has to come out right.
    std::string big(7000, 'b');
    UT_WorkBuffer wb;
    // A va_list is used up by the first formatting pass, so a second pass over the same one would
    // read wrong values. The numbers and "tail" behind the long text expose that.
    int n = wb.sprintf("%d|%s|%d|%s|%.2f", 11, big.c_str(), 22, "tail", 0.5);
    std::string expected = "11|" + big + "|22|tail|0.50";
    EXPECT_EQ(n, (int)expected.size());
    EXPECT_EQ(std::string(wb.buffer(), wb.length()), expected);

    UT_WorkBuffer ap;
    ap.strcpy("head:");
    n = ap.appendSprintf("%s/%d/%s", big.c_str(), 33, "end");
    EXPECT_EQ(n, (int)big.size() + 7);
    EXPECT_EQ(std::string(ap.buffer(), ap.length()),
              "head:" + big + "/33/end");
}

TEST(UT_WorkBuffer, AppendSprintfMayReadItsOwnText)
{
    UT_WorkBuffer wb;
    wb.strcpy("ab");
    // The argument points into the buffer being written. Formatting straight into the tail would
    // overwrite the terminator that ends "ab", and %s would read on into its own output.
    EXPECT_EQ(wb.appendSprintf("[%s]", wb.buffer()), 4);
    EXPECT_STREQ(wb.buffer(), "ab[ab]");

    std::string big(1500, 'k');
    wb.strcpy(big.c_str());
    // 1500 + 1500 characters exceed 2000, so the storage has to grow while %s still refers to the
    // old text, which must stay readable until it has been formatted.
    wb.appendSprintf("%s", wb.buffer());
    EXPECT_EQ(wb.length(), 3000);
    EXPECT_EQ(std::string(wb.buffer()), big + big);
}

TEST(UT_WorkBuffer, CopyIntoCharArray)
{
    UT_WorkBuffer wb;
    wb.strcpy("abcdef");
    char out[8];
    memset(out, '#', sizeof(out));
    // The size counts the terminator: 4 leaves room for "abc", and out[4] must keep its mark. Size
    // 0 further down writes nothing, not even a terminator.
    wb.copyIntoString(out, 4);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[4], '#');
    wb.copyIntoString(out, 8);
    EXPECT_STREQ(out, "abcdef");
    out[0] = '#';
    wb.copyIntoString(out, 0);
    EXPECT_EQ(out[0], '#');
}

TEST(UT_WorkBuffer, CopyIntoUTString)
{
    UT_WorkBuffer wb;
    wb.strcpy("first");
    UT_String s;
    wb.copyIntoString(s);
    EXPECT_TRUE(s.isHard());
    EXPECT_STREQ(s.buffer(), "first");
    EXPECT_NE(s.buffer(), wb.buffer());

    // Only length characters are taken, even when more text follows.
    char *p = wb.lock();
    // release(false) keeps the length of 5 from "first", so "longer text" is copied as "longe".
    strcpy(p, "longer text");
    wb.release(false);
    wb.copyIntoString(s);
    EXPECT_STREQ(s.buffer(), "longe");

    UT_WorkBuffer empty;
    empty.copyIntoString(s);
    ASSERT_NE(s.buffer(), nullptr);
    EXPECT_STREQ(s.buffer(), "");
}

TEST(UT_WorkBuffer, StrcatFirstWord)
{
    UT_WorkBuffer wb;
    wb.strcpy("<");
    wb.strcatFirstWord("  \t first second");
    EXPECT_STREQ(wb.buffer(), "<first");
    wb.strcatFirstWord(" \n ");
    wb.strcatFirstWord("");
    wb.strcatFirstWord(nullptr);
    EXPECT_STREQ(wb.buffer(), "<first");
    wb.strcatFirstWord("last");
    EXPECT_STREQ(wb.buffer(), "<firstlast");
}

TEST(UT_WorkBuffer, GetlineFromStream)
{
    // Gives four lines: the empty one is kept, the carriage return of a CRLF pair is dropped, and
    // the last counts though no newline follows.
    std::istringstream is("abc\n\nxyz\r\nlast");
    std::vector<std::string> lines = readAllLines(is);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "abc");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "xyz");
    EXPECT_EQ(lines[3], "last");

    std::istringstream empty("");
    UT_WorkBuffer wb;
    EXPECT_FALSE(wb.getline(empty));
}

TEST(UT_WorkBuffer, GetlineFromFile)
{
    // The text ends in a lone carriage return, which is dropped as well even though no newline
    // follows it.
    FILE *fp = tempFileWith("abc\n\nxyz\r\nlast\r");
    ASSERT_NE(fp, nullptr);
    std::vector<std::string> lines = readAllLines(fp);
    fclose(fp);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "abc");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "xyz");
    EXPECT_EQ(lines[3], "last");

    UT_WorkBuffer wb;
    EXPECT_FALSE(wb.getline((FILE *)nullptr));
}

TEST(UT_WorkBuffer, GetlineLongLines)
{
    // Longer than the inline storage and than one chunk.
    std::string l1(10000, 'a');
    // With the terminator, 1999 characters just fill the 2000 inline bytes, and 2000 characters
    // exceed them by one. The marks set in l1 show a misplaced piece that a run of equal letters
    // would hide.
    std::string l2(1999, 'b');
    std::string l3(2000, 'c');
    l1[4095] = 'M';
    l1[9999] = 'E';
    std::string text = l1 + "\n" + l2 + "\r\n" + l3 + "\n";

    std::istringstream is(text);
    std::vector<std::string> s = readAllLines(is);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], l1);
    EXPECT_EQ(s[1], l2);
    EXPECT_EQ(s[2], l3);

    FILE *fp = tempFileWith(text);
    ASSERT_NE(fp, nullptr);
    std::vector<std::string> f = readAllLines(fp);
    fclose(fp);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], l1);
    EXPECT_EQ(f[1], l2);
    EXPECT_EQ(f[2], l3);
}

TEST(UT_WorkBuffer, CmdGetLineSkipsEmptyAndCommentLines)
{
    const std::string text = "\n   # only a comment\na b # trailing\n"
                             "\n\tc\n";
    {
        std::istringstream is(text);
        UT_WorkBuffer wb;
        UT_WorkArgs args;
        int line = 0;
        ASSERT_TRUE(wb.cmdGetLine(is, args, line, "#", " \t"));
        EXPECT_EQ(line, 3);
        ASSERT_EQ(args.getArgc(), 2);
        EXPECT_STREQ(args.getArg(0), "a");
        EXPECT_STREQ(args.getArg(1), "b");
        EXPECT_EQ(args.getArg(2), nullptr);
        // Words point into the buffer.
        EXPECT_GE(args.getArg(0), wb.buffer());
        EXPECT_LT(args.getArg(1), wb.buffer() + wb.capacity());

        // This read reuses the buffer, so word pointers taken from the previous line must not be
        // used afterwards.
        ASSERT_TRUE(wb.cmdGetLine(is, args, line, "#", " \t"));
        EXPECT_EQ(line, 5);
        ASSERT_EQ(args.getArgc(), 1);
        EXPECT_STREQ(args.getArg(0), "c");

        EXPECT_FALSE(wb.cmdGetLine(is, args, line, "#", " \t"));
        EXPECT_EQ(args.getArgc(), 0);
        EXPECT_EQ(line, 5);
    }
    {
        // A FILE source also skips lines without words.
        FILE *fp = tempFileWith(text);
        ASSERT_NE(fp, nullptr);
        UT_WorkBuffer wb;
        UT_WorkArgs args;
        int line = 0;
        ASSERT_TRUE(wb.cmdGetLine(fp, args, line, "#", " \t"));
        EXPECT_EQ(line, 3);
        ASSERT_EQ(args.getArgc(), 2);
        EXPECT_STREQ(args.getArg(1), "b");
        ASSERT_TRUE(wb.cmdGetLine(fp, args, line, "#", " \t"));
        EXPECT_STREQ(args.getArg(0), "c");
        EXPECT_FALSE(wb.cmdGetLine(fp, args, line, "#", " \t"));
        fclose(fp);
        EXPECT_FALSE(wb.cmdGetLine((FILE *)nullptr, args, line));
    }
    {
        // And so does an input stream over memory.
        UT_IStream is(text.data(), (int64)text.size(), UT_ISTREAM_ASCII);
        UT_WorkBuffer wb;
        UT_WorkArgs args;
        int line = 0;
        ASSERT_TRUE(wb.cmdGetLine(is, args, line, "#", " \t"));
        EXPECT_EQ(line, 3);
        ASSERT_EQ(args.getArgc(), 2);
        EXPECT_STREQ(args.getArg(1), "b");
        ASSERT_TRUE(wb.cmdGetLine(is, args, line, "#", " \t"));
        EXPECT_EQ(line, 5);
        EXPECT_STREQ(args.getArg(0), "c");
        EXPECT_FALSE(wb.cmdGetLine(is, args, line, "#", " \t"));
    }
    {
        // Several comment characters; none given keeps the text.
        std::istringstream is("x;y z\n#q\n");
        UT_WorkBuffer wb;
        UT_WorkArgs args;
        int line = 0;
        // The semicolon starts a comment right after x, so y and z are dropped. With null in the
        // next call, # is an ordinary character.
        ASSERT_TRUE(wb.cmdGetLine(is, args, line, "#;", " "));
        ASSERT_EQ(args.getArgc(), 1);
        EXPECT_STREQ(args.getArg(0), "x");
        ASSERT_TRUE(wb.cmdGetLine(is, args, line, nullptr, " "));
        ASSERT_EQ(args.getArgc(), 1);
        EXPECT_STREQ(args.getArg(0), "#q");
    }
    UT_WorkBuffer wb;
    UT_WorkArgs args;
    int line = 0;
    EXPECT_FALSE(utCmdGetLine(wb, (std::istream *)nullptr, nullptr, args, line, "#", " "));
}

TEST(UT_WorkBuffer, GetNextToken)
{
    UT_WorkBuffer wb;
    const char *cur = "  ab, cd";
    // Leading separators are skipped and the one that ends the token is consumed, so cur is left
    // at " cd" without the comma.
    ASSERT_TRUE(wb.getNextToken(cur, " ,"));
    EXPECT_STREQ(wb.buffer(), "ab");
    EXPECT_STREQ(cur, " cd");
    ASSERT_TRUE(wb.getNextToken(cur, " ,"));
    EXPECT_STREQ(wb.buffer(), "cd");
    EXPECT_STREQ(cur, "");
    EXPECT_FALSE(wb.getNextToken(cur, " ,"));

    cur = "last,, ";
    ASSERT_TRUE(wb.getNextToken(cur, " ,"));
    EXPECT_STREQ(wb.buffer(), "last");
    // Only separators remain, so no token is found, but cur still moves to the end of the text.
    EXPECT_FALSE(wb.getNextToken(cur, " ,"));
    EXPECT_STREQ(cur, "");

    cur = " all of it";
    // With null separators nothing splits the text: the whole rest is one token, leading blank
    // included.
    ASSERT_TRUE(wb.getNextToken(cur, nullptr));
    EXPECT_STREQ(wb.buffer(), " all of it");
    EXPECT_STREQ(cur, "");

    cur = nullptr;
    EXPECT_FALSE(wb.getNextToken(cur, " "));
}

TEST(UT_WorkBuffer, StripComments)
{
    struct Case
    {
        const char *text;
        bool cut;
        const char *expected;
    };
    // The comment character counts only outside quotes and without a backslash before it. A quote
    // of the other kind inside quotes is plain text, an escaped quote opens nothing, and an
    // unclosed one protects the rest. The result tells whether something was cut; spaces before
    // the comment stay.
    const Case cases[] = {
        {"echo \"a # b\" # c", true, "echo \"a # b\" "},
        {"echo 'a # b' x", false, "echo 'a # b' x"},
        {"echo \\# b", false, "echo \\# b"},
        {"# all", true, ""},
        {"\"unclosed # b", false, "\"unclosed # b"},
        {"'mixed \" # ' # z", true, "'mixed \" # ' "},
        {"escaped \\\" # q", true, "escaped \\\" "},
        {"trailing \\", false, "trailing \\"},
        {"", false, ""},
    };
    for (const Case &c : cases)
    {
        UT_WorkBuffer wb;
        wb.strcpy(c.text);
        EXPECT_EQ(wb.stripComments('#'), c.cut) << c.text;
        EXPECT_STREQ(wb.buffer(), c.expected);
        EXPECT_EQ(wb.length(), (int)strlen(c.expected));
    }
    UT_WorkBuffer wb;
    wb.strcpy("a;b");
    EXPECT_TRUE(wb.stripComments(';'));
    EXPECT_STREQ(wb.buffer(), "a");
}
