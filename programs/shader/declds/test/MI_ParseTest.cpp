/*
 * Checks the scanner alone and then the whole parser on short texts held in memory. The scanner
 * tests pull tokens until END and compare kinds and values. The parser tests go through parseText,
 * which returns the MI_Parse object with its verdict, and then read the shaders, parameters,
 * defaults and error text left in it. Syntax errors and warnings go to standard error, so tests
 * that expect them start a capture before parsing and collect it before the next one starts.
 */
#include "MI_Parse.h"
#include "mi_Parser.h"
#include "mi_Scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Keeps the parser object together with its verdict, because the tests inspect the shaders inside
// it after parsing. Pointers taken from it are used only while this object lives.
struct Parsed
{
    MI_Parse parse;
    bool ok = false;
};

std::unique_ptr<Parsed>
parseText(const std::string &text)
{
    std::unique_ptr<Parsed> p(new Parsed);
    // "t.mi" is only a label here, as the text comes from memory; it returns as the source file of
    // each shader.
    p->ok = p->parse.parseText("t.mi", text.data(), text.size());
    return p;
}

// Copies the values into a standard vector, so that a comparison covers count, order and values at
// once and prints them on failure.
std::vector<float>
defaults(const MI_Symbol *s)
{
    std::vector<float> v;
    for (unsigned i = 0; i < s->defaults.entries(); ++i)
        v.push_back(s->defaults(i));
    return v;
}
}

TEST(MIScanner, LongestKeywordsNumbersAndStrings)
{
    // "colortexture" has no blank, so it tests that the scanner splits a run of letters into the
    // longest keywords it finds. The escaped quote does not end the string, and its backslash
    // stays in the text.
    const std::string text = "colortexture d2 -2 1.5e3 .25 7e2 \"a\\\"b\" WORD # note\n$ inc\n0xff";
    mi_Scanner scanner(text);
    std::vector<std::string> got;
    mi_Scanner::Token t;
    for (scanner.next(t); t.kind != mi_Scanner::END; scanner.next(t))
    {
        switch (t.kind)
        {
        case mi_Scanner::KEYWORD: got.push_back("k:" + t.text); break;
        case mi_Scanner::INTEGER: got.push_back("i:" + std::to_string(t.intValue)); break;
        case mi_Scanner::FLOAT: got.push_back("f:" + std::to_string(t.floatValue)); break;
        case mi_Scanner::STRING: got.push_back("s:" + t.text); break;
        default: got.push_back("c:" + t.text); break;
        }
    }
    // "-" is skipped; upper case is skipped; "0xff" is 0, then "x" is no
    // keyword, then "f" starts none either ("ff" neither).
    const std::vector<std::string> want = {
        "k:color", "k:texture", "k:d2", "i:2", "f:1500.000000", "f:0.250000",
        "f:700.000000", "s:a\\\"b", "i:0"};
    EXPECT_EQ(got, want);
    // Pins the size of the keyword table; adding or removing a keyword means changing this number
    // too.
    EXPECT_EQ(mi_Scanner::numKeywords(), 308);
}

TEST(MIScanner, IntegersPastTheIntRangeAreClamped)
{
    // Twenty nines exceed even a 64-bit integer, so the clamp must work without first holding the
    // full value.
    const std::string text = "99999999999999999999";
    mi_Scanner scanner(text);
    mi_Scanner::Token t;
    scanner.next(t);
    EXPECT_EQ(t.kind, mi_Scanner::INTEGER);
    EXPECT_EQ(t.intValue, 2147483647);
}

TEST(MIParse, ShaderDeclarationWithApplyAndDefaults)
{
    auto p = parseText("declare shader color \"x\" (\n"
                       "  scalar \"a\" default 0.5,\n"
                       "  color \"c\" default 1 0.5 0.25\n"
                       ") apply material, shadow\n"
                       "version 2\n"
                       "end declare\n");
    ASSERT_TRUE(p->ok) << p->parse.errorText.nonNullBuffer();
    ASSERT_EQ(p->parse.shaders.entries(), 1u);
    const MI_Shader *s = p->parse.shaders(0);
    EXPECT_STREQ(s->name.buffer(), "x");
    // Material sets bit 2 and shadow sets bit 8; together they give 0xA.
    EXPECT_EQ(s->applyFlags, 0xA);
    EXPECT_STREQ(s->sourceFile.buffer(), "t.mi");
    ASSERT_EQ(s->params.entries(), 2u);
    EXPECT_EQ(s->params(0)->type, 3);
    EXPECT_EQ(defaults(s->params(0)), std::vector<float>({0.5f}));
    EXPECT_EQ(s->params(1)->type, 5);
    EXPECT_EQ(defaults(s->params(1)), std::vector<float>({1, 0.5f, 0.25f}));
}

TEST(MIParse, OldFormNegativeDefaultsAndEmptyFile)
{
    auto empty = parseText("# only a comment\n$include \"x\"\n");
    EXPECT_TRUE(empty->ok);
    EXPECT_EQ(empty->parse.shaders.entries(), 0u);

    // The old form has neither the word "shader" nor "end declare". The scanner skips "-", so a
    // default of -2 arrives as 2, and "on" is stored as 1.
    auto p = parseText("declare \"old\" (boolean \"b\" default on, scalar \"s\" default -2)\n");
    ASSERT_TRUE(p->ok);
    ASSERT_EQ(p->parse.shaders.entries(), 1u);
    const MI_Shader *s = p->parse.shaders(0);
    EXPECT_EQ(s->applyFlags, 0);
    ASSERT_EQ(s->params.entries(), 2u);
    EXPECT_EQ(s->params(0)->type, 1);
    EXPECT_EQ(defaults(s->params(0)), std::vector<float>({1}));
    EXPECT_EQ(defaults(s->params(1)), std::vector<float>({2}));
}

TEST(MIParse, ArraysStructsTexturesAndDuplicates)
{
    testing::internal::CaptureStderr();
    // Of the eight parameters declared here four remain: the nested array, the texture array, the
    // struct and the second "k" are dropped. The comma before the closing parenthesis is accepted,
    // and "declare data" adds no shader.
    auto p = parseText("declare shader \"s\" (\n"
                       "  array light \"lights\",\n"
                       "  array color \"cols\",\n"
                       "  array array scalar \"m\",\n"
                       "  array color texture \"t\",\n"
                       "  color texture \"tex\",\n"
                       "  struct \"st\" { scalar \"a\" default 5 },\n"
                       "  integer \"k\", integer \"k\" default 3,\n"
                       ") end declare\n"
                       "declare data \"d\" (scalar \"z\" default 1) end declare\n");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(p->ok) << p->parse.errorText.nonNullBuffer();
    ASSERT_EQ(p->parse.shaders.entries(), 1u);
    const MI_Shader *s = p->parse.shaders(0);
    std::vector<std::string> names;
    for (unsigned i = 0; i < s->params.entries(); ++i)
        names.push_back(s->params(i)->name.buffer());
    EXPECT_EQ(names, std::vector<std::string>({"qarr__lights", "arr__cols", "ctex__tex", "k"}));
    EXPECT_EQ(s->params(0)->type, 4);
    EXPECT_STREQ(s->params(0)->stringDefault.buffer(), "`objlightmask(\"$OBJ\", \"fa\")`");
    EXPECT_EQ(s->params(1)->type, 4);
    EXPECT_STREQ(s->params(2)->label.buffer(), "tex");
    EXPECT_EQ(s->params(2)->type, 10);
    // The first "k" wins. It had no default, and the 3 of the duplicate is not carried over to it.
    EXPECT_EQ(s->params(3)->defaults.entries(), 0u);
    EXPECT_EQ(err, "Warning: s - duplicate k parameter\n");
}

TEST(MIParse, SyntaxErrorsReportTheLineAfterTheToken)
{
    struct Case
    {
        const char *text;
        const char *error;
    } cases[] = {
        // upper case is no keyword: the statement starts with a string
        {"DECLARE \"x\" (scalar \"a\")\n", "Error parsing the file. (line 2)"},
        {"link \"a.so\"\n\nlink )\n", "Error parsing the file. (line 4)"},
        {"declare shader \"x\" (scalar \"a\"\n", "Error parsing the file. (line 2)"},
    };
    for (const Case &c : cases)
    {
        testing::internal::CaptureStderr();
        auto p = parseText(c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(p->ok) << c.text;
        EXPECT_STREQ(p->parse.errorText.buffer(), c.error) << c.text;
        EXPECT_EQ(err, "parse error\n") << c.text;
    }
}

TEST(MIParse, AParameterTakesAtMost187Defaults)
{
    // One value on either side of the limit, so a change in the parser's stack use shows up in
    // both directions.
    for (int n : {187, 188})
    {
        std::string text = "declare shader \"x\" (scalar \"a\" default";
        for (int i = 0; i < n; ++i)
            text += " 1";
        text += ") end declare\n";
        testing::internal::CaptureStderr();
        auto p = parseText(text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p->ok, n == 187) << n;
        if (n == 188)
        {
            EXPECT_EQ(err, "parser stack overflow\n");
        }
    }
    // deep nesting ends in the same bound, not in the call stack
    std::string deep = "declare shader \"x\" (";
    // 100000 open structs would exhaust the call stack of a parser that recursed per level; here
    // the parser must stop with its own message.
    for (int i = 0; i < 100000; ++i)
        deep += "struct \"s\" { ";
    testing::internal::CaptureStderr();
    auto p = parseText(deep);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "parser stack overflow\n");
    EXPECT_FALSE(p->ok);
}

TEST(MIParse, ByteFFIsAnOrdinaryCharacterAndStateStartsOverPerFile)
{
    // a Latin-1 comment does not end the input
    auto p = parseText("# caf\xe9 \xff\ndeclare \"a\" (scalar \"s\")\n");
    ASSERT_TRUE(p->ok);
    EXPECT_EQ(p->parse.shaders.entries(), 1u);

    testing::internal::CaptureStderr();
    // The text breaks off inside a struct. The parameter of the next parse must still be counted
    // as a top-level one, which fails if the open struct carries over.
    auto bad = parseText("declare shader \"x\" (struct \"s\" { scalar \"a\" ");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bad->ok);
    auto next = parseText("declare \"y\" (scalar \"b\" default 4)\n");
    ASSERT_TRUE(next->ok);
    ASSERT_EQ(next->parse.shaders(0)->params.entries(), 1u);
}

TEST(MIParse, PhenomenaAndOtherStatements)
{
    // The min version, link and gui statements are accepted but add no shader. A phenomenon is
    // listed like one, with its interface parameters and apply flags; the shader instance inside
    // it is not counted.
    auto p = parseText("min version \"3.0\"\nlink \"base.so\"\n"
                       "gui \"g\" { control \"a\" \"b\" (\"x\" 1) }\n"
                       "declare phenomenon color \"ph\" (color \"tint\" default 1 1 1)\n"
                       "  shader \"inst\" \"mib_color\" (\"c\" = interface \"tint\")\n"
                       "  root = \"inst\"\n"
                       "  apply material\n"
                       "end declare\n");
    ASSERT_TRUE(p->ok) << p->parse.errorText.nonNullBuffer();
    ASSERT_EQ(p->parse.shaders.entries(), 1u);
    EXPECT_EQ(p->parse.shaders(0)->applyFlags, 2);
    EXPECT_EQ(p->parse.shaders(0)->params.entries(), 1u);
}

TEST(MIParse, MissingFileIsReported)
{
    MI_Parse p;
    // The error text holds only the general message, and fileName keeps the last part of the path.
    EXPECT_FALSE(p.parse("/nonexistent/dir/a.mi"));
    EXPECT_STREQ(p.errorText.buffer(), "Can't open the file.");
    EXPECT_STREQ(p.fileName.buffer(), "a.mi");
}
