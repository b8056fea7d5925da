/*
 * Checks UT_String from ownership to saved forms. A string either borrows its text or owns it
 * (hard), and an always-deep string copies what it is given; the first group fixes how
 * construction, assignment, harden and swap move between these states, mostly by comparing buffer
 * addresses. Later groups cover queries, number conversion, quoting, stream output and
 * parseInPlace, usually with tables of input and result. The last test feeds the bytes written by
 * save back into load, so a change to either must keep both in step.
 */
#include "UT_String.h"
#include "UT_IStream.h"
#include "UT_WorkArgs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

// ---------------------------------------------------------------------------
// Ownership and assignment
// ---------------------------------------------------------------------------

TEST(UT_StringOwnership, ConstructorForms)
{
    // A named array gives the source a known address, so equal pointers mean borrowed and
    // different pointers mean copied.
    char text[] = "hello";

    UT_String shallow(text);
    EXPECT_EQ(shallow.buffer(), text);
    EXPECT_FALSE(shallow.isHard());

    UT_String deep(text, 1);
    EXPECT_NE(deep.buffer(), text);
    EXPECT_TRUE(deep.isHard());
    EXPECT_STREQ(deep.buffer(), "hello");

    // A deep copy of null remains null, yet the string counts as an owner.
    UT_String deepNull(nullptr, 1);
    EXPECT_EQ(deepNull.buffer(), nullptr);
    EXPECT_TRUE(deepNull.isHard());

    // The length form owns whatever the deep flag says, and zero-fills
    // past a NUL in the source.
    UT_String cut(text, 0, 3);
    EXPECT_TRUE(cut.isHard());
    EXPECT_STREQ(cut.buffer(), "hel");
    UT_String longer("ab", 0, 6);
    EXPECT_STREQ(longer.buffer(), "ab");
    // With a length given, a null source yields an allocated empty text, unlike the deep form
    // above, where the buffer stays null.
    UT_String nullLen(nullptr, 0, 4);
    ASSERT_NE(nullLen.buffer(), nullptr);
    EXPECT_STREQ(nullLen.buffer(), "");
    UT_String zeroLen(text, 0, 0);
    EXPECT_STREQ(zeroLen.buffer(), "");
    EXPECT_TRUE(zeroLen.isHard());

    UT_String always(UT_String::ALWAYS_DEEP, text);
    EXPECT_TRUE(always.isAlwaysDeep());
    EXPECT_NE(always.buffer(), text);
    UT_String alwaysNull(UT_String::ALWAYS_DEEP);
    EXPECT_EQ(alwaysNull.buffer(), nullptr);
}

TEST(UT_StringOwnership, CopyBorrowsUnlessAlwaysDeep)
{
    UT_String owned("abc", 1);
    // Copying a plain string only borrows, even from an owner, so alias is usable only while the
    // text of owned lives.
    UT_String alias(owned);
    EXPECT_EQ(alias.buffer(), owned.buffer());
    EXPECT_FALSE(alias.isHard());

    UT_String always(UT_String::ALWAYS_DEEP, "abc");
    // The always-deep property travels with the copy, which therefore gets its own buffer at once.
    UT_String copy(always);
    EXPECT_TRUE(copy.isAlwaysDeep());
    EXPECT_TRUE(copy.isHard());
    EXPECT_NE(copy.buffer(), always.buffer());
    EXPECT_STREQ(copy.buffer(), "abc");

    // Assignment into an always-deep string copies; into a plain one borrows.
    UT_String dst(UT_String::ALWAYS_DEEP, "old");
    dst = owned;
    EXPECT_NE(dst.buffer(), owned.buffer());
    EXPECT_STREQ(dst.buffer(), "abc");
    // plain first owns "x"; after the assignment it borrows from owned and is no longer hard, so
    // ownership depends on the last assignment.
    UT_String plain("x", 1);
    plain = owned;
    EXPECT_EQ(plain.buffer(), owned.buffer());
    EXPECT_FALSE(plain.isHard());

    const char *lit = "lit";
    plain = lit;
    EXPECT_EQ(plain.buffer(), lit);
    dst = lit;
    EXPECT_NE(dst.buffer(), lit);
    EXPECT_STREQ(dst.buffer(), "lit");
    // The cast selects the const char * overload. The result is a null buffer, not an empty text,
    // even for an always-deep string.
    dst = (const char *)nullptr;
    EXPECT_EQ(dst.buffer(), nullptr);
}

TEST(UT_StringOwnership, AssignFromOwnAliasKeepsText)
{
    // An always-deep string assigned a borrower of its own text must copy
    // before it frees.
    UT_String a(UT_String::ALWAYS_DEEP, "shared text");
    // Offset 7 skips "shared ", so b borrows "text" from the middle of a's buffer.
    UT_String b(a.buffer() + 7);
    a = b;
    EXPECT_STREQ(a.buffer(), "text");

    // A plain owner assigned a shallow alias of its own text keeps it.
    UT_String c("mine", 1);
    // Borrowing from d in the usual way would make c release the very text d points at, so c has
    // to notice the shared pointer and stay the owner.
    UT_String d(c.buffer());
    c = d;
    EXPECT_TRUE(c.isHard());
    EXPECT_STREQ(c.buffer(), "mine");

    UT_String self("self", 1);
    const char *before = self.buffer();
    // Self-assignment must leave the buffer alone; releasing it first would destroy the only copy.
    self = self;
    EXPECT_EQ(self.buffer(), before);
}

TEST(UT_StringOwnership, Harden)
{
    UT_String owned("abc", 1);
    const char *p = owned.buffer();
    // Hardening an owner with equal text keeps the buffer, so pointers into it remain valid. A
    // length of 0 gives an empty text, not null.
    owned.harden("abc");
    EXPECT_EQ(owned.buffer(), p);
    owned.harden("abc", 0);
    EXPECT_STREQ(owned.buffer(), "");
    EXPECT_NE(owned.buffer(), nullptr);

    // harden() without arguments does nothing for a string that is already hard, so an owned null
    // stays null, whereas a borrowed null becomes an owned empty text.
    UT_String ownedNull(nullptr, 1);
    ownedNull.harden();
    EXPECT_EQ(ownedNull.buffer(), nullptr);
    UT_String shallowNull;
    shallowNull.harden();
    ASSERT_NE(shallowNull.buffer(), nullptr);
    EXPECT_STREQ(shallowNull.buffer(), "");
    EXPECT_TRUE(shallowNull.isHard());

    // The argument may point into the string's own text.
    UT_String s("abcdef", 1);
    // Offset 2 of "abcdef" leaves "cdef"; offset 1 of that with length 2 leaves "de". The new text
    // has to be copied before the old buffer is released.
    s.harden(s.buffer() + 2);
    EXPECT_STREQ(s.buffer(), "cdef");
    s.harden(s.buffer() + 1, 2);
    EXPECT_STREQ(s.buffer(), "de");

    UT_String shallow("xyz");
    // A null argument yields an owned empty text here, while assigning null leaves a null buffer.
    shallow.harden(nullptr);
    EXPECT_STREQ(shallow.buffer(), "");
    EXPECT_TRUE(shallow.isHard());
}

TEST(UT_StringOwnership, SwapAndEmpty)
{
    const char *lit = "borrowed";
    UT_String a(lit);
    UT_String b(UT_String::ALWAYS_DEEP, "deep");
    // swap exchanges the text and its ownership but not the always-deep property: a ends up owning
    // "deep" and is still a plain string.
    a.swap(b);
    EXPECT_STREQ(a.buffer(), "deep");
    EXPECT_TRUE(a.isHard());
    EXPECT_FALSE(a.isAlwaysDeep());
    // b took the borrowed pointer, then hardened as it is always-deep.
    EXPECT_STREQ(b.buffer(), "borrowed");
    EXPECT_NE(b.buffer(), lit);
    EXPECT_TRUE(b.isHard());

    const UT_String &e1 = UT_String::getEmptyString();
    // Repeated calls hand out the same object, so callers can hold the reference without copying.
    EXPECT_EQ(&e1, &UT_String::getEmptyString());
    EXPECT_STREQ(e1.buffer(), "");
    EXPECT_TRUE(e1.isHard());
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

TEST(UT_StringQuery, IsInteger)
{
    // Signs may repeat and digits are not required, so "", "-" and "+-+" all pass; a true result
    // does not prove that there is a number. The skip flag tolerates blanks around the digits. A
    // null string fails although an empty one passes.
    struct { const char *text; int skip; bool result; } cases[] = {
        {"", 0, true},    {"-", 0, true},     {"+-+", 0, true},
        {"123", 0, true}, {"-12", 0, true},   {"1.0", 0, false},
        {" 1", 0, false}, {" 12 ", 1, true},  {"12a", 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UT_String(c.text).isInteger(c.skip), c.result) << c.text;
    EXPECT_FALSE(UT_String().isInteger());
}

TEST(UT_StringQuery, IsFloat)
{
    // One dot and one e are allowed, with no dot after the e, while signs may repeat after it, as
    // in "1e+-5". The exponent digits may be missing, as in "1e". The nodigit flag admits "." and
    // "-", but empty text still fails.
    struct { const char *text; int skip; int nodigit; bool result; } cases[] = {
        {"1e", 0, 0, true},      {"e5", 0, 0, true},      {"-1.5e-3", 0, 0, true},
        {"1.", 0, 0, true},      {"1e+-5", 0, 0, true},   {"1e5e3", 0, 0, false},
        {"1..2", 0, 0, false},   {"1.2.3", 0, 0, false},  {".", 0, 0, false},
        {"+", 0, 0, false},      {".", 0, 1, true},       {"-", 0, 1, true},
        {"1e5.0", 0, 0, false},  {"1-2", 0, 0, false},    {" 1.5 ", 0, 0, false},
        {" 1.5 ", 1, 0, true},   {"1.5 x", 1, 0, false},  {"", 0, 1, false},
        {"1x", 0, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UT_String(c.text).isFloat(c.skip, c.nodigit), c.result)
            << c.text << " skip " << c.skip << " nodigit " << c.nodigit;
    EXPECT_FALSE(UT_String().isFloat(0, 1));
}

TEST(UT_StringQuery, FindAndCompare)
{
    UT_String s("a b");
    EXPECT_EQ(s.findWord("b"), s.buffer() + 2);
    // An underscore counts as part of a word, so b does not start a word here. In "ab b" the
    // search has to go on past the b inside the first word.
    EXPECT_EQ(UT_String("a_b.").findWord("b"), nullptr);
    EXPECT_NE(UT_String("ab b").findWord("b"), nullptr);
    EXPECT_EQ(UT_String("x(b)").findWord("b"), UT_String("x(b)").buffer() + 2);
    EXPECT_EQ(UT_String().findWord("b"), nullptr);
    EXPECT_EQ(s.findWord(""), nullptr);

    // The second argument demands a whole word, which foo inside fooyy is not; the third turns on
    // wildcards, so f?o matches foo.
    EXPECT_TRUE(UT_String("xx fooyy").findString("foo", false, false));
    EXPECT_FALSE(UT_String("xx fooyy").findString("foo", true, false));
    EXPECT_TRUE(UT_String("xx fooyy").findString("f?o", false, true));
    EXPECT_FALSE(UT_String().findString("f", false, false));

    EXPECT_TRUE(UT_String("Hello").contains("ELL", false));
    EXPECT_FALSE(UT_String("Hello").contains("ELL", true));
    // A pattern of 5000 characters has to work, so contains must not rely on a small fixed buffer
    // for it.
    std::string longPat(5000, 'q');
    std::string longText = "a" + longPat + "b";
    EXPECT_TRUE(UT_String(longText.c_str()).contains(longPat.c_str()));

    // The two tests differ at the edge: the full text counts as its own start but not as its own
    // end. An empty prefix does not match.
    EXPECT_TRUE(UT_String("abc").startsWith("abc"));
    EXPECT_TRUE(UT_String("abc").startsWith("ab"));
    EXPECT_FALSE(UT_String("abc").startsWith(""));
    EXPECT_FALSE(UT_String("").startsWith("a"));
    EXPECT_FALSE(UT_String("abc").endsWith("abc"));
    EXPECT_TRUE(UT_String("abc").endsWith("bc"));
    EXPECT_FALSE(UT_String().endsWith("c"));

    EXPECT_TRUE(UT_String("a\tb").hasWhiteSpace());
    // A tab is white space here, but a carriage return is not.
    EXPECT_FALSE(UT_String("a\rb").hasWhiteSpace());
    EXPECT_FALSE(UT_String().hasWhiteSpace());

    // The shared ending is ".txt", 4 characters; the letters before it, e and r, differ.
    EXPECT_EQ(UT_String("file.txt").findLongestCommonSuffix("other.txt"), 4);
    EXPECT_EQ(UT_String("abc").findLongestCommonSuffix("abc"), 3);
    EXPECT_EQ(UT_String("abc").findLongestCommonSuffix(""), 0);

    EXPECT_EQ(UT_String("a,b,,c").countChar(','), 3);
    // Counting the zero character gives 0, so the terminator is not included.
    EXPECT_EQ(UT_String("abc").countChar(0), 0);
    EXPECT_EQ(UT_String().countChar('a'), 0);

    // Two blanks, a tab and a blank come before x, hence offset 4. The string is a named variable
    // because the result points into its buffer.
    UT_String sp("  \t x y");
    EXPECT_EQ(sp.findNonSpace(), sp.buffer() + 4);
    EXPECT_EQ(UT_String("   ").findNonSpace(), nullptr);

    EXPECT_EQ(UT_String(" 42x").toInt(), 42);
    EXPECT_EQ(UT_String().toInt(), 0);
    EXPECT_FLOAT_EQ(UT_String("2.5e1").toFloat(), 25.0f);
    EXPECT_EQ(UT_String().toStdString(), "");
    EXPECT_EQ(UT_String("q").toStdString(), "q");
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

TEST(UT_StringNumber, StaticConversions)
{
    // The longest result, "-2147483648", needs 11 characters plus the terminator, so 16 bytes are
    // enough. The return value leaves the terminator out.
    char buf[16];
    EXPECT_EQ(UT_String::itoa(buf, 0), 1);
    EXPECT_STREQ(buf, "0");
    EXPECT_EQ(UT_String::itoa(buf, -12), 3);
    EXPECT_STREQ(buf, "-12");
    // The smallest int has no positive counterpart in the same type, so plain negation before
    // taking the digits would overflow.
    EXPECT_EQ(UT_String::itoa(buf, INT32_MIN), 11);
    EXPECT_STREQ(buf, "-2147483648");
    EXPECT_EQ(UT_String::utoa(buf, 4294967295u), 10);
    EXPECT_STREQ(buf, "4294967295");
    EXPECT_EQ(UT_String::utoa(buf, 0), 1);
    EXPECT_STREQ(buf, "0");
}

TEST(UT_StringNumber, MemberConversions)
{
    UT_String s;
    s.itoa(-7);
    EXPECT_STREQ(s.buffer(), "-7");
    EXPECT_TRUE(s.isHard());
    // This value is above the largest int, so handling it as signed would print a negative number.
    s.utoa(3000000000u);
    EXPECT_STREQ(s.buffer(), "3000000000");

    // Commas go between groups of three counted from the right, and the sign is not part of a
    // group: 999 gets none and -1000 becomes -1,000. Zeros inside a group must be kept, as in
    // 1,000,001. INT64_MIN cannot be negated in its own type.
    struct { int64 v; const char *text; } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1000, "-1,000"},
        {1234567, "1,234,567"}, {1000001, "1,000,001"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases)
    {
        s.itoa_pretty(c.v);
        EXPECT_STREQ(s.buffer(), c.text);
    }
}

TEST(UT_StringNumber, Sprintf)
{
    UT_String s("borrowed");
    // The result is the length of the new text, 5, and the string changes from borrowing to
    // owning.
    EXPECT_EQ(s.sprintf("%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(s.buffer(), "12-ab");
    EXPECT_TRUE(s.isHard());

    // The arguments may point into the string's own text.
    EXPECT_EQ(s.sprintf("%s/%s", s.buffer(), s.buffer() + 3), 8);
    // Offset 3 of "12-ab" is "ab", giving 5 + 1 + 2 = 8 characters. The new text must be complete
    // before the old buffer is overwritten or released.
    EXPECT_STREQ(s.buffer(), "12-ab/ab");

    std::string big(300, 'z');
    EXPECT_EQ(s.sprintf("%s", big.c_str()), 300);
    EXPECT_EQ(s.toStdString(), big);
}

// ---------------------------------------------------------------------------
// Quoting
// ---------------------------------------------------------------------------

TEST(UT_StringQuote, ProtectString)
{
    // The blank calls for quotes around the text, and inside them the double quote and the
    // backslash are escaped.
    UT_String a("a b\"c\\");
    a.protectString();
    EXPECT_STREQ(a.buffer(), "\"a b\\\"c\\\\\"");
    // Text that needs no protection keeps its pointer, so nothing is copied and the string goes on
    // borrowing.
    UT_String b("ab");
    const char *p = b.buffer();
    b.protectString();
    EXPECT_EQ(b.buffer(), p);
    // Text already in double quotes is left alone, so a second call does not quote it twice.
    UT_String c("\"a b\"");
    c.protectString();
    EXPECT_STREQ(c.buffer(), "\"a b\"");
    UT_String n;
    n.protectString();
    EXPECT_EQ(n.buffer(), nullptr);
}

TEST(UT_StringQuote, QuotedForms)
{
    // Both the chosen quote and the backslash are escaped. The result is always-deep and has its
    // own text, so it outlives the temporary it was made from. Null text gives an empty pair of
    // quotes.
    UT_String q = UT_String("it's \\").makeQuotedString('\'');
    EXPECT_TRUE(q.isAlwaysDeep());
    EXPECT_STREQ(q.buffer(), "'it\\'s \\\\'");
    EXPECT_STREQ(UT_String().makeQuotedString('"').buffer(), "\"\"");

    // When the text contains the requested quote, the other kind is used and nothing needs
    // escaping. If both kinds occur, as in the third case, the requested one is kept and its
    // occurrences are escaped.
    EXPECT_STREQ(UT_String("it's").makeSmartQuotedString('\'').buffer(),
                 "\"it's\"");
    EXPECT_STREQ(UT_String("say \"x\"").makeSmartQuotedString('"').buffer(),
                 "'say \"x\"'");
    EXPECT_STREQ(UT_String("'a' \"b\"").makeSmartQuotedString('\'').buffer(),
                 "'\\'a\\' \"b\"'");
    EXPECT_STREQ(UT_String("plain").makeSmartQuotedString('"').buffer(),
                 "\"plain\"");
}

TEST(UT_StringQuote, ExpandControlSequences)
{
    // An unknown escape loses its backslash, but a lone backslash at the end stays. A pair gives
    // one backslash and is then finished, so the n after it is not read as a newline escape.
    struct { const char *in, *out; } cases[] = {
        {"a\\q", "aq"},      {"a\\", "a\\"},        {"x\\ny", "x\ny"},
        {"\\t\\r", "\t\r"},  {"a\\\\n", "a\\n"},    {"", ""},
    };
    for (const auto &c : cases)
    {
        UT_String s(c.in);
        s.expandControlSequences();
        EXPECT_STREQ(s.buffer(), c.out) << c.in;
        EXPECT_TRUE(s.isHard());
    }
}

// ---------------------------------------------------------------------------
// Save forms
// ---------------------------------------------------------------------------

TEST(UT_StringSave, TextForm)
{
    // Quotes are added for white space and for empty text. Null is written like empty text, so the
    // saved form cannot tell them apart. A backslash is doubled even without quotes, and a tab is
    // written as it is.
    struct { const char *text; const char *saved; } cases[] = {
        {"a \"c", "\"a \\\"c\""}, {"ab", "ab"},       {"", "\"\""},
        {nullptr, "\"\""},        {"a\\b", "a\\\\b"}, {"x\ty", "\"x\ty\""},
    };
    for (const auto &c : cases)
    {
        std::ostringstream os;
        EXPECT_TRUE(UT_String(c.text).save(os, false));
        EXPECT_EQ(os.str(), c.saved);
        // The stream operator must produce the same bytes as save() in text mode.
        std::ostringstream os2;
        os2 << UT_String(c.text);
        EXPECT_EQ(os2.str(), c.saved);
    }
}

TEST(UT_StringSave, BinaryForm)
{
    std::ostringstream os;
    EXPECT_TRUE(UT_String("abc").save(os, true));
    // The binary form is a 2-byte length, high byte first, then the characters without a
    // terminator. The expected string needs its explicit size because it starts with a zero byte,
    // and the literal is split so that a is not read as a hex digit.
    EXPECT_EQ(os.str(), std::string("\x00\x03" "abc", 5));

    std::ostringstream empty;
    UT_String().save(empty, true);
    EXPECT_EQ(empty.str(), std::string("\x00\x00", 2));

    // 65533 still fits the 2-byte prefix; 65534 escapes to 4 bytes.
    std::string t(65533, 'x');
    std::ostringstream a;
    UT_String(t.c_str()).save(a, true);
    EXPECT_EQ(a.str().size(), 65535u);
    EXPECT_EQ(a.str().substr(0, 2), std::string("\xff\xfd", 2));
    t += 'x';
    std::ostringstream b;
    UT_String(t.c_str()).save(b, true);
    // The prefix is now two 0xff bytes followed by a 4-byte length, six bytes in all; 65534 is
    // 0xfffe, which gives the last two bytes of the prefix.
    EXPECT_EQ(b.str().size(), 65534u + 6);
    EXPECT_EQ(b.str().substr(0, 6), std::string("\xff\xff\x00\x00\xff\xfe", 6));
}

TEST(UT_StringSave, FailedStreamReportsFailure)
{
    std::ostringstream os;
    // The stream is already bad before the call, so save has to report the stream's state and not
    // merely that it ran.
    os.setstate(std::ios::badbit);
    EXPECT_FALSE(UT_String("abc").save(os, false));
    EXPECT_FALSE(UT_String("abc").save(os, true));
}

TEST(UT_StringSave, SetFormat)
{
    std::ostringstream os;
    // Only the stream's settings change. Zero fill together with internal alignment puts the
    // padding behind the sign: "-3.142" has 6 characters, so two zeros make it 8 wide.
    UT_String::setFormat(os, "%08.3f");
    EXPECT_EQ(os.fill(), '0');
    EXPECT_EQ(os.width(), 8);
    EXPECT_EQ(os.precision(), 3);
    EXPECT_TRUE(os.flags() & std::ios::internal);
    EXPECT_EQ(os.flags() & std::ios::floatfield, std::ios::fixed);
    os << -3.14159;
    EXPECT_EQ(os.str(), "-003.142");

    std::ostringstream z;
    std::ios::fmtflags before = z.flags();
    // An unknown conversion letter cancels the whole format, so the width 5 and precision 2 read
    // before it are not applied; 6 is a stream's default precision.
    UT_String::setFormat(z, "%5.2z");
    EXPECT_EQ(z.flags(), before);
    EXPECT_EQ(z.width(), 0);
    EXPECT_EQ(z.precision(), 6);

    std::ostringstream h;
    // The member form uses the string's own text as the format.
    UT_String("%#X").setFormat(h);
    h << 255;
    EXPECT_EQ(h.str(), "0XFF");

    std::ostringstream l;
    UT_String::setFormat(l, "%-6d");
    // A stream's width applies to the next output only, so 42 is padded to 6 characters and the
    // bar directly after it shows where the field ends.
    l << 42 << '|';
    EXPECT_EQ(l.str(), "42    |");

    std::ostringstream p;
    UT_String::setFormat(p, "%+e");
    p << 1.5;
    EXPECT_EQ(p.str(), "+1.500000e+00");
}

TEST(UT_StringSave, SetFormatWarnsAboutExtraText)
{
    std::ostringstream err;
    // Warnings go to cerr, so its buffer is exchanged for one that can be read afterwards.
    std::streambuf *old = std::cerr.rdbuf(err.rdbuf());
    std::ostringstream os;
    UT_String::setFormat(os, "ab%5dxy");
    UT_String::setFormat(os, "no percent");
    // The old buffer must be put back before err goes out of scope, or cerr would keep writing
    // through a destroyed buffer.
    std::cerr.rdbuf(old);

    // Extra text brings a warning but does not stop the format from being applied. Without a
    // percent sign the whole text counts as extra text before it.
    EXPECT_EQ(os.width(), 5);
    EXPECT_EQ(err.str(),
              "Warning: extra text \"ab\" before format string \"ab%5dxy\" "
              "ignored.\n\r"
              "Warning: extra text \"xy\" after format string \"ab%5dxy\" "
              "ignored.\n"
              "Warning: extra text \"\"no percent\"\" before format string "
              "\"no percent\" ignored.\n\r");
}

// ---------------------------------------------------------------------------
// Word splitting
// ---------------------------------------------------------------------------

TEST(UT_StringParse, ParseInPlaceList)
{
    // Inside single quotes the backslash is kept, giving d\"e, while outside quotes it is removed
    // and only the double quote remains.
    UT_String s("a \"b c\" 'd\\\"e' f\\\"g");
    UT_WorkArgs args;
    ASSERT_EQ(s.parseInPlace(args), 4);
    EXPECT_STREQ(args.getArg(0), "a");
    EXPECT_STREQ(args.getArg(1), "b c");
    EXPECT_STREQ(args.getArg(2), "d\\\"e");
    EXPECT_STREQ(args.getArg(3), "f\"g");
    EXPECT_EQ(args.getArg(4), nullptr);

    // An empty pair of quotes makes an empty word, so b is still word 2.
    UT_String e("a \"\" b");
    ASSERT_EQ(e.parseInPlace(args), 3);
    EXPECT_STREQ(args.getArg(1), "");
    EXPECT_STREQ(args.getArg(2), "b");

    UT_String blanks("   \t ");
    EXPECT_EQ(blanks.parseInPlace(args), 0);
    UT_String null;
    EXPECT_EQ(null.parseInPlace(args), 0);

    // Quoted stretches join the surrounding characters into one word, and
    // an unterminated one runs to the end.
    UT_String j("x\"y z\"w 'open end");
    ASSERT_EQ(j.parseInPlace(args), 2);
    EXPECT_STREQ(args.getArg(0), "xy zw");
    EXPECT_STREQ(args.getArg(1), "open end");
}

TEST(UT_StringParse, ParseInPlaceArray)
{
    const char *lit = "a b c";
    UT_String s(lit);
    // The slots start with junk so that the null in argv[1] can only come from the call. Two slots
    // leave room for one word.
    char *argv[2] = {(char *)"junk", (char *)"junk"};
    EXPECT_EQ(s.parseInPlace(argv, 2), 1);
    EXPECT_STREQ(argv[0], "a");
    EXPECT_EQ(argv[1], nullptr);
    // The borrowed text was not written.
    EXPECT_STREQ(lit, "a b c");
    EXPECT_TRUE(s.isHard());

    UT_String t("one two three");
    char *all[8];
    ASSERT_EQ(t.parseInPlace(all, 8), 3);
    EXPECT_STREQ(all[2], "three");
    EXPECT_EQ(all[3], nullptr);
    // Words point into the string's own text.
    EXPECT_EQ(all[0], t.buffer());
}

// save and load must agree in both modes; a short stream leaves the text null.
TEST(UT_StringLoad, RoundTripsSavedForms)
{
    const char *texts[] = {"plain", "with space", "quote\" and \\ slash", ""};
    for (const char *t : texts)
    {
        for (bool binary : {false, true})
        {
            std::ostringstream os;
            UT_String(t).save(os, binary);
            std::string bytes = os.str();
            // The size is passed explicitly because the binary form contains zero bytes, and the
            // stream mode must match the form that save wrote.
            UT_IStream is(bytes.data(), (int64)bytes.size(),
                          binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
            UT_String back;
            ASSERT_TRUE(back.load(is)) << t << " binary=" << binary;
            EXPECT_STREQ(back.nonNullBuffer(), t) << " binary=" << binary;
        }
    }
    // The prefix announces 9 characters but only 2 follow. load has to fail and drop the old text
    // instead of leaving "old" or a partial "ab" behind.
    const char cut[] = {0x00, 0x09, 'a', 'b'};
    UT_IStream is(cut, sizeof(cut), UT_ISTREAM_BINARY);
    UT_String s("old", 1);
    EXPECT_FALSE(s.load(is));
    EXPECT_EQ(s.buffer(), nullptr);
}
