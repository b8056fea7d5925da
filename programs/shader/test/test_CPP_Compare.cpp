// The preprocessor beside two installed preprocessors on the same inputs:
// the corpus in data/corpus agrees once line markers and white space are
// normalised; the table below lists where our macro and condition rules
// differ from ISO C on purpose.

#include "ShaderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace shadertest;

namespace
{
// Drops line markers and blank lines and removes all white space; message
// lines become "!" and their text.
std::string
normalise(const std::string &text)
{
    std::istringstream is(text);
    std::string line, out;
    while (std::getline(is, line))
    {
        std::string kept;
        if (line.empty())
            continue;
        if (line.rfind("# error cpp error: ", 0) == 0 ||
            line.rfind("# warning cpp warning: ", 0) == 0)
        {
            // A message may carry a quoted file name and line number. With one, the text starts
            // after the first blank following the closing quote and colon; without one, it starts
            // after the first ": ". Either way the location is dropped, so results do not depend
            // on the scratch path.
            size_t colon = line.find("\":");
            size_t text = colon == std::string::npos ? line.find(": ") + 2
                                                     : line.find(' ', colon) + 1;
            kept = "!" + line.substr(text);
        }
        else if (line.size() > 2 && line[0] == '#' &&
                 (std::isdigit((unsigned char)line[2]) || line.rfind("#line", 0) == 0))
            continue;
        else
            for (char c : line)
                if (!std::isspace((unsigned char)c))
                    kept += c;
        if (kept.empty())
            continue;
        // Line structure may differ (a comment over two lines), so text
        // runs on; messages stand on lines of their own.
        if (kept[0] == '!')
            out += (out.empty() || out.back() == '\n' ? "" : "\n") + kept + "\n";
        else
            out += kept;
    }
    return out;
}

std::string
ours(const std::string &path, std::vector<std::string> opts)
{
    CPP_Manager cpp(0, nullptr);
    // The placeholder cannot equal an expected result, so a failed open shows up as a mismatch.
    if (!openWith(cpp, path, opts))
        return "<open failed>";
    return drain(cpp);
}

// Runs an installed preprocessor; "" when it is not installed.
std::string
peer(const char *program, const std::string &flags, const std::string &path,
     const ScratchDir &dir)
{
    // An empty result covers both a program left unconfigured and one that cannot be executed.
    if (!*program || ::access(program, X_OK) != 0)
        return "";
    // LC_ALL=C keeps the user's locale out of the result. Only standard output is returned; the
    // program's own error messages are dropped.
    return run(std::string("LC_ALL=C ") + program + " " + flags + " '" + path + "'",
               dir.path())
        .out;
}

std::string corpus() { return std::string(CORVANE_TEST_DATA_DIR) + "/corpus"; }
} // namespace

TEST(CPPCompare, CorpusMatchesOtherPreprocessors)
{
    if (!*MCPP_BIN || ::access(MCPP_BIN, X_OK) != 0)
        GTEST_SKIP() << "mcpp is not installed";
    ScratchDir dir;
    std::string src = corpus() + "/src/shader.zel";
    std::string inc = corpus() + "/include";
    std::string mine = normalise(ours(src, {"-P", "-I", inc}));
    // Normalised messages start with "!", so finding none means our run gave no error or warning.
    // The next check wants real text from the nested include, with INNER_VALUE replaced by 42, so
    // that two empty results cannot pass as equal.
    ASSERT_EQ(mine.find('!'), std::string::npos) << mine;
    ASSERT_NE(mine.find("floatinner=42;surface"), std::string::npos);
    EXPECT_EQ(mine, normalise(peer(MCPP_BIN, "-P -I '" + inc + "'", src, dir)));
    if (*CPP_BIN)
    {
        EXPECT_EQ(mine, normalise(peer(CPP_BIN, "-P -I '" + inc + "'", src, dir)));
    }
}

TEST(CPPCompare, DocumentedDifferencesFromISO)
{
    // In "1 || 0 && 0" one shared level gives (1 || 0) && 0, which is 0, where ISO groups it as 1
    // || (0 && 0), which is 1. In "3-5" the minus belongs to the 5, leaving two numbers with no
    // operator between them. V with the body 2+1 counts as 2, so V == 3 is false. After a
    // condition error the guarded text is still kept, hence the T behind the message.
    static const struct
    {
        const char *myName;
        const char *myDefine; // an option given to all three, or ""
        const char *myInput;
        const char *myOurs;   // normalised
        const char *myIso;    // normalised output of the other two
    } cases[] = {
        {"a self-referring macro is rescanned until the limit", "",
         "#define A A\nA\n", "!Macrorecursionlimitreached\n", "A"},
        {"a function-like name without arguments is an error", "",
         "#define F(x) x\nF\n", "!Invalid arguments for macro \"F\"\n", "F"},
        {"## with blanks around it stays in the text", "",
         "#define C(a,b) a ## b\nC(x,y)\n", "x##y", "xy"},
        {"stringising does not escape quotes", "",
         "#define S(x) #x\nS(\"q\")\n", "\"\"q\"\"", "\"\\\"q\\\"\""},
        {"a result is rescanned alone, not with the text after it", "",
         "#define f(x) [x]\n#define g f\ng(1)\n",
         "!Invalid arguments for macro \"f\"\n", "[1]"},
        {"&& and || share one level, left to right", "",
         "#if 1 || 0 && 0\nT\n#else\nF\n#endif\n", "F", "T"},
        {"a prefix ! or ~ is applied like a binary operator on 0", "",
         "#if !!1\nT\n#else\nF\n#endif\n", "F", "T"},
        {"a minus before a digit is a sign", "",
         "#if 3-5\nT\n#endif\n", "!#ifsyntaxerror\nT", "T"},
        {"defined needs parentheses", "",
         "#define D\n#if defined D\nT\n#endif\n", "!#ifsyntaxerror\nT", "T"},
        {"a macro in a condition is the number its body starts with", "",
         "#define V 2+1\n#if V == 3\nT\n#else\nF\n#endif\n", "F", "T"},
        {"~ keeps the low 16 bits", "",
         "#if ~0 == 65535\nT\n#else\nF\n#endif\n", "T", "F"},
        {"-D without a value defines an empty macro", "-DX",
         "[X]\n", "[]", "[1]"},
        {"identifiers start inside numbers", "",
         "#define x10 Q\n0x10\n", "0Q", "0x10"},
    };
    ScratchDir dir;
    for (auto &c : cases)
    {
        // Every row overwrites the same file, so all programs must have run on it before the next
        // row starts.
        std::string path = dir.write("diff.zel", c.myInput);
        std::vector<std::string> opts = {"-P"};
        std::string flags = "-P";
        // The option goes to our preprocessor as an argument and to the others in their flags, so
        // all of them see the same definition.
        if (*c.myDefine)
        {
            opts.push_back(c.myDefine);
            flags += std::string(" ") + c.myDefine;
        }
        std::string mine = normalise(ours(path, opts));
        // Message texts keep their blanks.
        std::string expect = c.myOurs;
        // Blanks inside a message survive normalising. A row whose expected text has none is
        // compared with blanks removed, so "Macro recursion limit reached" matches its
        // run-together form; a row that contains blanks is compared exactly.
        if (expect.find(' ') == std::string::npos)
            mine.erase(std::remove(mine.begin(), mine.end(), ' '), mine.end());
        EXPECT_EQ(mine, expect) << c.myName;
        std::string iso = normalise(peer(CPP_BIN, flags, path, dir));
        // An empty result is taken as a missing program, and the comparison is left out; our own
        // result has been checked by then.
        if (!iso.empty())
        {
            EXPECT_EQ(iso, c.myIso) << c.myName << " (cpp)";
        }
        std::string m = normalise(peer(MCPP_BIN, flags, path, dir));
        if (!m.empty())
        {
            EXPECT_EQ(m, c.myIso) << c.myName << " (mcpp)";
        }
    }
}
