/*
 * Runs the preprocessor on small sources written to a scratch directory and compares the exact
 * text it delivers, empty lines and messages included. Table cases go through runText, which
 * builds a new manager per input, so no macro or option carries over from one row to the next.
 * Tests that need their own search paths, limits or order of calls drive a CPP_Manager directly.
 * Errors are looked for in the delivered text, because they arrive there as "# error" lines. The
 * last tests go below the manager, to the file and stream classes that join and number lines.
 */
#include "CPP_File.h"
#include "CPP_Manager.h"
#include "CPP_Stream.h"
#include "cpp_DefStream.h"
#include "cpp_Macro.h"

#include "ShaderTestUtil.h"

#include "UT_IStream.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace shadertest;

namespace
{
// Preprocesses text as DIR/main.zel; DIR stands for the scratch directory
// in the result.
std::string
runText(const std::string &text, std::vector<std::string> opts = {"-P"})
{
    ScratchDir dir;
    std::string path = dir.write("main.zel", text);
    CPP_Manager cpp(0, nullptr);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open becomes text
    // that matches no expected output.
    if (!openWith(cpp, path, opts))
        return "<open failed>";
    std::string out = drain(cpp);
    // Messages and __FILE__ carry the full path, possibly several times. The loop ends because the
    // replacement text does not bring the path back.
    for (size_t at; (at = out.find(dir.path())) != std::string::npos;)
        out.replace(at, dir.path().size(), "DIR");
    return out;
}

struct TextCase
{
    const char *myName;
    const char *myInput;
    const char *myOutput;
};

void
checkTable(const TextCase *cases, size_t n, std::vector<std::string> opts = {"-P"})
{
    // EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after one has failed.
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(runText(cases[i].myInput, opts), cases[i].myOutput)
            << cases[i].myName;
}
} // namespace

// ---- driver ---------------------------------------------------------------

TEST(CPPDriver, IncludeMarkersAndHeldBackLine)
{
    ScratchDir dir;
    std::string a = dir.write("a.zel", "a1\na2\n#include \"b.h\"\na4\n");
    dir.write("b.h", "b1\nb2\n");

    CPP_Manager markers(0, nullptr);
    ASSERT_TRUE(markers.open(a.c_str(), 0));
    // The include line itself reads as an empty line before the marker for b.h. The marker on
    // return says 4 because a4 is the fourth line of a.zel.
    std::string expect = "# 1 \"" + a + "\"\na1\na2\n\n# 1 \"" + dir.file("b.h") +
                         "\"\nb1\nb2\n# 4 \"" + a + "\"\na4\n";
    EXPECT_EQ(drain(markers), expect);

    CPP_Manager plain(0, nullptr);
    ASSERT_TRUE(openWith(plain, a, {"-P"}));
    EXPECT_EQ(drain(plain), "a1\na2\n\nb1\nb2\na4\n");
    EXPECT_STREQ(plain.getFileName(), "<unknown>");
}

TEST(CPPDriver, SetOptions)
{
    // The result is the index of the first argument that is not an option, counted with the
    // program name as 0, or 0 for an option that is unknown or lacks its value. So "-r -5 file"
    // gives 3, the index of "file". A limit of -5 is raised to 1 while 0 is kept, and "--" ends
    // the options, which leaves the -P after it unread.
    struct
    {
        std::vector<std::string> myArgs;
        int myResult;
        int myLimit;
    } cases[] = {
        {{"-r", "-5", "file"}, 3, 1},
        {{"-r", "0"}, 3, 0},
        {{"-r7", "-P", "x", "-C"}, 3, 7},
        {{"-hx", "--", "-P"}, 3, 128},
        {{"-q"}, 0, 128},
        {{"-D"}, 0, 128},
    };
    for (auto &c : cases)
    {
        CPP_Manager cpp(0, nullptr);
        std::vector<std::string> words = c.myArgs;
        words.insert(words.begin(), "cpp");
        std::vector<char *> argv;
        // The pointers lead into the strings of words, so the program name has to be inserted
        // first: a later insertion would leave them dangling.
        for (auto &w : words)
            argv.push_back(&w[0]);
        EXPECT_EQ(cpp.setOptions((int)words.size(), argv.data()), c.myResult)
            << c.myArgs[0];
        EXPECT_EQ(cpp.getExpansionLimit(), c.myLimit) << c.myArgs[0];
    }
    CPP_Manager cpp(0, nullptr);
    char *argv[] = {(char *)"cpp", (char *)"-hx", (char *)"-DA=1", nullptr};
    EXPECT_EQ(cpp.setOptions(3, argv), 3);
    EXPECT_EQ(cpp.getFlags(), 0x23u | 0x08u);
    EXPECT_TRUE(cpp.isDefined("A"));
    EXPECT_TRUE(cpp.isDefined("__zel") && cpp.isDefined("LINUX") &&
                cpp.isDefined("__zel_major") && cpp.isDefined("__LINE__"));

    // A -D redefinition while a source is open delivers nothing.
    ScratchDir dir;
    std::string path = dir.write("s.zel", "A\n");
    ASSERT_TRUE(cpp.open(path.c_str(), 0));
    char *redefine[] = {(char *)"cpp", (char *)"-P", (char *)"-DA=2", nullptr};
    EXPECT_EQ(cpp.setOptions(3, redefine), 3);
    // The marker still comes out although -P is set by now, while A already expands to the new
    // value.
    EXPECT_EQ(drain(cpp), "# 1 \"" + path + "\"\n2\n");
}

TEST(CPPDriver, IncludeSearchOrder)
{
    ScratchDir dir;
    // The two x.h files tell the search orders apart: the quoted form finds the one beside the
    // including file, the angle form the one on the -I path. #sinclude of a missing file leaves
    // just its empty line and no error.
    dir.write("src/x.h", "local\n");
    dir.write("inc/x.h", "path\n");
    dir.write("inc/only.h", "only on path\n");
    std::string main = dir.write(
        "src/main.zel",
        "#include \"x.h\"\n#include <x.h>\n#include <only.h>\n#sinclude \"none.h\"\n");
    CPP_Manager cpp(0, nullptr);
    ASSERT_TRUE(openWith(cpp, main, {"-P", "-I", dir.file("inc")}));
    EXPECT_EQ(drain(cpp), "\nlocal\n\npath\n\nonly on path\n\n");

    // A name found nowhere on the path is still opened from the working
    // directory.
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(::chdir(dir.file("inc").c_str()), 0);
    std::string other = dir.write("elsewhere/m.zel", "#include <only.h>\n");
    CPP_Manager cwdcpp(0, nullptr);
    ASSERT_TRUE(openWith(cwdcpp, other, {"-P"}));
    // The include is opened when its line is processed, so the text must be drained before the
    // working directory is switched back.
    std::string got = drain(cwdcpp);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(got, "\nonly on path\n");
}

TEST(CPPDriver, IncludeNameForms)
{
    ScratchDir dir;
    // The directory name has to equal "v" plus the expansion of __CVERSION__, so it must change
    // together with that version.
    dir.write("v9.0.653/ver.h", "version dir\n");
    dir.write("env/e.h", "from variable\n");
    dir.write("list2/l.h", "from path list\n");
    dir.write("old.h", "old style\n");
    ::setenv("CPP_TEST_INCLUDE_DIR", dir.file("env").c_str(), 1);
    std::string main = dir.write(
        "m.zel", "#include \"v$__CVERSION__/ver.h\"\n#include \"${CPP_TEST_INCLUDE_DIR}/e.h\"\n"
                 "#include <l.h>\n");
    CPP_Manager cpp(0, nullptr);
    // The list is separated by colons, and list1 does not exist: the search goes on to list2.
    cpp.addIncludePaths((dir.file("list1") + ":" + dir.file("list2")).c_str());
    ASSERT_TRUE(openWith(cpp, main, {"-P"}));
    EXPECT_EQ(drain(cpp), "\nversion dir\n\nfrom variable\n\nfrom path list\n");

    // -H: includes without "#" and bare names.
    std::string old = dir.write("o.zel", "include old.h\n#include old.h\n");
    CPP_Manager oldcpp(0, nullptr);
    ASSERT_TRUE(openWith(oldcpp, old, {"-P", "-H"}));
    EXPECT_EQ(drain(oldcpp), "\nold style\n\nold style\n");
}

TEST(CPPDriver, IncludeFailuresAndNestingCap)
{
    EXPECT_EQ(runText("#include \"nowhere.h\"\nok\n"),
              "# error cpp error: \"DIR/main.zel\":1 Unable to include "
              "\"nowhere.h\"\n\nok\n");
    // A file that includes itself twice would take exponential time; the
    // caps end it with "Unable to include" messages.
    ScratchDir dir;
    std::string self = dir.write(
        "self.zel", "x\n#include \"self.zel\"\n#include \"self.zel\"\n");
    CPP_Manager cpp(0, nullptr);
    ASSERT_TRUE(openWith(cpp, self, {"-P"}));
    UT_String line;
    int lines = 0, refused = 0;
    while (cpp.getLine(line))
    {
        lines++;
        if (::strstr(line.nonNullBuffer(), "Unable to include"))
            refused++;
    }
    EXPECT_GT(refused, 0);
    // Two includes per copy would double the copies at each level. The bound allows about four
    // lines per permitted include and a margin of 100.
    EXPECT_LT(lines, 4 * CPP_Manager::MAX_INCLUDES + 100);
}

// ---- line processing and directives -------------------------------------------

TEST(CPPLines, DirectivesAndComments)
{
    // Directive lines and skipped lines leave an empty line each, which keeps output lines level
    // with source lines. An undefined directive puts its message before that empty line, while a
    // syntax error in #if or #elif takes its place. After a failed #if the group is still
    // delivered, and #elif is parsed even inside a skipped group. A carriage return within a line
    // becomes a space; one before the newline is dropped.
    static const TextCase cases[] = {
        {"if-elif-else", "#if 1\na\n#elif 1\nb\n#else\nc\n#endif\n",
         "\na\n\n\n\n\n\n"},
        {"ifdef", "#define D\n#ifdef D\ny\n#endif\n#ifndef D\nn\n#endif\n",
         "\n\ny\n\n\n\n\n"},
        {"skipped define", "#if 0\ntext\n#define Q 1\n#endif\nQ\n",
         "\n\n\n\nQ\n"},
        {"block comment", "a /* c\nd */ e\n", "a   \n     e\n"},
        {"line comment", "a // b\n\"//x\" y\n", "a \n\"//x\" y\n"},
        {"hash alone", "#\n",
         "# error cpp error: \"DIR/main.zel\":1 Undefined directive \"\"\n\n"},
        {"unknown", "#frob x\n",
         "# error cpp error: \"DIR/main.zel\":1 Undefined directive \"frob\"\n\n"},
        {"pragma", "#pragma foo bar\n#  ident x\n", "#pragma foo bar\n#ident x\n"},
        {"elif error when skipped", "#if 0\n#if 1\n#elif (\n#endif\n#endif\n",
         "\n\n# error cpp error: \"DIR/main.zel\":3 #elif syntax error\n\n\n"},
        {"if error", "#if\nx\n#endif\n",
         "# error cpp error: \"DIR/main.zel\":1 #if syntax error\nx\n\n"},
        {"missing endif", "#if 1\nx\n",
         "\nx\n# error cpp error: \"DIR/main.zel\":2 Missing #endif"},
        {"carriage returns", "a\rb\r\n", "a b\n"},
        {"line", "#line 20 other.zel\n__LINE__ __FILE__\n",
         "\n20 \"other.zel\"\n"},
        {"blank", "   \n\t\n", "\n\n"},
    };
    checkTable(cases, sizeof(cases) / sizeof(cases[0]));

    // With -h a "#" begins a comment unless it is in the first column. The indented define
    // therefore has no effect and Y stays as it is, while Z becomes 3. Unknown directives pass
    // without a message.
    static const TextCase hash[] = {
        {"hash comment", "x = 1 # note\n", "x = 1 \n"},
        {"indented directive", "   #define Y 2\nY\n#define Z 3\nZ\n",
         "\nY\n\n3\n"},
        {"unknown ignored", "#frob\n", "\n"},
    };
    checkTable(hash, sizeof(hash) / sizeof(hash[0]), {"-P", "-h"});

    EXPECT_EQ(runText("#line 9 n.zel\nx\n", {}),
              "# 1 \"DIR/main.zel\"\n# 9 \"n.zel\"\nx\n");
    EXPECT_EQ(runText("a /* b */ c // d\n", {"-P", "-C"}),
              "a /* b */ c // d\n");
}

// ---- macros -------------------------------------------------------------------

TEST(CPPMacros, Expansion)
{
    // A function-like call expands with a space in front, and its arguments lose leading blanks
    // but keep trailing ones, so "F ( 1 )" gives " [1 ]". "##" pastes only when no blanks surround
    // it. A call spread over two lines is delivered on the first, followed by an empty line that
    // keeps the numbering. Recursion, bad arguments and an open quote end the output, so "never"
    // does not appear. Trailing blanks in a body shrink to one, which makes "2  " differ from "2"
    // and warn.
    static const TextCase cases[] = {
        {"stringise", "#define STR(x) #x\nSTR(a b)\n", "\n \"a b\"\n"},
        {"paste", "#define CAT(a,b) a##b\nCAT(x,y)\n", "\n xy\n"},
        {"spaced paste", "#define CAT2(a,b) a ## b\nCAT2(x,y)\n", "\n x ## y\n"},
        {"body blank", "#define F(a) [a]\nF(1)\nF ( 1 )\n", "\n [1]\n [1 ]\n"},
        {"nested args", "#define F(a) [a]\nF((1,2))\n", "\n [(1,2)]\n"},
        {"rescan", "#define ONE 1\n#define F(a) a+ONE\nF(ONE)\n", "\n\n 1+1\n"},
        {"call over lines", "#define G(a,b) a+b\nG(1,\n2) z\nw\n",
         "\n 1+2 z\n\nw\n"},
        {"object", "#define X  value  \nX;\n", "\nvalue ;\n"},
        {"line and file", "\n\n\n\n\n\n__LINE__ __FILE__\n",
         "\n\n\n\n\n\n7 \"DIR/main.zel\"\n"},
        {"strings untouched", "#define X 1\n\"X\" 'X' X\n", "\n\"X\" 'X' 1\n"},
        {"undef", "#define X 1\n#undef X\nX\n", "\n\nX\n"},
        {"illegal name", "#define 1X y\n1X\n", "\n1X\n"},
        {"recursion",
         "#define A A\nA\nnever\n",
         "\n# error cpp error: \"DIR/main.zel\":2 Macro recursion limit reached"},
        {"no parenthesis", "#define F(a) [a]\nF\n",
         "\n# error cpp error: \"DIR/main.zel\":2 Invalid arguments for macro "
         "\"F\""},
        {"wrong count", "#define F(a) [a]\nF(1,2)\n",
         "\n# error cpp error: \"DIR/main.zel\":2 Invalid arguments for macro "
         "\"F\""},
        {"apostrophe", "don't\nnever\n",
         "# error cpp error: \"DIR/main.zel\":1 Mismatched quotation marks"},
        {"redefined",
         "#define X 1\n#define X 1\n#define X 2\n#define X 2  \nX\n",
         "\n\n# warning cpp warning: \"DIR/main.zel\":3 Macro \"X\" redefined.  "
         "Using later definition\n# warning cpp warning: \"DIR/main.zel\":4 "
         "Macro \"X\" redefined.  Using later definition\n2 \n"},
    };
    checkTable(cases, sizeof(cases) / sizeof(cases[0]));

    EXPECT_EQ(runText("#define X 1\nX\n", {"-P", "-DX=1"}), "\n1\n");
    // A limit of n allows n - 1 nested expansions, so 1 refuses even a single one.
    EXPECT_EQ(runText("X\n", {"-P", "-r", "1", "-DX=1"}),
              "# error cpp error: \"DIR/main.zel\":1 Macro recursion limit "
              "reached");

    CPP_Manager cpp(0, nullptr);
    EXPECT_TRUE(cpp.defineMacro("V", "3"));
    EXPECT_TRUE(cpp.defineMacro("V", "3"));
    // False reports that the body changed, yet the new definition is in force: a null body is
    // stored as an empty string.
    EXPECT_FALSE(cpp.defineMacro("V", nullptr));
    EXPECT_STREQ(cpp.findMacro("V")->getBody(), "");
}

TEST(CPPMacros, NestingDepthIsExact)
{
    // With the default limit a line may nest 127 expansions, not 128.
    std::string ok, bad;
    // The chain M0 to M127 takes exactly 127 expansions, and one more define makes it 128. The
    // defines also produce 127 empty lines, which substr(127) skips below.
    for (int i = 0; i < 127; i++)
        ok += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    bad = ok + "#define M127 M128\n";
    EXPECT_EQ(runText(ok + "M0\n").substr(127), "M127\n");
    EXPECT_NE(runText(bad + "M0\n").find("Macro recursion limit reached"),
              std::string::npos);
    // -r 0 still ends a self-referring macro.
    EXPECT_NE(runText("#define A A\nA\n", {"-P", "-r", "0"})
                  .find("Macro recursion limit reached"),
              std::string::npos);
}

TEST(CPPMacros, ExponentialExpansionIsCapped)
{
    // Each level doubles the text (and, for the empty function-like forms,
    // the work without any output): both end with an error quickly.
    std::string grow = "#define A0 xxxxxxxx\n", idle = "#define F0()\n";
    for (int i = 1; i < 60; i++)
    {
        std::string p = std::to_string(i - 1), n = std::to_string(i);
        grow += "#define A" + n + " A" + p + " A" + p + "\n";
        idle += "#define F" + n + "() F" + p + "()F" + p + "()\n";
    }
    auto start = std::chrono::steady_clock::now();
    std::string g = runText(grow + "A59\n");
    std::string f = runText(idle + "F59()\n");
    EXPECT_NE(g.find("Macro expansion too large"), std::string::npos);
    EXPECT_NE(f.find("Macro expansion too large"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    CPP_Manager small(0, nullptr);
    small.setExpansionCaps(100, 0);
    ScratchDir dir;
    std::string path = dir.write("m.zel", grow + "A59\n");
    ASSERT_TRUE(openWith(small, path, {"-P"}));
    EXPECT_NE(drain(small).find("Macro expansion too large"), std::string::npos);
}

// ---- condition expressions ------------------------------------------------------

TEST(CPPExpressions, Conditions)
{
    ::setenv("CPP_TEST_SET_VARIABLE", "1", 1);
    // Division by zero yields 1000 and remainder by zero yields 0, without an error. "1 || 0 && 0"
    // is false because it is taken as (1 || 0) && 0, unlike in C. A minus directly before a digit
    // belongs to the number, so "3 -5" is two numbers in a row and an error. The complement of 0
    // is 65535, sums wrap at 32 bits, and the smallest integer divided by -1 gives itself.
    static const struct
    {
        const char *myExpr;
        char myResult; // T true, F false, E syntax error
    } cases[] = {
        {"", 'E'},
        {"4/0 == 1000", 'T'},
        {"7 % 0 == 0", 'T'},
        {"~0 == 65535", 'T'},
        {"1 || 0 && 0", 'F'},
        {"3 -5", 'E'},
        {"3 - 5 == -2", 'T'},
        {"-5 + 8 == 3", 'T'},
        {"defined FOO", 'E'},
        {"defined(FOO)", 'T'},
        {"defined( FOO )", 'T'},
        {"defined(BAR)", 'F'},
        {"0x1F == 31", 'T'},
        {"010 == 8", 'T'},
        {"0X1F", 'E'},
        {"TWELVE == 12", 'T'},
        {"HEX == 0", 'T'},
        {"EMPTY", 'E'},
        {"UNDEFINED == 0", 'T'},
        {"strcmp(\"a\", \"b\")", 'T'},
        {"strcmp(\"a\", \"a\")", 'F'},
        {"strcmp(NAME, \"abc\")", 'F'},
        {"(1 + 2", 'E'},
        {"(1 + 2) * 3 == 9", 'T'},
        {"2 + 3 * 4 == 14", 'T'},
        {"1 == 1 & 0", 'F'},
        {"environment(CPP_TEST_SET_VARIABLE)", 'T'},
        {"environment(CPP_TEST_UNSET_VARIABLE_X)", 'F'},
        {"access(\"/\")", 'T'},
        {"access(\"/no/such/file\")", 'F'},
        {"(-2147483647 - 1) / -1 == -2147483647 - 1", 'T'},
        {"(-2147483647 - 1) % -1 == 0", 'T'},
        {"2147483647 + 1 < 0", 'T'},
        {"1 2", 'E'},
        {")", 'E'},
        {"@", 'E'},
    };
    // Only the start of a macro's body counts: 12abc is 12, 0x10 is 0 because hexadecimal is not
    // read here, and NAME compares equal to "abc". A macro with no body is a syntax error as an
    // operand.
    const std::string defs = "#define FOO\n#define TWELVE 12abc\n#define HEX "
                             "0x10\n#define EMPTY\n#define NAME abc xyz\n";
    for (auto &c : cases)
    {
        std::string out = runText(defs + "#if " + c.myExpr + "\nT\n#else\nF\n#endif\n");
        // The error is tested first because a failed #if still delivers its group, so T may be
        // present as well.
        char got = out.find("syntax error") != std::string::npos ? 'E'
                   : out.find("T\n") != std::string::npos         ? 'T'
                                                                  : 'F';
        EXPECT_EQ(got, c.myResult) << c.myExpr;
    }
}

// ---- input streams and files ------------------------------------------------------

TEST(CPPFiles, LogicalLines)
{
    // Each pair is a delivered line and its number. A backslash at the line end joins the next
    // line, and an empty line follows so that c keeps number 3. Two backslashes there give one and
    // join nothing. A last line without a newline gets one, even after a trailing backslash, where
    // it comes as a line of its own.
    static const struct
    {
        const char *myInput;
        std::vector<std::pair<std::string, int>> myLines;
    } cases[] = {
        {"a \\\nb\nc\n", {{"a b\n", 1}, {"\n", 2}, {"c\n", 3}}},
        {"x\\\\\ny\n", {{"x\\\n", 1}, {"y\n", 2}}},
        {"first\nlast\\", {{"first\n", 1}, {"last", 2}, {"\n", 3}}},
        {"cr\r\nend", {{"cr\n", 1}, {"end\n", 2}}},
    };
    for (auto &c : cases)
    {
        UT_IStream is(c.myInput, (int64)::strlen(c.myInput), UT_ISTREAM_ASCII);
        CPP_File *file = new CPP_File;
        ASSERT_TRUE(file->open(&is, "mem", new cpp_DefStream));
        UT_WorkBuffer buf;
        for (auto &expect : c.myLines)
        {
            ASSERT_TRUE(file->getLine(buf)) << c.myInput;
            EXPECT_EQ(buf.buffer(), expect.first) << c.myInput;
            EXPECT_EQ(file->getLineNumber(), expect.second) << c.myInput;
        }
        EXPECT_FALSE(file->getLine(buf)) << c.myInput;
        file->release();
    }
}

TEST(CPPFiles, NamesDirectoriesAndStdin)
{
    ScratchDir dir;
    std::string sub = dir.write("dir/sub/x.h", "x\n");
    CPP_File *file = new CPP_File;
    ASSERT_TRUE(file->open(sub.c_str(), new cpp_DefStream));
    EXPECT_EQ(std::string(file->getDirectory()), dir.file("dir/sub"));
    file->setName("y.h");
    EXPECT_STREQ(file->getName(), "y.h");
    EXPECT_EQ(std::string(file->getDirectory()), dir.file("dir/sub"));
    file->release();

    UT_IStream mem("#define S 5\nS\n", 14, UT_ISTREAM_BINARY);
    CPP_Stream::setStdinStream(&mem);
    CPP_Manager cpp(0, nullptr);
    ASSERT_TRUE(openWith(cpp, "stdin.zel", {"-P"}));
    EXPECT_EQ(drain(cpp), "\n5\n");
    // The stream is a static setting shared by the whole process, and mem is a local, so it must
    // be unset before the test ends.
    CPP_Stream::setStdinStream(nullptr);
    EXPECT_TRUE(CPP_Stream::isStdinName("stdin"));
    EXPECT_FALSE(CPP_Stream::isStdinName("stdin2"));

    CPP_File *plain = new CPP_File;
    // A failed open still records the directory from the path, and "stdinx" is not taken for
    // standard input.
    EXPECT_FALSE(plain->open(dir.file("stdinx").c_str(), new cpp_DefStream));
    EXPECT_EQ(plain->getDirectory(), std::string(dir.path()));
    plain->release();
}
