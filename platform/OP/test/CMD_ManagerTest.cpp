/*
 * Tests how a command line is split, dispatched and reported. Handlers installed in a CMD_Manager
 * copy what they receive into file-level variables, which the tests compare after each call.
 * Output goes to a temporary file or to string streams, and script files are written under /tmp to
 * test nested, missing, self-sourcing and overlong input.
 */
#include "CMD_Manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> theSeen;

void
record(CMD_Args &args)
{
    theSeen.clear();
    for (int i = 0; i < args.argc(); ++i)
        theSeen.push_back(args(i));
}

// Flushes and rewinds first, so that everything written so far is read from the start. The file
// stays open and the caller closes it.
std::string
captured(FILE *f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        s += char(c);
    return s;
}
} // namespace

TEST(CMD_Manager, WordsAndCommands)
{
    std::vector<std::string> w;
    // Quotes may open inside a word, so e"f g"h is one word; an escaped quote is kept as text, ""
    // gives an empty word and the line end is dropped.
    EXPECT_TRUE(CMD_Manager::splitLine("  a\tb  \"c d\" e\"f g\"h \"x\\\"y\" \"\"\r\n", w));
    EXPECT_EQ(w, (std::vector<std::string>{"a", "b", "c d", "ef gh", "x\"y", ""}));
    // An unclosed quote fails but still delivers its words, and the vector is replaced, not
    // appended to.
    EXPECT_FALSE(CMD_Manager::splitLine("a \"open", w));
    EXPECT_EQ(w, (std::vector<std::string>{"a", "open"}));

    CMD_Manager mgr("ostik", 0);
    FILE *err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    mgr.setErrorStream(err);
    mgr.installCommand("ot_zoom", "", record, true);
    EXPECT_TRUE(mgr.hasCommand("ot_zoom"));
    // the handler gets the count with the name and the words
    EXPECT_TRUE(mgr.sendInput("ot_zoom 2 \"x y\"", true));
    EXPECT_EQ(theSeen, (std::vector<std::string>{"ot_zoom", "2", "x y"}));
    // past the last word a handler reads ""
    EXPECT_STREQ(CMD_Args(theSeen)(int(theSeen.size()) + 2), "");
    // blank and comment lines do nothing; unknown names are reported
    theSeen.clear();
    EXPECT_TRUE(mgr.sendInput("", true));
    EXPECT_TRUE(mgr.sendInput("   # ot_zoom 3", true));
    EXPECT_TRUE(theSeen.empty());
    EXPECT_FALSE(mgr.sendInput("ot_nothing 1", true));
    // the built-in memory report
    EXPECT_TRUE(mgr.sendInput("memory", true));
    const std::string text = captured(err);
    // rfind with position 0 matches only at the start, so this also checks the order of the two
    // reports.
    EXPECT_EQ(text.rfind("Unknown command: ot_nothing\nMemory:", 0), 0u) << text;
    std::fclose(err);
}

namespace
{
std::string theOptionsSeen;

void
recordOptions(CMD_Args &args)
{
    std::ostringstream os;
    for (int i = 0; i < args.argc(); ++i)
        os << "[" << args(i) << "]";
    // Two values are read for each letter given, so a flag prints "-a=," and a letter with two
    // values "-c=1,5".
    for (char c : std::string("abcz1"))
        if (args.found(c))
            os << " -" << c << "=" << args.argp(c, 0) << "," << args.argp(c, 1);
    theOptionsSeen = os.str();
    args.out() << "out:" << args.argc() << "\n";
    args.err() << "err\n";
}
} // namespace

TEST(CMD_Manager, OptionsAndStreams)
{
    CMD_Manager mgr("tivro", 0);
    // The colons after a letter count its values: a, z and 1 take none, b takes one and c takes
    // two.
    mgr.installCommand("opt", "ab:c::z1", recordOptions, true);
    struct Case
    {
        const char *line;
        const char *seen;
    } cases[] = {
        {"opt", "[opt]"},
        // flags grouped or apart, values after their letter, words anywhere
        {"opt -a w1 -b v w2", "[opt][w1][w2] -a=, -b=v,"},
        {"opt -za -1", "[opt] -a=, -z=, -1=,"},
        {"opt -c 1 5 x", "[opt][x] -c=1,5"},
        // letters outside the string leave the word a word
        {"opt -ax -5", "[opt][-ax][-5]"},
        // a value missing at the end is empty
        {"opt -b", "[opt] -b=,"},
    };
    for (const Case &c : cases)
    {
        std::ostringstream out, err;
        EXPECT_TRUE(mgr.execute(c.line, false, &out, &err)) << c.line;
        EXPECT_EQ(theOptionsSeen, c.seen) << c.line;
        EXPECT_EQ(err.str(), "err\n");
    }
    std::ostringstream out, err;
    EXPECT_FALSE(mgr.execute("nothing", false, &out, &err));
    EXPECT_EQ(err.str(), "Unknown command: nothing\n");
}

TEST(CMD_Manager, SourceRunsEveryLine)
{
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char dir[] = "/tmp/cmdsrcXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The space in the name makes the quotes in the outer script necessary.
    const std::string inner = std::string(dir) + "/in er.cmd";
    const std::string outer = std::string(dir) + "/outer.cmd";
    {
        std::ofstream f(inner);
        f << "opt -a one\n# opt comment\n\nopt two\n";
    }
    {
        // The inner scope closes the file, so its text is on disk before the script runs.
        std::ofstream f(outer);
        f << "opt first\nsource \"" << inner << "\"\nsource " << dir << "/missing.cmd\nopt last\n";
    }
    CMD_Manager mgr("tivro", 0);
    mgr.installCommand("opt", "a", recordOptions, true);
    std::ostringstream out, err;
    EXPECT_TRUE(mgr.execute(("source " + outer).c_str(), false, &out, &err));
    // every command line ran in order; the missing file is named and the
    // script goes on
    EXPECT_EQ(out.str(), "out:2\nout:2\nout:2\nout:2\n");
    EXPECT_EQ(theOptionsSeen, "[opt][last]");
    EXPECT_NE(err.str().find("source: cannot read " + std::string(dir) + "/missing.cmd: No such file"),
              std::string::npos)
        << err.str();

    // a script that sources itself stops at the nesting bound
    const std::string self = std::string(dir) + "/self.cmd";
    {
        std::ofstream f(self);
        f << "source " << self << "\n";
    }
    std::ostringstream out2, err2;
    // Either a failure result or some error text is accepted here; the next check asks for the
    // message itself.
    EXPECT_FALSE(mgr.sourceFile(self.c_str(), &out2, &err2) && err2.str().empty());
    EXPECT_NE(err2.str().find("nested too deeply"), std::string::npos);
    std::remove(inner.c_str());
    std::remove(outer.c_str());
    std::remove(self.c_str());
    rmdir(dir);
}

TEST(CMD_Manager, SourceLinesAreBounded)
{
    char path[] = "/tmp/cmdlongXXXXXX";
    // mkstemp creates the file and opens it. Only the name is needed, so the descriptor is closed
    // and a stream writes the text.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream f(path);
        // The second line has 1048576 + 10 characters. It ends the script, so "opt never" does not
        // run and "out:2" appears once.
        f << "opt one\n" << std::string((1 << 20) + 10, 'a') << "\nopt never\n";
    }
    CMD_Manager mgr("tivro", 0);
    mgr.installCommand("opt", "", recordOptions, true);
    std::ostringstream out, err;
    EXPECT_FALSE(mgr.sourceFile(path, &out, &err));
    EXPECT_EQ(out.str(), "out:2\n");
    EXPECT_NE(err.str().find(": line 2: line too long"), std::string::npos) << err.str();
    std::remove(path);
}
