// The image tool run as a user runs it.

#include "img_TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int
tool(const std::string &args, std::string &out)
{
    return imgtest::run(std::string(imgtest::toolPath()) + " " + args, out);
}

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(imgtool, InfoAndConvert)
{
    if (!imgtest::haveProgram("oiiotool"))
        GTEST_SKIP() << "oiiotool not installed";
    const std::string exr = imgtest::tempPath("tool_in.exr");
    std::string out;
    ASSERT_EQ(imgtest::run("oiiotool --pattern constant:color=0.5,0.25,1,1,9 20x10 5 "
                           "--chnames R,G,B,A,Z --origin +3+2 --fullsize 30x20+0+0 -d half -o " +
                               exr,
                           out),
              0)
        << out;
    ASSERT_EQ(tool("info " + exr, out), 0) << out;
    for (const char *line : {"Format:      OpenEXR (", "IMG_EXRio.so)", "Resolution:  30 x 20",
                             "Data window: 3 2 22 11", "C            half   3 r g b",
                             "A            half   1", "Pz           half   1"})
        EXPECT_TRUE(contains(out, line)) << line << "\n" << out;

    // EXR to PNG: one RGBA plane over the whole picture.
    const std::string png = imgtest::tempPath("tool_out.png");
    ASSERT_EQ(tool("convert -t uchar " + exr + " " + png, out), 0) << out;
    ASSERT_EQ(tool("info " + png, out), 0) << out;
    EXPECT_TRUE(contains(out, "Resolution:  30 x 20")) << out;
    EXPECT_TRUE(contains(out, "C            uchar  4")) << out;
    ASSERT_EQ(imgtest::run("oiiotool " + png + " --printstats", out), 0);
    EXPECT_TRUE(contains(out, "Max: 128 64 255 255")) << out;

    // PNG to EXR with a compression option, and a comment carried over.
    const std::string back = imgtest::tempPath("tool_back.exr");
    ASSERT_EQ(tool("convert -o compression=rle -o comment=converted " + png + " " + back, out),
              0)
        << out;
    ASSERT_EQ(tool("info " + back, out), 0) << out;
    EXPECT_TRUE(contains(out, "Comment:   converted")) << out;
    if (imgtest::haveProgram("exrheader"))
    {
        ASSERT_EQ(imgtest::run("exrheader " + back, out), 0) << out;
        EXPECT_TRUE(contains(out, "compression (type compression): run-length encoding")) << out;
        EXPECT_TRUE(contains(out, "R, 16-bit floating-point")) << out;
    }

    ASSERT_EQ(tool("formats", out), 0);
    EXPECT_TRUE(contains(out, "OpenEXR    OpenEXR (ILM) v1.2.2")) << out;
    EXPECT_TRUE(contains(out, "-o compression=...  Compression (default \"piz\")")) << out;
}

TEST(imgtool, UsageAndFailures)
{
    struct { const char *args; const char *message; } cases[] = {
        {"", "Usage: imgtool info"},
        {"bogus", "Usage: imgtool info"},
        {"convert onlyone.png", "Usage:"},
        {"convert -t nosuchtype a.png b.png", "Usage:"},
        {"convert -o novalue a.png b.png", "Usage:"},
        {"info /nonexistent/file.exr", "imgtool: cannot open /nonexistent/file.exr"},
        {"convert /nonexistent/a.exr b.png", "imgtool: cannot open /nonexistent/a.exr"},
    };
    for (auto &c : cases)
    {
        std::string out;
        EXPECT_EQ(tool(c.args, out), 1) << c.args;
        EXPECT_TRUE(contains(out, c.message)) << c.args << "\n" << out;
    }
}
