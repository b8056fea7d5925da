// zcc run as a user runs it, on shader files written for these tests.
#include "ProgramRun.h"
#include "ZccDir.h"
#include "ZccTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using progtest::Result;

namespace
{
const std::string theData = CORVANE_TEST_DATA_DIR;

typedef ZccDir Dir;
}

TEST(ZccProgram, UsageTextAndItsExitStatus)
{
    Dir d;
    // asked for: the usage on standard output, status 0
    for (const char *opt : {"-h", "-H", "--help", "-i --help"})
    {
        Result r = d.zcc(opt);
        // Status 0 and an empty standard error set a requested usage apart from the one printed
        // for a bad command line, which ends with status 1.
        EXPECT_EQ(r.status, 0) << opt;
        EXPECT_EQ(r.err, "") << opt;
        // rfind with start position 0 can match nowhere but at the beginning, so a result of 0
        // means the output starts with this text. The tests below use the same form for their
        // prefix checks.
        EXPECT_EQ(r.out.rfind("Usage:  zcc [Options] [input_file]\nOptions\n\n    Help:\n\t-?\n", 0),
                  0u);
        // The number of lines is fixed here, so a line added to or removed from the usage text
        // needs this number changed as well.
        EXPECT_EQ(countOf(r.out, "\n"), 74);
        EXPECT_NE(r.out.find("\t-w wlist    Ingore warnings listed as a comma separated list with no\n"
                             "\t            spaces in between.  i.e.  \"-w 2001,2003\"\n"),
                  std::string::npos);
        const std::string last =
            "\nextension.  The correct extension will be appended to the filename.\n";
        // Sizes are unsigned: with output shorter than the expected ending, the subtraction below
        // would wrap to a huge position and substr would throw.
        ASSERT_GT(r.out.size(), last.size());
        EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
    }
    // a usage that cannot be written fails
    Result full = progtest::run({"/bin/sh", "-c", "exec '" ZCC_PROGRAM "' -h > /dev/full"}, "");
    // Writes to /dev/full fail with "no space left", so status 1 shows that a failed write of the
    // usage reaches the exit status instead of being lost in a buffer.
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("zcc: "), std::string::npos) << full.err;
    // more than one operand, or "-": the program's own name, on standard error
    Result r = d.zcc("a b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Usage:  " ZCC_PROGRAM " [Options]", 0), 0u) << r.err;
    EXPECT_EQ(d.zcc("-").status, 1);
}

TEST(ZccProgram, OptionErrors)
{
    Dir d;
    // With usage set, the message is just the start of standard error and the usage text follows
    // it. Without it, the message has to be all of standard error.
    const struct
    {
        const char *args;
        const char *message;
        bool usage;
    } table[] = {
        {"-f", "ERROR (28) Unknown option -f\n", true},
        {"-F", "ERROR (28) Unknown option -F\n", true},
        {"-d", "ERROR (28) Unknown option -d\n", true},
        {"-s", "ERROR (28) Unknown option -s\n", true},
        {"'-?'", "ERROR (28) Unknown option -?\n", true},
        {"-Z", "ERROR (28) Unknown option -Z\n", true},
        {"-o", "ERROR (27) Option -o needs an argument\n", true},
        // an input that cannot be read is named on one line, without the usage
        {"nosuch.zsl", "ERROR (24) Unable to examine the input file nosuch.zsl\n", false},
        {".", "ERROR (25) The input file . is a directory\n", false},
    };
    for (const auto &row : table)
    {
        Result r = d.zcc(row.args);
        EXPECT_EQ(r.status, 1) << row.args;
        EXPECT_EQ(r.out, "") << row.args;
        if (row.usage)
        {
            EXPECT_EQ(r.err.rfind(row.message, 0), 0u) << row.args << "\n" << r.err;
            EXPECT_NE(r.err.find("Usage:  "), std::string::npos) << row.args;
        }
        else
            EXPECT_EQ(r.err, row.message) << row.args;
    }
    Result a = d.zcc("-A -X surface");
    EXPECT_EQ(a.status, 0);
}

TEST(ZccProgram, ExploresContexts)
{
    Dir d;
    Result r = d.zcc("-X surface -q -h");
    EXPECT_EQ(r.status, 0);
    // The listing comes first although -h is on the command line too, so -X is not overridden by a
    // later request for help.
    EXPECT_EQ(r.out.rfind("Exploring the surface context\n"
                          "-----------------------------------------------\n\n"
                          "Global Variables:\n", 0), 0u);
    EXPECT_NE(r.out.find("  (Read/Write)  vector Cf\n"), std::string::npos);
    EXPECT_NE(r.out.find("  (Read Only)    float s\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Ptrace"), std::string::npos);  // access 0 is not listed
    EXPECT_NE(r.out.find("\n  illuminance (P, [axis], [angle], [light_mask], ...)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n  gather (P, dir, ...)\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nFunctions:\n"), std::string::npos);
    EXPECT_NE(r.out.find(" float length( vector )\n"), std::string::npos);
    EXPECT_NE(r.out.find(" vector set( float, float, float )\n"), std::string::npos);
    // This overload exists but is kept out of the listing, while the three-float version above is
    // shown. The signature tests on the instruction table check the same split.
    EXPECT_EQ(r.out.find(" float set( float )\n"), std::string::npos);
    EXPECT_EQ(r.out.find("forpoints"), std::string::npos);
    EXPECT_EQ(r.err, "");

    // The loop statements listed depend on the context: surface has illuminance and gather, light
    // has gather without illuminance, and image3d has forpoints without gather.
    Result light = d.zcc("-X light");
    EXPECT_NE(light.out.find("gather (P, dir"), std::string::npos);
    EXPECT_EQ(light.out.find("illuminance (P"), std::string::npos);
    Result i3d = d.zcc("-X image3d");
    EXPECT_NE(i3d.out.find("\n  forpoints (P )\n      statement;\n"), std::string::npos);
    EXPECT_EQ(i3d.out.find("gather (P"), std::string::npos);
    Result unknown = d.zcc("-X nosuch");
    // An unknown name after -X falls back to surface and still succeeds. In a source file an
    // unknown context is error 22 and fails the run.
    EXPECT_EQ(unknown.status, 0);
    EXPECT_EQ(unknown.out.rfind("Exploring the surface context\n", 0), 0u);
}

TEST(ZccProgram, PreprocessOnlyPrintsTheTextAndExits1)
{
    Dir d;
    d.write("inc.h", "#define K 3\n");
    d.write("p.zsl", "#include \"inc.h\"\n#pragma hint x\nsurface\ns(float k = K)\n{ }\n");
    Result r = d.zcc("-E p.zsl");
    // Status 1 is the expected end of a -E run even though the text came out, so the checks below
    // look at the output itself.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("s(float k = 3)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("# 1 \""), std::string::npos);  // markers come through
    EXPECT_EQ(r.out.find("#pragma"), std::string::npos); // pragmas are taken out
    Result def = d.zcc("-E -DK=7 -I. p.zsl");
    // The value is still 3 because inc.h defines K again after -DK=7 has been applied, and the
    // later definition wins.
    EXPECT_NE(def.out.find("s(float k = 3)"), std::string::npos);
}

TEST(ZccProgram, CompilesEveryConstructAndNamesTheOutputAfterTheShader)
{
    Dir d;
    Result r = d.zcc("-W '" + theData + "/every_construct.zsl'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    // The name comes from the shader declared in the source, not from every_construct.zsl. The
    // assertion stops the test here because the following checks read this file.
    ASSERT_TRUE(d.exists("everything.zel")) << r.err;
    const std::string zel = progtest::readFile(d.path("everything.zel"));
    // A declaration row holds the name, type, storage class and default, separated by tabs. The
    // match includes the tabs and the line end, so a change in number formatting, such as 0.50 for
    // 0.5, fails too.
    EXPECT_NE(zel.find("    _decl\tKd\tfloat\tparm\t0.5\n"), std::string::npos) << zel;
    EXPECT_NE(zel.find("    _decl\tKs\tfloat\tparm\t-0.01\n"), std::string::npos);
    EXPECT_NE(zel.find("    _decl\tcount\tint\tparm\t31\n"), std::string::npos);
    EXPECT_NE(zel.find("    _decl\tn3\tmatrix3\tparm\t1 0 0 0 1 0 0 0 1\n"), std::string::npos);
    EXPECT_NE(zel.find("    _decl\tmap\tstring\tparm\t\"rock.pic\"\n"), std::string::npos);
    EXPECT_NE(zel.find("    _decl\talpha\tfloat\texport\t1\n"), std::string::npos);
    EXPECT_NE(r.err.find("REMARK (3005) Writing compiled code to ./everything.zel"),
              std::string::npos);

    Result i3d = d.zcc("-o stdout '" + theData + "/forpoints.zsl'");
    EXPECT_EQ(i3d.status, 0) << i3d.err;
    EXPECT_NE(i3d.out.find("    _decl\trad\tfloat\tparm\t1\n"), std::string::npos);

    // standard input goes to standard output
    Result in = d.zcc("", progtest::readFile(theData + "/minimal.zsl"));
    EXPECT_EQ(in.status, 0) << in.err;
    EXPECT_NE(in.err.find("REMARK (3000)"), std::string::npos);
    EXPECT_NE(in.out.find("_decl\tclr\tvector\tparm\t1 1 1"), std::string::npos);
    // The same shader compiled from a named file gives flat.zel, as the first row of the next test
    // shows. Its absence here proves that input from standard input left no file behind.
    EXPECT_FALSE(d.exists("flat.zel"));
}

TEST(ZccProgram, OutputNames)
{
    Dir d;
    d.write("bar", progtest::readFile(theData + "/minimal.zsl"));
    // The extension is added only where it is lacking: name and out/name.zel both end in a single
    // .zel. The folder out is not made by the test, so zcc has to create it. The names stdout.zel
    // and stdoutx go to standard output as well, not just the bare word stdout.
    const struct
    {
        const char *args;
        const char *file;  // null: standard output
    } table[] = {
        {"bar", "flat.zel"},
        {"-o out/name.zel bar", "out/name.zel"},
        {"-o name bar", "name.zel"},
        {"-o stdout.zel bar", nullptr},
        {"-o stdoutx bar", nullptr},
    };
    // The rows share one folder and files of earlier rows stay there, so each row that expects a
    // file needs a name no other row produces.
    for (const auto &row : table)
    {
        Result r = d.zcc(row.args);
        EXPECT_EQ(r.status, 0) << row.args << r.err;
        if (row.file)
        {
            // The braces make it plain that the else below belongs to this if, since gtest's
            // macros expand to if and else themselves.
            EXPECT_TRUE(d.exists(row.file)) << row.args;
        }
        else
            EXPECT_NE(r.out.find("_code_end"), std::string::npos) << row.args;
    }
}

TEST(ZccProgram, SyntaxErrorShowsFileLineSourceAndCaret)
{
    Dir d;
    d.write("f", "surface\ns()\n{\n\tx = ;\n}\n");
    Result r = d.zcc("f");
    EXPECT_EQ(r.status, 1);
    // The caret line is built from spaces. The tab in the source line reaches column 8, then x, a
    // space, = and a space fill 8 to 11, so twelve spaces put the caret under the semicolon at 12.
    EXPECT_EQ(r.err.rfind("\"f\" line 4 ERROR (1000) Syntax error\n\tx = ;\n\n"
                          "            ^\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("REMARK (3003) 1 error and 0 warnings\n"), std::string::npos);
    EXPECT_NE(r.err.find("REMARK (3007)"), std::string::npos);
    EXPECT_FALSE(d.exists("s.zel"));
}

// A type clash names the operands in the order written, for operators that
// may take them either way too; the summary counts every warning printed,
// the unused variables' among them.
TEST(ZccProgram, OperandOrderAndTheSummaryCount)
{
    Dir d;
    struct
    {
        const char *expr, *message;
    } rows[] = {
        {"Kd * \"red\"", "The operator * cannot take float * string"},
        {"\"red\" * Kd", "The operator * cannot take string * float"},
        {"Kd + \"red\"", "The operator + cannot take float + string"},
        {"Kd - \"red\"", "The operator - cannot take float - string"},
    };
    for (const auto &row : rows)
    {
        d.write("f", std::string("surface s(float Kd = 1;) { float x = ") + row.expr
                         + "; Cf = x; }\n");
        Result r = d.zcc("f");
        EXPECT_EQ(r.status, 1) << row.expr;
        // The line break at the end of the expected text makes sure the message stops after the
        // second operand.
        EXPECT_NE(r.err.find(std::string("ERROR (1054) ") + row.message + "\n"),
                  std::string::npos)
            << r.err;
    }
    d.write("f", "surface s() { float unused; x = ; }\n");
    Result r = d.zcc("f");
    EXPECT_NE(r.err.find("WARNING (2007)"), std::string::npos) << r.err;
    // The syntax error does not keep the unused variable from being reported, and that warning is
    // in the count. A count of 1 takes the singular, while 0 gives "0 warnings" in the test above.
    EXPECT_NE(r.err.find("REMARK (3003) 1 error and 1 warning\n"), std::string::npos) << r.err;
}

TEST(ZccProgram, EveryErrorGivesItsMessageAndExit1)
{
    Dir d;
    // The message may be any part of standard error, so a row can name a number, a text or both;
    // complaints of the preprocessor are matched by text alone. Declaring q again with another
    // type is error 1002, whereas repeating it with the same type only warns (2014) in the next
    // test.
    const struct
    {
        const char *source;
        const char *message;
    } table[] = {
        {"", "ERROR (1000)"},
        {"float f() { return 1; }\n", "ERROR (1000)"},
        {"surface s() {\n", "ERROR (1000)"},
        {"float f(float x) { float x; return x; }\nsurface s() { }\n", "ERROR (1001)"},
        {"surface s() { float q; int q; }\n", "ERROR (1002)"},
        {"float f() { return 1; }\nfloat f() { return 1; }\nsurface s() { }\n",
         "ERROR (1003)"},
        {"float s() { return 1; }\nsurface s() { }\n", "ERROR (4)"},
        {"float f();\nsurface s() { }\n", "ERROR (1039) forward declaration is not supported"},
        {"surface s(float k) { }\n", "ERROR (1019)"},
        {"surface s() { float a[3]; }\n", "ERROR (1039) array declaration is not supported"},
        {"surface s() { float a; a = a[1]; }\n", "ERROR (1040) Arrays are not supported"},
        {"surface s() { float g(); }\n", "ERROR (1039) function declaration"},
        // the preprocessor stops a string at the line's end before the
        // compiler would see the raw line break (1049)
        {"surface s(string t = \"a\nb\") { }\n", "Mismatched quotation marks"},
        {"sop s(float group = 1) { }\n", "ERROR (1043)"},
        {"surface s(float k = 1; float k = 2) { }\n", "ERROR (1044)"},
        {"void f(float a, b, a) { }\nsurface s() { }\n", "ERROR (1044)"},
        {"surface s(export vector Cf = {0, 0, 0}) { }\n", "ERROR (1045)"},
        {"surface s(vector v = \"x\") { }\n", "ERROR (1018) A default of type string"},
        {"surface s() { void x; }\n", "ERROR (1037)"},
        // unpositioned errors fail the run as well, with no output
        {"plastic s() { }\n", "ERROR (22) Unknown context plastic"},
        {"#include \"nosuch.h\"\nsurface s() { }\n", "Unable to include \"nosuch.h\""},
        {"#bogus\nsurface s() { }\n", "Undefined directive \"bogus\""},
    };
    for (const auto &row : table)
    {
        d.write("e.zsl", row.source);
        Result r = d.zcc("e.zsl");
        EXPECT_EQ(r.status, 1) << row.source << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << row.source << r.err;
        // The shaders in the table are called s, so s.zel is the file a wrongly accepted source
        // would leave. As the folder is shared, such a file would make the later rows fail as
        // well.
        EXPECT_FALSE(d.exists("s.zel")) << row.source;
    }
}

TEST(ZccProgram, WarningsAndReportsKeepTheExitStatus)
{
    Dir d;
    // These inputs draw a message but still compile. For example, 99999999999 is above the largest
    // int and is only warned about, and 1044 in the -w list is the number of an error, which
    // brings remark 3008 and does not stop the run. The byte 0xFF after the closing brace ends the
    // input, so the word behind it causes no syntax error.
    const struct
    {
        const char *args;
        const char *source;
        const char *message;
    } table[] = {
        {"", "surface s() { float color; }\n", "WARNING (2010)"},
        {"", "surface s() { float q; float q; }\n", "WARNING (2014)"},
        {"", "surface s(int n = 99999999999) { }\n", "WARNING (2015)"},
        {"", "surface s() { }\n\xff garbage", "WARNING (2016)"},
        {"", "float length(vector v) { return 1; }\nsurface s() { }\n", "WARNING (2006)"},
        {"-w 2005,1044,abc", "surface s() { }\n", "REMARK (3008) 1044"},
        {"-o stdout -u", "surface s() { }\n", "WARNING (2008)"},
        {"-o stdout -p", "surface s() { }\n", "WARNING (2012)"},
        {"-o stdout -P -U", "surface s() { }\n", "WARNING (2013)"},
    };
    for (const auto &row : table)
    {
        d.write("w.zsl", row.source);
        Result r = d.zcc(std::string(row.args) + " w.zsl");
        EXPECT_EQ(r.status, 0) << row.source << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << row.source << r.err;
    }
    d.write("w.zsl", "surface s() { float q; float q; }\n");
    EXPECT_EQ(d.zcc("-w 2014 w.zsl").err.find("2014"), std::string::npos);
    // The source is still the one with q declared twice, which warns without options, so empty
    // output shows that -Q holds the warning back.
    EXPECT_EQ(d.zcc("-Q w.zsl").err, "");
    // a byte 0xFF inside the shader cuts it short
    d.write("w.zsl", "surface s() { \xff }\n");
    // Here the byte stands before the closing brace. The input ends inside the body, and what was
    // a mere warning after a complete shader now fails the run.
    EXPECT_EQ(d.zcc("w.zsl").status, 1);
}

TEST(ZccProgram, OutputFailuresEndWithStatus1)
{
    Dir d;
    d.write("m.zsl", progtest::readFile(theData + "/minimal.zsl"));
    // the output file's place is taken by a directory: message 31
    ASSERT_EQ(mkdir(d.path("taken.zel").c_str(), 0777), 0);
    Result r = d.zcc("-o taken m.zsl");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR (31) Unable to open the output file ./taken.zel"),
              std::string::npos) << r.err;
    // the output directory cannot be made: message 20
    d.write("plain", "x");
    // The name plain belongs to an ordinary file, so no folder can be made below it. The same
    // trick makes the error file fail to open further down.
    Result m = d.zcc("-o plain/sub/x m.zsl");
    EXPECT_EQ(m.status, 1);
    EXPECT_NE(m.err.find("ERROR (20) Unable to create the output directory plain/sub"),
              std::string::npos) << m.err;
    // the error file takes the messages
    Result e = d.zcc("-e errs.txt -o taken m.zsl");
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(progtest::readFile(d.path("errs.txt")).find("ERROR (31)"),
              std::string::npos);
    Result bad = d.zcc("-e plain/x.txt m.zsl");
    // When the error file cannot be opened, the remark about it has to arrive on the normal
    // standard error. The exit status of this run is not fixed by the test.
    EXPECT_NE(bad.err.find("REMARK (3009)"), std::string::npos);
}
