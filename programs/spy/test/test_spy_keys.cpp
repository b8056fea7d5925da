// The key decoder on a pseudo-terminal.

#include "SPY_KeyTable.h"
#include "SPY_Terminal.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{

// Gives the decoder a real terminal: the test writes bytes to the master side as a keyboard would,
// and myTerm reads them from the slave.
class SpyKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::openpty(&myMaster, &mySlave, nullptr, nullptr, nullptr), 0);
        struct termios t;
        ASSERT_EQ(::tcgetattr(mySlave, &t), 0);
        ::cfmakeraw(&t);
        // Raw mode passes the bytes through unchanged; otherwise line editing would hold them back
        // until a newline and act on DEL.
        ASSERT_EQ(::tcsetattr(mySlave, TCSANOW, &t), 0);
        myTerm.setupPlain(mySlave, -1, 24, 80);
        // the terminal's <Up> in application-cursor form
        myTerm.keyTable().setSequence(0, "\033OA");
        myTerm.keyTable().setSequence(SPY_KeyTable::SEQUENCE_ROWS - 1,
                                      "\033[6~");
    }
    void TearDown() override
    {
        ::close(myMaster);
        ::close(mySlave);
    }
    void send(const std::string &bytes)
    {
        ASSERT_EQ(::write(myMaster, bytes.data(), bytes.size()),
                  (ssize_t)bytes.size());
    }
    int myMaster = -1, mySlave = -1;
    SPY_Terminal myTerm;
};

TEST_F(SpyKeys, DecodesSequencesAndSingleBytes)
{
    struct Case
    {
        const char *bytes;
        std::vector<int> codes;
    } cases[] = {
        {"\033", {SPY_KEY_ESC}},                       // lone escape
        {"\033[A", {SPY_KEY_UP}},                      // "O" form matched as "["
        {"\033[Zx", {SPY_KEY_ESC, 'x'}},               // unknown: [ and Z go
        {"\177", {SPY_KEY_BS}},                        // DEL is backspace
        {"\033[6~j", {SPY_KEY_PAGEDOWN, 'j'}},
        {"ab\033[B", {'a', 'b', SPY_KEY_DOWN}},
        {"\303", {SPY_HIGH_BYTE + 0xC3}},              // outside 0..510
    };
    // The cases share one terminal, so a byte left over from one would show up as a wrong code in
    // the next.
    for (const Case &c : cases)
    {
        send(c.bytes);
        for (int code : c.codes)
            EXPECT_EQ(myTerm.readKey(), code) << c.bytes;
    }
}

TEST_F(SpyKeys, SequenceSplitAcrossWrites)
{
    send("\033[");
    send("D");
    EXPECT_EQ(myTerm.readKey(), SPY_KEY_LEFT);
}

TEST_F(SpyKeys, PendingInputComesFirstAndIsLimited)
{
    std::string ok(SPY_Terminal::PENDING_MAX, 'a');
    EXPECT_TRUE(myTerm.queueInput(ok.c_str()));
    // One byte over the limit is refused as a whole: the reads below give PENDING_MAX times a and
    // then z, with no b between.
    EXPECT_FALSE(myTerm.queueInput((ok + "b").c_str()));
    send("z");
    for (int i = 0; i < SPY_Terminal::PENDING_MAX; i++)
        ASSERT_EQ(myTerm.readKey(), 'a');
    EXPECT_EQ(myTerm.readKey(), 'z');
}

TEST(SpyKeyNames, LookupsAndDisplayNames)
{
    // Names are matched without regard to case, and an unknown one gives 0.
    EXPECT_EQ(SPY_KeyTable::codeOfName("<f5>"), 0x94);
    EXPECT_EQ(SPY_KeyTable::codeOfName("<ENTER>"), 13);
    EXPECT_EQ(SPY_KeyTable::codeOfName("<nope>"), 0);
    char buf[32];
    const struct
    {
        int code;
        const char *name;
    } names[] = {{0x80, "<Up>"}, {13, "<Enter>"}, {'a', "'a'"}, {2, "'^B'"}};
    for (const auto &n : names)
    {
        SPY_KeyTable::displayName(n.code, buf, sizeof(buf));
        EXPECT_STREQ(buf, n.name);
    }
}

TEST(SpyTerminalOutput, ControlCharactersShowAsQuestionMarks)
{
    SPY_Terminal t;
    t.setupPlain(-1, -1, 24, 80);
    // The literals are split so that the following d or e is not read as part of the hex escape.
    t.putSafe("a\033]0;x\007b\tc\xc2\x9b" "d\xc3\xa9" "e\xff");
    // Escape, bell and tab each become ?. So does each byte of c2 9b, which is valid UTF-8 but
    // encodes a control character, while c3 a9 is a printable letter and passes. The stray ff
    // becomes ? too.
    EXPECT_EQ(t.takeOutput(), "a?]0;x?b?c??d\xc3\xa9" "e?");
}

} // namespace
