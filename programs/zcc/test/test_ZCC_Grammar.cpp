/*
 * Feeds short shader sources to the parser and checks the result, the messages and what the
 * compiler has recorded. Each source gets a new CapturedSession, so messages and declarations from
 * one cannot affect the next. A result of 0 means that the parse reached the end, possibly after
 * recovery, so it does not prove a clean source: syntax errors have to be looked for as message
 * 1000 in the text. Result 1 is a parse that gave up and 2 a parser stack that overflowed.
 */
#include "ZCC_Compiler.h"
#include "ZCC_UserFunction.h"
#include "ZccTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A shader whose body is the given statements.
std::string
shader(const std::string &body)
{
    return "# 1 \"t\"\nsurface\ns(float a = 1; float b = 2)\n{\n" + body + "\n}\n";
}
}

TEST(ZccGrammar, StatementsThatParseAndThatDoNot)
{
    const struct
    {
        const char *body;
        // Concerns message 1000 alone. A row marked true may still produce other errors, for
        // example for names that were never declared.
        bool ok;
    } table[] = {
        {"a + b;", false},
        {"a;", false},
        {"f(a);", true},
        {"a++;", true},
        {"a = b, c = d;", true},
        {"-a = 3;", true},
        {"x = a ? b : c ? d : e;", true},
        {"x = a ? b = 1 : c;", false},
        {"float (x);", false},
        {"float(f(a));", true},
        {"export float (x);", true},
        {"float q, (r);", true},
        {"x = -{1, 2, 3};", false},
        {"x = {1, 2, 3}.y + (1).x;", true},
        {"if (a) if (b) x = 1; else x = 2;", true},
        {"gather (P, N) if (b) x = 1; else x = 2;", true},
        {"continue;", false},
        {"x = a : b;", false},
        {"{ } ;", true},
        {"for (;;) break; do x = 1; while (a);", true},
    };
    for (const auto &row : table)
    {
        CapturedSession s;
        const int result = s.parse(shader(row.body));
        const std::string msgs = s.text();
        EXPECT_EQ(result, 0) << row.body;  // recovery at ';' or '}'
        // Both sides are bools, so a row fails in either direction: when a syntax error appears
        // that should not, and when an expected one is missing.
        EXPECT_EQ(msgs.find("ERROR (1000)") == std::string::npos, row.ok)
            << row.body << "\n" << msgs;
    }
}

TEST(ZccGrammar, FilesWithoutAShaderAndTrailingSemicolons)
{
    // A file needs a shader, so functions alone give 1. A semicolon after the closing brace is
    // accepted behind a function but not behind the shader, after which nothing more may follow.
    const struct
    {
        const char *text;
        int result;
        bool syntaxError;
    } table[] = {
        {"", 1, true},
        {"float f() { return 1; }\n", 1, true},
        {"surface s() { };\n", 1, true},
        {"float f() { return 1; };\nsurface s() { }\n", 0, false},
        {"surface s() {\n", 1, true},   // the input ends inside the block
        {"surface s() { }\n", 0, false},
    };
    for (const auto &row : table)
    {
        CapturedSession s;
        EXPECT_EQ(s.parse(row.text), row.result) << row.text;
        EXPECT_EQ(s.text().find("(1000)") != std::string::npos, row.syntaxError)
            << row.text << s.text();
        // the end of the input is never reported apart from the syntax error
        EXPECT_EQ(s.text().find("(23)"), std::string::npos);
    }
}

TEST(ZccGrammar, SyntaxErrorPrintsTheSourceLineAndCaret)
{
    CapturedSession s;
    s.parse("# 1 \"f\"\nsurface\ns()\n{\n  x = ;\n}\n");
    const std::string msgs = s.text();
    // Remarks that may follow the error are cut off before comparing. The caret stands behind six
    // spaces, in column 7, right under the semicolon that could not be parsed.
    EXPECT_EQ(msgs.substr(0, msgs.find("REMARK")),
              "\"f\" line 4 ERROR (1000) Syntax error\n  x = ;\n\n      ^\n");
}

TEST(ZccGrammar, NestingOf200StackEntriesOverflows)
{
    // Each level adds one open parenthesis that must wait on the parser's stack until its partner
    // arrives, so depth translates directly into stack use.
    auto nested = [](int depth) {
        return shader("x = " + std::string(depth, '(') + "1" + std::string(depth, ')')
                      + ";");
    };
    {
        CapturedSession s;
        EXPECT_EQ(s.parse(nested(191)), 0);
        EXPECT_EQ(s.text().find("(1000)"), std::string::npos);
    }
    {
        CapturedSession s;
        // One level more than the depth that still fits. The overflow returns 2 and cannot be
        // recovered from, yet it is reported once, as an ordinary syntax error.
        EXPECT_EQ(s.parse(nested(192)), 2);
        EXPECT_EQ(countOf(s.text(), "(1000)"), 1);
    }
}

TEST(ZccGrammar, RecoveryGivesOneMessagePerErrorCluster)
{
    CapturedSession s;
    // The valid y = 1 separates the two broken statements. The lone semicolon after the first must
    // not add a message, nor may the doubled = in the second count twice.
    s.parse(shader("x = ; ; y = 1;\nz = = ;\n"));
    EXPECT_EQ(countOf(s.text(), "(1000)"), 2) << s.text();
}

TEST(ZccGrammar, DeclarationsReachTheCompiler)
{
    CapturedSession s;
    s.parse("# 1 \"t\"\nfloat f(float x, y; export vector v) {\n"
            " float x;\n float q; float q;\n int q;\n float color;\n return 1; }\n"
            "void g(float a, b, a) { }\n"
            "surface s(float k = 1; float k = 2; float nodefault)\n{ }\n");
    const std::string m = s.text();
    EXPECT_EQ(countOf(m, "ERROR (1001)"), 1) << m;   // local named like a parameter
    EXPECT_EQ(countOf(m, "WARNING (2014)"), 1) << m; // same local twice
    EXPECT_EQ(countOf(m, "ERROR (1002)"), 1) << m;   // again with another type
    EXPECT_EQ(countOf(m, "WARNING (2010)"), 1) << m; // reserved word
    EXPECT_EQ(countOf(m, "ERROR (1044)"), 2) << m;   // argument a twice; k twice
    // The shader parameter nodefault has no default value, while k has one in both of its
    // declarations.
    EXPECT_EQ(countOf(m, "ERROR (1019)"), 1) << m;
    ZCC_UserFunction *f = s.session->compiler().userFunctions().findFunction("f");
    ASSERT_TRUE(f);
    // The type float is written once for x and y, but they count as two arguments, so v has index
    // 2.
    ASSERT_EQ(f->args.count, 3);
    EXPECT_EQ(f->args.types[2], 1);
    // The five declarations in the body leave two entries, for q and color: the x that clashes
    // with a parameter and the repeated q add none, whereas the reserved word is kept after its
    // warning.
    EXPECT_EQ(f->declarations.entries(), 2u);
    // The lookup finds the local q as well as the parameter v, despite its name.
    EXPECT_EQ(s.session->compiler().parameterType("f", "q"), 2);
    EXPECT_EQ(s.session->compiler().parameterType("f", "v"), 1);
}

TEST(ZccGrammar, RedefinitionsAndTheShaderName)
{
    {
        CapturedSession s;
        // A second definition is an error of meaning and not of syntax, so the parse still returns
        // 0.
        EXPECT_EQ(s.parse("float f() { return 1; }\nfloat f() { return 2; }\n"
                          "surface s() { }\n"), 0);
        EXPECT_NE(s.text().find("ERROR (1003)"), std::string::npos);
    }
    {
        CapturedSession s;
        s.parse("float s() { return 1; }\nsurface s() { }\n");
        EXPECT_NE(s.text().find("ERROR (4)"), std::string::npos) << s.text();
    }
    {
        CapturedSession s;
        // The name is set before parsing, and the name of the shader must not replace it.
        s.session->compiler().setOutputName("stdout", 1);
        s.parse("surface named() { }\n");
        EXPECT_EQ(std::string(s.session->compiler().outputBaseName.buffer()), "stdout");
    }
}

TEST(ZccGrammar, UnknownContextCompilesAsSurfaceAfterMessage22)
{
    CapturedSession s;
    EXPECT_EQ(s.parse("plastic s() { Cf = 1; }\n"), 0);
    EXPECT_NE(s.text().find("ERROR (22)"), std::string::npos);
    EXPECT_STREQ(s.session->compiler().getContextName(), "surface");
    // the parse goes on, but the run has failed
    int errors, warnings;
    // Parsing returned 0 above, so the failure shows in these counts alone. A caller that looks
    // just at the parse result would take the run for a success.
    s.session->compiler().getMessageCounts(errors, warnings);
    EXPECT_EQ(errors, 1);
}

TEST(ZccGrammar, EveryRecoveryRuleResumesTheParse)
{
    // one syntax error each, caught by the rule named, then parsing goes on
    const char *const table[] = {
        "float f() { return = ; }\nsurface s() { }\n",            // return error ';'
        "float f(float = ) { return 1; }\nsurface s() { }\n",     // fd2: error ')'
        "surface s() { { = } }\n",                                // '{' error '}'
        "surface s() { = ; }\n",                                  // error ';'
        "surface s(float k = 1 2) { }\n",                         // shader: error ')'
        "float f(float a = ; float b) { return 1; }\nsurface s() { }\n",  // error ';'
        "surface s(float a = 1 2 ; float b = 2) { }\n",           // error ';'
    };
    for (const char *text : table)
    {
        CapturedSession s;
        // The two checks belong together: the result shows that the rule got the parser going
        // again, the single message that it did not resume so early as to trip over the same
        // error.
        EXPECT_EQ(s.parse(text), 0) << text << s.text();
        EXPECT_EQ(countOf(s.text(), "(1000)"), 1) << text << s.text();
    }
}

// Run under LeakSanitizer (the sanitizer build): the statements of the
// values that recovery or a stack overflow throws away are released.
TEST(ZccGrammar, RecoveryReleasesTheStatementsItDiscards)
{
    const std::string deep(60, '(');
    const char *const table[] = {
        "surface s() { x = ((((t((((0)))",
        "surface s() { x = t(1, 2 3); }",
        "surface s() { x = t(t(0), t(1) ; }",
        "surface s() { x = t(1, (2 + 3) ; y = 1; }",
        "surface s() { if (t(1, 2) { x = 1; } }",
        // values dropped by an action that fails: their statements go too
        "surface s() { float a = add(sin(t)); }",
        "surface s() { float a = (sin(t))(1); }",
        "surface s() { float a = sin(t).x; }",
        "surface s() { float a = sin(t).q; }",
        "surface s() { string x; x = \"a\"; (sin(t) + x)++; }",
        "surface s() { float a = t > 0 ? sin(t) : \"s\"; }",
        "surface s() { float a = 1 ? sin(t) : cos(t); }",
        "surface s() { float a = 0 ? sin(t) : cos(t); }",
        // branches that fail after their calls were recorded
        "surface s() { float c = t > 0 ? s() : s(); }",
        "surface s() { float c = !1 ? s() : s(); }",
        "surface s() { float c = t > 0 ? sin(t) : s(); float d = 1; }",
        "surface s() { float c = t > 0 ? s() : sin(t) }",
        // declarations refused after their initializer's call was recorded
        "surface s() { float P = sin(1); }",
        "surface s(float a = 1;) { float a = sin(1); }",
    };
    for (const char *source : table)
    {
        CapturedSession s;
        // Nothing is expected of the result or the messages, since a row does its work just by
        // being parsed. LeakSanitizer reports when the process ends, so a leak is not tied to a
        // row and has to be traced by its allocation stack.
        s.parse(source);
    }
    CapturedSession s;
    // The input ends with 60 + 1 + 60 = 121 parentheses open, so a half-built call and its
    // surroundings are still on the stack when parsing stops.
    s.parse("surface s() { x = " + deep + "t(" + deep + "0");
    EXPECT_NE(s.text().find("(1000)"), std::string::npos);
}
