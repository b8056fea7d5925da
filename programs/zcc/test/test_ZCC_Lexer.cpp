#include "ZCC_Compiler.h"
#include "ZccTestSupport.h"
#include "zcc_grammar.hpp"

#include <climits>
#include <gtest/gtest.h>

namespace
{
// The text has to be set before lex() runs. The caller owns the session, so it can still read the
// messages and the compiler's state afterwards.
std::vector<ZCC_Session::Token>
lexText(CapturedSession &s, const std::string &text)
{
    s.session->setText(text);
    return s.session->lex();
}
}

TEST(ZccLexer, LongestMatchAndKeywordTable)
{
    // A keyword has to match the whole word, so intx is an identifier, and so is matrix4, while
    // matrix gives MATRIX4. Where a longer token fails, the longest valid start is taken: 0x
    // splits into the integer 0 and the identifier x.
    const struct
    {
        const char *text;
        std::vector<int> kinds;
    } table[] = {
        {"int intx\n", {INT, IDENTIFIER}},
        {"illuminance forpoints gather\n", {NLIGHT, PTLOOP, GATHER}},
        {"matrix4 matrix matrix3\n", {IDENTIFIER, MATRIX4, MATRIX3}},
        {"vector4 vector4x point\n", {POINT, IDENTIFIER, IDENTIFIER}},
        {"a.b\n", {IDENTIFIER, '.', IDENTIFIER}},
        {"3.x\n", {CONSTANT, IDENTIFIER}},
        {"10u\n", {INTEGER, IDENTIFIER}},
        {"0x\n", {INTEGER, IDENTIFIER}},
        {"<<->\n", {'<', '<', '-', '>'}},
        {"a+=b||c\n", {IDENTIFIER, ADD_ASSIGN, IDENTIFIER, OR_OP, IDENTIFIER}},
        {"const continue #\n", {CONST, CONTINUE, '#'}},
        {"$ @ ` \\ \r x\n", {IDENTIFIER}},
        {". .5\n", {'.', CONSTANT}},
    };
    for (const auto &row : table)
    {
        CapturedSession s;
        std::vector<int> kinds;
        for (const auto &t : lexText(s, row.text))
            kinds.push_back(t.kind);
        EXPECT_EQ(kinds, row.kinds) << row.text;
    }
}

TEST(ZccLexer, NumberValues)
{
    // A leading 0 means octal only if the digits allow it: 017 is 8 + 7 = 15, but 019 has a 9 and
    // is read as decimal 19.
    const struct
    {
        const char *text;
        int kind;
        double value;
    } table[] = {
        {"0x1F", INTEGER, 31}, {"017", INTEGER, 15}, {"019", INTEGER, 19},
        {"08", INTEGER, 8},    {"0129", INTEGER, 129}, {"1E+5F", CONSTANT, 100000},
        {"1e5", CONSTANT, 100000}, {"1.5f", CONSTANT, 1.5}, {"1.", CONSTANT, 1},
        {"1.e5", CONSTANT, 100000}, {".5", CONSTANT, 0.5},
        // a char literal's value is its character code
        {"'A'", CONSTANT, 65}, {"'\\n'", CONSTANT, 10}, {"'\\''", CONSTANT, 39},
    };
    for (const auto &row : table)
    {
        CapturedSession s;
        auto toks = lexText(s, std::string(row.text) + "\n");
        ASSERT_EQ(toks.size(), 1u) << row.text;
        EXPECT_EQ(toks[0].kind, row.kind) << row.text;
        // INTEGER tokens carry their value in ival and CONSTANT tokens in dval, character literals
        // included.
        EXPECT_DOUBLE_EQ(row.kind == INTEGER ? toks[0].ival : toks[0].dval,
                         row.value) << row.text;
    }
}

TEST(ZccLexer, OverflowingIntegerIsClampedWithAWarning)
{
    CapturedSession s;
    auto toks = lexText(s, "4294967296 0xFFFFFFFF 2147483647\n");
    ASSERT_EQ(toks.size(), 3u);
    // The first two numbers lie above INT_MAX and the third equals it, so three tokens have the
    // same value but just two warnings are expected.
    EXPECT_EQ(toks[0].ival, INT_MAX);
    EXPECT_EQ(toks[1].ival, INT_MAX);
    EXPECT_EQ(toks[2].ival, INT_MAX);
    const std::string msgs = s.text();
    EXPECT_EQ(countOf(msgs, "WARNING (2015)"), 2) << msgs;
    EXPECT_NE(msgs.find("4294967296"), std::string::npos);
}

TEST(ZccLexer, StringLiteralsKeepTheirTextAndRawLineBreaksAreErrors)
{
    {
        CapturedSession s;
        auto toks = lexText(s, "\"a\\\"b\\n\" x\n");
        ASSERT_EQ(toks.size(), 2u);
        EXPECT_EQ(toks[0].kind, STRING_LITERAL);
        // The quotes are dropped, but the escapes stay as two characters each.
        EXPECT_EQ(toks[0].text, "a\\\"b\\n");
        EXPECT_EQ(s.text(), "");
    }
    {
        CapturedSession s;
        auto toks = lexText(s, "# 1 \"f\"\n\"one\ntwo\" y\n");
        ASSERT_EQ(toks.size(), 2u);
        EXPECT_EQ(toks[0].text, "one\ntwo");
        EXPECT_NE(s.text().find("ERROR (1049)"), std::string::npos) << s.text();
    }
}

TEST(ZccLexer, PositionsFollowMarkersTabsAndLines)
{
    CapturedSession s;
    // The column of a line's tokens stands at its line break (the reader
    // hands the scanner a whole line), plus 7 for each tab matched.
    auto toks = lexText(s, "# 12 \"f\"\nab\n\tcd\n");
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].line, 12);
    EXPECT_EQ(toks[0].column, 2);
    EXPECT_EQ(toks[1].line, 13);
    // A tab and cd make three characters, and the tab adds 7, giving 10.
    EXPECT_EQ(toks[1].column, 3 + 7);
}

TEST(ZccLexer, ByteFFEndsTheInputAndIsReported)
{
    CapturedSession s;
    auto toks = lexText(s, "# 1 \"f\"\na b\xff c\nd\n");
    // Only a and b arrive; c and the whole next line are lost.
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_NE(s.text().find("WARNING (2016)"), std::string::npos) << s.text();
}

TEST(ZccLexer, BadLineMarkersAreCutSafely)
{
    for (const char *marker : {"#\n", "# 5\n", "# 5 \n", "# 5 \"\n", "# x\n",
                               "# 99999999999999999999 \"g\"\n", "#1\n"})
    {
        CapturedSession s;
        // The marker line must vanish without taking the line after it along.
        auto toks = lexText(s, std::string(marker) + "a\n");
        ASSERT_EQ(toks.size(), 1u) << marker;
        EXPECT_EQ(toks[0].kind, IDENTIFIER);
    }
}

TEST(ZccSourceInput, PragmasAreTakenOutAndCountAsLines)
{
    CapturedSession s;
    auto toks = lexText(s, "# 3 \"f\"\n#pragma label k \"K\"\n#pragma crypt\na\n"
                           "#pragma crypt now\nb\n");
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].line, 5);
    EXPECT_EQ(toks[1].line, 7);
    ZCC_Compiler &c = s.session->compiler();
    EXPECT_EQ(c.crypt, 1);
    // the crypt pragma itself is not kept, one with a third word is
    ASSERT_EQ(c.pragmas().entries(), 2u);
    EXPECT_STREQ(c.pragmas()(0)->getText(), "#pragma label k \"K\"");
    EXPECT_EQ(c.pragmas()(0)->getLine(), 3);
    EXPECT_STREQ(c.pragmas()(1)->getText(), "#pragma crypt now");
}
