// The prompt line editor: insert mode, command mode, history and
// completion.

#include "SpyTestHelpers.h"

namespace
{

using spytest::SpyFixture;

class SpyEditor : public SpyFixture
{
protected:
    // The answer to a prompt fed with the keys ("<cancel>" when none).
    std::string ask(const std::string &k, int list = -1,
                    const char *def = nullptr, const char *prompt = "> ")
    {
        // queued keys are not decoded, so an escape cannot swallow the
        // key after it
        if (k.size() <= SPY_Terminal::PENDING_MAX)
        {
            keys("");
            myApp->myTerm.queueInput(k.c_str());
        }
        else
            keys(k);
        SPY_EditLine line;
        const char *r = myApp->myEditor.readLine(prompt, def, list, line, true);
        return r ? std::string(r) : std::string("<cancel>");
    }
    void history(std::initializer_list<const char *> newestLast)
    {
        for (const char *t : newestLast)
            myApp->myHistory.add(SPY_History::UNIX, t);
    }
};

TEST_F(SpyEditor, InsertAndCommandModeEdits)
{
    start();
    const struct
    {
        const char *keys;
        const char *answer;
    } cases[] = {
        {"abc\r", "abc"},
        {"abc\bd\r", "abd"},
        {"\b", "<cancel>"},                 // backspace on an empty line
        {"abc def\x17\r", "abc "},          // ^W
        {"abc\x15xy\r", "xy"},              // ^U starts again
        {"abc  def\x1b" "0dw\r", "def"},
        {"abc  def\x1b" "0cwX\r", "X  def"},
        {"abcdef\x1b" "03x\r", "def"},
        {"abcdef\x1b" "03$x\r", "abcde"},   // a count before $ moves once
        {"abc\x1b" "fz" "iY\r", "abYc"},    // f to a missing character stays
        {"a\x1b" "0h", "<cancel>"},         // h at column 0
        {"hello world\x1b" "0wD\r", "hello "},
        {"abc\x1b" "0~~\r", "ABc"},
        {"abcd\x1b" "02rx\r", "xxcd"},
        {"f(a)b\x1b" "0d%\r", "f)b"},
        {"abc\x1b" "0A!\r", "abc!"},
        {"one two\x1b" "0dft\r", "wo"},
        {"abc\x1b" "0S" "z\r", "z"},
        {"abc\x1b\x1b" "x\r", "ab"},
        {"a\x1b" "12\x1bx\r", ""},          // escape after a count drops it
    };
    // command mode needs a history to work on
    history({"older"});
    for (const auto &c : cases)
        EXPECT_EQ(ask(c.keys, SPY_History::UNIX), c.answer) << c.keys;
    // without one, escape only beeps
    EXPECT_EQ(ask("ab\x1b" "x\r"), "abx");
}

TEST_F(SpyEditor, DefaultAndLineLimit)
{
    start();
    EXPECT_EQ(ask("\r", -1, "deflt"), "deflt");
    std::string big(1100, 'q');
    EXPECT_EQ(ask(big + "\r").size(), (size_t)SPY_EditLine::MAX_TEXT);
}

TEST_F(SpyEditor, HistoryRecallAndSearch)
{
    start();
    history({"make all", "ls -l", "grep x y"});
    const struct
    {
        const char *keys;
        const char *answer;
    } cases[] = {
        {"\x1b\r", "grep x y"},          // escape recalls the newest
        {"\x1b" "k\r", "ls -l"},
        {"\x1b" "kk\r", "make all"},
        {"\x1b" "2k\r", "make all"},
        {"\x1b" "kj\r", "grep x y"},
        {"\x1b" "/ma\r\r", "make all"},  // search by the start of the text
        {"\x1b" "/zz\r\r", "grep x y"},  // no match: the line stays
        {"\x1b" "kU\r", "ls -l"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ask(c.keys, SPY_History::UNIX), c.answer) << c.keys;
}

TEST_F(SpyEditor, HistoryListDisplay)
{
    start();
    history({"e1", "e2", "e3", "e4", "e5"});
    output();
    // "?" on an empty line opens the list; k moves to the older entry
    keys("?k\r");
    SPY_EditLine line2;
    const char *r = myApp->myEditor.readLine("!", nullptr, SPY_History::UNIX,
                                             line2, false);
    ASSERT_TRUE(r);
    EXPECT_STREQ(r, "e4");
    EXPECT_TRUE(line2.recalled);
    EXPECT_STREQ(myApp->myEditor.recalledText(line2), "e4");
    std::string out = output();
    EXPECT_NE(out.find(" 1: e5"), std::string::npos);
    EXPECT_NE(out.find("23: "), std::string::npos);
    EXPECT_EQ(myApp->myScreen.pending(), SPY_Screen::REPAINT);
}

TEST_F(SpyEditor, LongPromptAndScrolledLine)
{
    start();
    output();
    std::string prompt;
    for (int i = 0; i < 100; i++)
        prompt += (char)('A' + i % 26);
    ask("\r", -1, nullptr, prompt.c_str());
    std::string out = output();
    std::string shown = prompt.substr(0, 34) + " .... " + prompt.substr(66);
    EXPECT_EQ(shown.size(), 74u);
    EXPECT_NE(out.find(shown), std::string::npos);

    std::string text(200, 'x');
    text[150] = 'M';
    history({"h"});
    EXPECT_EQ(ask(text + "\x1b" "0\r", SPY_History::UNIX), text);
    out = output();
    EXPECT_NE(out.find("<"), std::string::npos);
}

TEST_F(SpyEditor, TabCompletionCycles)
{
    ::mkdir((myWork + "/src").c_str(), 0755);
    ::mkdir((myWork + "/srv").c_str(), 0755);
    spytest::writeFile(myWork + "/other", "");
    start();
    // the completion state outlives a prompt: a single match starts afresh
    EXPECT_EQ(ask("sr\t\r"), "sr");
    EXPECT_EQ(ask("cd ot\t\r"), "cd other");
    EXPECT_EQ(ask("sr\t\t\r"), "src/");
    EXPECT_EQ(ask("ot\t\r"), "other");
    EXPECT_EQ(ask("sr\t\t\t\r"), "srv/");
    EXPECT_EQ(ask("ot\t\r"), "other");
    EXPECT_EQ(ask("sr\t\t\t\t\r"), "src/");
    EXPECT_EQ(ask("/tm\t\r"), "/tmp/");
}

} // namespace
