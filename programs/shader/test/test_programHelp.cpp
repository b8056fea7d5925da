// thumbgen and zcrypt asked for help, or given an option they do not know.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShaderProgramHelp, HelpOnStandardOutputBadOptionsOnStandardError)
{
    const struct
    {
        std::string program, arg, usage;
        int status;
        bool onStdout;
    } cases[] = {
        {THUMBGEN_BIN, "-h", "Usage: thumbgen [options] palette_file\n", 0, true},
        {THUMBGEN_BIN, "--help", "Usage: thumbgen [options] palette_file\n", 0, true},
        // used to be taken as a palette file, with status 0
        {THUMBGEN_BIN, "-x", "thumbgen: unknown option -x\nUsage: thumbgen", 1, false},
        {ZCRYPT_BIN, "--help", std::string("Usage: ") + ZCRYPT_BIN + " [source dest]\n", 0, true},
        // -h keeps its own meaning: the usage as a refusal
        {ZCRYPT_BIN, "-h", std::string("Usage: ") + ZCRYPT_BIN + " [source dest]\n", 1, false},
        {ZCRYPT_BIN, "-x", "zcrypt: unknown option -x\nUsage: ", 1, false},
    };
    for (const auto &c : cases)
    {
        const progtest::Result r = progtest::run({c.program, c.arg});
        EXPECT_EQ(r.status, c.status) << c.program << " " << c.arg;
        const std::string &text = c.onStdout ? r.out : r.err;
        EXPECT_EQ(text.rfind(c.usage, 0), 0u) << c.program << " " << c.arg << "\n" << text;
        EXPECT_EQ(c.onStdout ? r.err : r.out, "") << c.program << " " << c.arg;
        if (c.onStdout)
        {
            EXPECT_EQ(progtest::run({c.program, c.arg}, "", {}, "/dev/full").status, 1) << c.program;
        }
    }
}
