// The record tokenizer: fields, Hollerith strings, fixed columns, line
// continuation and bounds.

#include "IGES_InText.h"
#include "IGES_LineSource.h"
#include "IgesTestFile.h"

#include <gtest/gtest.h>

namespace
{
// Holds the P lines of one record, cut at column 64 like the reader does.
struct Record
{
    // Each string becomes one 80-column line: 64 columns of data, 8 for the directory entry
    // number, then P and a 7-digit sequence number counted from 1.
    explicit Record(const std::vector<std::string> &data, int de = 1)
    {
        int seq = 0;
        for (const std::string &d : data)
        {
            std::string l = d;
            // This pads and also cuts: text past column 64 would be lost, so longer records must
            // be split by the test itself.
            l.resize(64, ' ');
            l += igesField8(de);
            char tail[16];
            std::snprintf(tail, sizeof(tail), "P%7d", ++seq);
            text += l + tail + "\n";
        }
        src.openText(text.data(), text.size());
        in.readLines(src, -1);
        // Done once here, so the tests can start straight at the first field.
        in.takeDEPointer();
    }
    std::string text;
    IGES_LineSource src;
    IGES_InText in;
};
} // namespace

TEST(IgesInText, FieldTable)
{
    // Each read takes the next field, so the reads below must keep the order of this record. The
    // default passed differs from the value expected wherever a real value should be found.
    Record r({"1.5D3,1.5d3,7HABCDEFG,0H,,  ,12,3.25;"});
    fpreal32 f = 0;
    EXPECT_EQ(r.in.readReal(f, -1), 0);
    EXPECT_FLOAT_EQ(f, 1500.0f);
    // only a capital D is an exponent
    EXPECT_EQ(r.in.readReal(f, -1), 0);
    EXPECT_FLOAT_EQ(f, 1.5f);
    UT_String s;
    r.in.readString(s, "dflt");
    EXPECT_STREQ(s.buffer(), "ABCDEFG");
    r.in.readString(s, "dflt");
    EXPECT_STREQ(s.buffer(), "dflt"); // 0H gives the default
    int i = 0;
    r.in.readInt(i, -7);
    EXPECT_EQ(i, -7); // ",," gives the default
    r.in.readInt(i, -8);
    EXPECT_EQ(i, -8); // blanks only
    r.in.readInt(i, -1);
    EXPECT_EQ(i, 12);
    r.in.readReal(f, -1);
    EXPECT_FLOAT_EQ(f, 3.25f);
    EXPECT_TRUE(r.in.recordEnded());
    EXPECT_FALSE(r.in.hasFailed());
    // past the end every field is its default
    r.in.readInt(i, 99);
    EXPECT_EQ(i, 99);
}

TEST(IgesInText, HollerithContinuesOnNextLine)
{
    // 70 characters: 60 on the first line after "70H", 10 on the next
    const std::string text(70, 'x');
    const std::string all = "70H" + text + ",5;";
    // The 76 characters split into 64 and 12: "70H" with 61 of the x's, then the other 9 with
    // ",5;".
    Record r({all.substr(0, 64), all.substr(64)});
    UT_String s;
    r.in.readString(s);
    EXPECT_EQ(std::string(s.buffer()), text);
    int i = 0;
    r.in.readInt(i, -1);
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(r.in.hasFailed());
}

TEST(IgesInText, BadHollerithCountsStayInBounds)
{
    // In turn: a negative count, one too large for an int, the largest int, a letter other than H,
    // and a count beyond the text. In the last, only 61 columns follow "70H" on the line.
    for (const char *rec : {"-5Habc;", "99999999999Habc;", "2147483647Habc;", "3Xabc;", "70Hab;"})
    {
        Record r({rec});
        UT_String s;
        EXPECT_EQ(r.in.readString(s), -1) << rec;
        EXPECT_TRUE(r.in.hasFailed()) << rec;
        int i = 0;
        EXPECT_EQ(r.in.readInt(i, 0), -1) << rec; // stays failed
    }
}

TEST(IgesInText, MissingDelimiterFails)
{
    // After the three counted characters comes an x where a comma or semicolon has to stand.
    Record r({"3Habcx,1;"});
    UT_String s;
    EXPECT_EQ(r.in.readString(s), -1);
    EXPECT_TRUE(r.in.hasFailed());
}

TEST(IgesInText, CountedFieldsAndShortLines)
{
    // a directory line cut short after its third field: the rest reads as
    // blanks, giving the default
    std::string text = "     110       1       2\n";
    IGES_LineSource src;
    src.openText(text.data(), text.size());
    IGES_InText in;
    ASSERT_EQ(in.readLines(src, 1), 1);
    // Starting from 0 shows that the -3 in the last two places was really stored by the reads.
    int v[5] = {0};
    for (int &x : v)
        in.readInt(x, -3, 8);
    EXPECT_EQ(v[0], 110);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 2);
    EXPECT_EQ(v[3], -3);
    EXPECT_EQ(v[4], -3);
    EXPECT_FALSE(in.hasFailed());
    // The line ends long before column 73, where the section letter stands, so a blank is
    // reported.
    EXPECT_EQ(in.getSectionLetter(), ' ');
}

TEST(IgesInText, EightBlankColumnsConsumeExactlyEight)
{
    // If skipping blanks ran past the width of 8, the first read would already take 12345678.
    std::string text = igesLine("        12345678", 'D', 1);
    IGES_LineSource src;
    src.openText(text.data(), text.size());
    IGES_InText in;
    in.readLines(src, 1);
    int a = 0, b = 0;
    in.readInt(a, -1, 8);
    in.readInt(b, -1, 8);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 12345678);
}

TEST(IgesInText, SectionsAndPushBack)
{
    std::string text = igesLine("s1", 'S', 1) + igesLine("s2", 'S', 2) + igesLine("g1", 'G', 1);
    IGES_LineSource src;
    src.openText(text.data(), text.size());
    IGES_InText s;
    // Reading S has to stop at the G line and leave it in the source, or the next read would find
    // no G section.
    EXPECT_EQ(s.readSection(src, 'S'), 2);
    EXPECT_EQ(s.getFirstSequence(), 1);
    IGES_InText g;
    EXPECT_EQ(g.readSection(src, 'G'), 1);
    EXPECT_EQ(g.getSectionLetter(), 'G');
    // Pushed back lines can be read again by another object, with the same count.
    g.pushBackLines(src);
    IGES_InText again;
    EXPECT_EQ(again.readSection(src, 'G'), 1);
}

TEST(IgesInText, DEPointersMustAgree)
{
    // The two lines of this record name directory entries 1 and 3. Both lines are still read; the
    // conflict shows only as -1 from takeDEPointer.
    const std::string text = igesLine(std::string(64, ' ') + igesField8(1), 'P', 1) +
           igesLine(std::string("1;") + std::string(62, ' ') + igesField8(3), 'P', 2);
    IGES_LineSource src;
    src.openText(text.data(), text.size());
    IGES_InText in;
    EXPECT_EQ(in.readLines(src, -1), 2);
    EXPECT_EQ(in.takeDEPointer(), -1);
}

TEST(IgesInText, CountsBoundedByText)
{
    Record r({"1,2,3;"});
    EXPECT_TRUE(r.in.checkCount(3));
    // A count larger than the text could hold is refused, and the refusal also marks the record as
    // failed. A negative count is refused too.
    EXPECT_FALSE(r.in.checkCount(1000000));
    EXPECT_TRUE(r.in.hasFailed());
    Record neg({"1;"});
    EXPECT_FALSE(neg.in.checkCount(-1));
}
