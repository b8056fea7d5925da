#include "CMD_Manager.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    EXPECT_TRUE(CMD_Manager::splitLine("  a\tb  \"c d\" e\"f g\"h \"x\\\"y\" \"\"\r\n", w));
    EXPECT_EQ(w, (std::vector<std::string>{"a", "b", "c d", "ef gh", "x\"y", ""}));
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
    EXPECT_EQ(text.rfind("Unknown command: ot_nothing\nMemory:", 0), 0u) << text;
    std::fclose(err);
}
