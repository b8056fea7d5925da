// The image tool run as a user runs it.

#include "img_TestHelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>

#include <string>
#include <vector>

namespace
{
// Drives the image tool through the shell and compares what it prints with known text, then lets
// oiiotool and exrheader judge the files it wrote. This helper pastes its arguments after the
// tool's path, so the shell splits them, and it returns the exit status with standard output and
// error in one string. The tests go from conversions and a table of EXR variants to refused
// command lines, damaged input and an empty environment. For damaged input, small functions build
// a PNG byte by byte whose header promises more rows than its data holds.
int
tool(const std::string &args, std::string &out)
{
    return imgtest::run(std::string(imgtest::toolPath()) + " " + args, out);
}
} // namespace

using imgtest::contains;

TEST(imgtool, InfoAndConvert)
{
    if (!imgtest::haveProgram("oiiotool"))
        GTEST_SKIP() << "oiiotool not installed";
    const std::string exr = imgtest::tempPath("tool_in.exr");
    std::string out;
    // The data is 20 x 10 pixels at offset 3,2 inside a 30 x 20 picture, so a mix-up of data
    // window and full picture changes the numbers checked below.
    ASSERT_EQ(imgtest::run("oiiotool --pattern constant:color=0.5,0.25,1,1,9 20x10 5 "
                           "--chnames R,G,B,A,Z --origin +3+2 --fullsize 30x20+0+0 -d half -o " +
                               exr,
                           out),
              0)
        << out;
    ASSERT_EQ(tool("info " + exr, out), 0) << out;
    // The data window is printed with inclusive corners: 3 + 20 - 1 = 22 and 2 + 10 - 1 = 11. The
    // Z channel shows up as the plane Pz.
    for (const char *line : {"Format:      OpenEXR (", "IMG_EXRio.so)", "Resolution:  30 x 20",
                             "Data window: 3 2 22 11", "C            half   3 r g b",
                             "A            half   1", "Pz           half   1"})
        EXPECT_TRUE(contains(out, line)) << line << "\n" << out;

    // EXR to PNG: one RGBA plane over the whole picture.
    const std::string png = imgtest::tempPath("tool_out.png");
    ASSERT_EQ(tool("convert -t uchar " + exr + " " + png, out), 0) << out;
    ASSERT_EQ(tool("info " + png, out), 0) << out;
    // The PNG has the full 30 x 20 size, not the 20 x 10 of the data window, and its colour and
    // alpha are joined into one plane of four components.
    EXPECT_TRUE(contains(out, "Resolution:  30 x 20")) << out;
    EXPECT_TRUE(contains(out, "C            uchar  4")) << out;
    ASSERT_EQ(imgtest::run("oiiotool " + png + " --printstats", out), 0);
    // The constant colour scaled to 8 bits: 0.5 x 255 = 127.5 rounds to 128, 0.25 x 255 = 63.75
    // rounds to 64, and 1 gives 255 for blue and alpha.
    EXPECT_TRUE(contains(out, "Max: 128 64 255 255")) << out;

    // PNG to EXR with a compression option, and a comment carried over.
    const std::string back = imgtest::tempPath("tool_back.exr");
    ASSERT_EQ(tool("convert -o compression=rle -o comment=converted " + png + " " + back, out),
              0)
        << out;
    ASSERT_EQ(tool("info " + back, out), 0) << out;
    EXPECT_TRUE(contains(out, "Comment:   converted")) << out;
    // The header check is extra: without exrheader the rest of the test still runs.
    if (imgtest::haveProgram("exrheader"))
    {
        ASSERT_EQ(imgtest::run("exrheader " + back, out), 0) << out;
        EXPECT_TRUE(contains(out, "compression (type compression): run-length encoding")) << out;
        EXPECT_TRUE(contains(out, "R, 16-bit floating-point")) << out;
    }

    ASSERT_EQ(tool("formats", out), 0);
    EXPECT_TRUE(contains(out, "OpenEXR    OpenEXR (ILM) v1.2.2")) << out;
    // The menu line must show the default as well, since that is the compression used when no -o
    // is given.
    EXPECT_TRUE(contains(out, "-o compression=...  Compression (default \"piz\")")) << out;
}

// EXR files that OpenEXR's and OpenImageIO's tools wrote: the tool shows
// their planes and windows, and converts them to EXR files that those tools
// read back with the same channels, data window and pixels, and the
// compression asked for.
TEST(imgtool, EXRFilesOfOtherTools)
{
    if (!imgtest::haveProgram("oiiotool") || !imgtest::haveProgram("exrheader"))
        GTEST_SKIP() << "oiiotool or exrheader not installed";
    // Gradients over the picture, so that a moved row or column shows.
    auto pattern = [](const char *tl, const char *tr, const char *bl, const char *br) {
        // Each argument is a comma-separated list with one value per channel for that corner, so
        // its length must match the channel count given after the picture size in the same
        // command.
        return std::string("--pattern fill:topleft=") + tl + ":topright=" + tr +
               ":bottomleft=" + bl + ":bottomright=" + br;
    };
    const std::string rgba = imgtest::tempPath("o_rgba.exr");
    struct Case
    {
        const char *name;
        std::string make;   // with %s for the output
        const char *source; // the file the result must equal, null for itself
        // Pieces of text that the tool's info must print for the file as the other program made
        // it.
        std::vector<const char *> info;
        // The input and output paths are appended to this, so it holds options alone and may be
        // empty.
        const char *convert; // options of convert, output last
        // Pieces that exrheader must print for the converted file.
        std::vector<const char *> header;
        // Pieces that oiiotool must print for the converted file, as a second opinion from another
        // reader.
        std::vector<const char *> oiio;
    };
    // The order matters: o_preview.exr is made from o_rgba.exr, and o_multi.exr from o_rgba.exr
    // and o_layers.exr, so those two must come earlier in the table.
    const Case cases[] = {
        {"o_rgba.exr",
         "oiiotool " + pattern("0,0.1,0.2,1", "1,0.2,0.3,0.5", "0.5,0.5,0.5,0.25", "0.2,0.9,0.1,0") +
             " 16x8 4 -d half -o %s",
         nullptr,
         {"Resolution:  16 x 8", "Planes:      2", "C            half   3 r g b",
          "A            half   1"},
         "-o compression=rle",
         {"A, 16-bit floating-point", "R, 16-bit floating-point",
          "compression (type compression): run-length encoding",
          "dataWindow (type box2i): (0 0) - (15 7)", "order (type string): \"C { r g b } A\""},
         {"channel list: R, G, B, A", "compression: \"rle\""}},
        {"o_float.exr",
         "oiiotool " + pattern("0,0.1,0.2", "1,0.2,0.3", "0.5,0.5,0.5", "0.2,0.9,2") +
             " 16x8 3 -d float -o %s",
         nullptr,
         {"Planes:      1", "C            float  3 r g b"},
         "-t half -o compression=none",
         {"B, 16-bit floating-point", "G, 16-bit floating-point", "R, 16-bit floating-point",
          "compression (type compression): none"},
         {"16 x    8, 3 channel, half openexr", "channel list: R, G, B"}},
        {"o_layers.exr",
         "oiiotool " +
             pattern("0,0.1,0.2,1,3,4,5", "1,0.2,0.3,0.5,6,7,8", "0.5,0.5,0.5,0.25,1,2,3",
                     "0.2,0.9,0.1,0,9,9,9") +
             " 16x8 7 --chnames R,G,B,A,N.x,N.y,N.z -d half -o %s",
         nullptr,
         {"C            half   3 r g b", "A            half   1", "N            half   3 x y z"},
         "-t float -o compression=zip",
         {"N.x, 32-bit floating-point", "N.z, 32-bit floating-point",
          "A, 32-bit floating-point", "compression (type compression): zip, multi-scanline blocks",
          "order (type string): \"C { r g b } A N { x y z }\""},
         {"channel list: R, G, B, A, N.x, N.y, N.z", "compression: \"zip\""}},
        {"o_shifted.exr",
         "oiiotool " + pattern("0,0.1,0.2", "1,0.2,0.3", "0.5,0.5,0.5", "0.2,0.9,0.1") +
             " 20x8 3 --origin +10+5 --fullsize 40x16+0+0 -d half -o %s",
         nullptr,
         {"Resolution:  40 x 16", "Data window: 10 5 29 12", "C            half   3 r g b"},
         "-o compression=zips",
         {"dataWindow (type box2i): (10 5) - (29 12)", "displayWindow (type box2i): (0 0) - (39 15)",
          "compression (type compression): zip, individual scanlines"},
         {"20 x    8, 3 channel", "pixel data origin: x=10, y=5", "full/display size: 40 x 16",
          "compression: \"zips\""}},
        {"o_depth.exr",
         "oiiotool " + pattern("0,0.1,0.2,1,2", "1,0.2,0.3,0.5,4", "0.5,0.5,0.5,0.25,8", "0.2,0.9,0.1,0,16") +
             " 16x8 5 --chnames R,G,B,A,Z -d float -o %s",
         nullptr,
         {"C            float  3 r g b", "A            float  1", "Pz           float  1"},
         "-o compression=piz",
         {"Z, 32-bit floating-point", "compression (type compression): piz",
          "order (type string): \"C { r g b } A Pz\""},
         {"channel list: R, G, B, A, Z", "compression: \"piz\""}},
        {"o_preview.exr", "exrmakepreview " + rgba + " %s", nullptr,
         {"C            half   3 r g b", "A            half   1"},
         "-o compression=pix",
         {"compression (type compression): pxr24", "R, 16-bit floating-point"},
         {"channel list: R, G, B, A"}},
        // The first part of a file of several.
        {"o_multi.exr",
         "exrmultipart -combine -i " + rgba + " " + imgtest::tempPath("o_layers.exr") + " -o %s",
         "o_rgba.exr",
         {"Planes:      2", "C            half   3 r g b", "A            half   1"},
         "",
         {"compression (type compression): piz", "A, 16-bit floating-point"},
         {"channel list: R, G, B, A", "oiio:subimages: 1"}},
    };
    for (const Case &c : cases)
    {
        const std::string path = imgtest::tempPath(c.name);
        std::string cmd = c.make, out;
        // The make string must contain %s: find would otherwise return npos and replace would
        // throw.
        cmd.replace(cmd.find("%s"), 2, path);
        // The program is the command's text up to the first space. Only the cases whose own
        // program is missing are skipped, such as the one that needs exrmakepreview.
        if (!imgtest::haveProgram(cmd.substr(0, cmd.find(' ')).c_str()))
            continue;
        ASSERT_EQ(imgtest::run(cmd, out), 0) << cmd << "\n" << out;

        ASSERT_EQ(tool("info " + path, out), 0) << c.name << "\n" << out;
        EXPECT_TRUE(contains(out, "Format:      OpenEXR (")) << out;
        for (const char *line : c.info)
            EXPECT_TRUE(contains(out, line)) << c.name << ": " << line << "\n" << out;

        const std::string back = imgtest::tempPath(std::string("back_") + c.name);
        // For o_multi.exr the options are empty. The shell ignores the extra space, and the file
        // gets the default compression, the piz which that case looks for.
        ASSERT_EQ(tool(std::string("convert ") + c.convert + " " + path + " " + back, out), 0)
            << c.name << "\n" << out;
        ASSERT_EQ(imgtest::run("exrheader " + back, out), 0) << out;
        for (const char *line : c.header)
            EXPECT_TRUE(contains(out, line)) << c.name << ": " << line << "\n" << out;
        ASSERT_EQ(imgtest::run("oiiotool -v --info " + back, out), 0) << out;
        for (const char *part : c.oiio)
            EXPECT_TRUE(contains(out, part)) << c.name << ": " << part << "\n" << out;
        // The tool converts just the first part of o_multi.exr, so that result is compared with
        // o_rgba.exr, the picture the part was made from. The other cases compare with their own
        // input.
        const std::string source = c.source ? imgtest::tempPath(c.source) : path;
        // Half to float and back is exact; float to half within half's steps.
        EXPECT_EQ(imgtest::run("oiiotool --fail 0.002 --diff " + source + " " + back, out), 0)
            << c.name << "\n" << out;
    }
}

TEST(imgtool, UsageAndFailures)
{
    // A real, readable file whose content and .txt name both match no format, to get past the
    // checks for missing files and directories.
    const std::string text = imgtest::tempPath("plain.txt");
    std::string echoed;
    ASSERT_EQ(imgtest::run("echo hello > " + text, echoed), 0);
    // The a.png and b.png named here need not exist: a bad command line is refused before a file
    // is opened. Messages that end in Usage: also check that the usage follows the reason, while a
    // bad option name or value gives the reason alone.
    struct { std::string args, message; } cases[] = {
        {"", "Usage: imgtool info"},
        {"bogus", "imgtool: unknown command bogus\nUsage: imgtool info"},
        {"formats extra", "imgtool: formats takes no operands\nUsage:"},
        {"convert onlyone.png", "Usage:"},
        {"convert -t nosuchtype a.png b.png", "imgtool: unknown data type nosuchtype\nUsage:"},
        {"convert -o novalue a.png b.png", "imgtool: option novalue is not token=value\nUsage:"},
        {"convert -q a.png b.png", "imgtool: unknown option -q\nUsage:"},
        {"convert a.png b.png -o", "imgtool: missing value after -o\nUsage:"},
        {"convert -o quality=5 a.png b.exr", "imgtool: the OpenEXR format has no option quality"},
        {"convert -o compression=best a.png b.exr",
         "imgtool: bad value best for option compression of the OpenEXR format "
         "(none|rle|zips|zip|piz|pix)"},
        {"convert -o compression=zip a.png b.nosuchext",
         "imgtool: b.nosuchext: not a file name of a known image format"},
        {"info /nonexistent/file.exr",
         "imgtool: cannot open /nonexistent/file.exr: No such file or directory"},
        {"info /tmp", "imgtool: cannot open /tmp: Is a directory"},
        {"info " + text, "imgtool: cannot open " + text + ": not an image file of a known format"},
        {"convert /nonexistent/a.exr b.png",
         "imgtool: cannot open /nonexistent/a.exr: No such file or directory"},
    };
    for (auto &c : cases)
    {
        std::string out;
        // Refused command lines and files that cannot be opened share the status 1, so the message
        // is what tells the cases apart.
        EXPECT_EQ(tool(c.args, out), 1) << c.args;
        EXPECT_TRUE(contains(out, c.message)) << c.args << "\n" << out;
    }
}

namespace
{
// Appends the four bytes of v with the highest first, the byte order PNG uses for its numbers: 30
// becomes 00 00 00 1e.
void
putBE32(std::string &s, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xff);
}

// The checksum that ends each PNG chunk, worked out bit by bit without a table, which is fast
// enough for the small amounts of data here. It must be right, or a reader could reject the file
// for its checksum instead of its missing rows.
uint32_t
crc32(const std::string &data)
{
    uint32_t c = 0xffffffffu;
    for (unsigned char b : data)
    {
        c ^= b;
        // 0 - (c & 1) is all ones when the lowest bit is set and zero otherwise, so the polynomial
        // is applied just for set bits, without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// Appends one chunk: the length, the type, the data and the checksum. The type must be four
// characters long. An empty IEND takes 4 + 4 + 0 + 4 = 12 bytes.
void
putChunk(std::string &png, const char *type, const std::string &data)
{
    // The length counts the data alone, while the checksum below covers the type and the data.
    putBE32(png, uint32_t(data.size()));
    const std::string body = type + data;
    png += body;
    putBE32(png, crc32(body));
}

// A PNG whose header claims width x height RGB pixels and whose data holds
// one row (a stored deflate block).
std::string
shortPng(const char *name, uint32_t width, uint32_t height)
{
    std::string header;
    putBE32(header, width);
    putBE32(header, height);
    // The explicit length is needed because the text contains zero bytes, at which a plain C
    // string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    // A PNG row starts with a byte for its filter, here 0 for none, so a row of 40 pixels takes 1
    // + 40 x 3 = 121 bytes.
    const std::string row = '\0' + std::string(size_t(width) * 3, char(0x80));
    std::string z("\x78\x01\x01", 3);
    // The block's length field has 16 bits, so the row must stay within 65535 bytes. A width of
    // 20000 gives 60001; a width above 21844 would not fit.
    const uint16_t len = uint16_t(row.size());
    // A stored block gives its length low byte first and then the same length with its bits
    // inverted, as a check. For 121 bytes that is 79 00 86 ff.
    z += char(len & 0xff);
    z += char(len >> 8);
    z += char(~len & 0xff);
    z += char((~len >> 8) & 0xff);
    z += row;
    // The Adler-32 sum that closes a zlib stream, taken over the uncompressed row: a starts at 1
    // and adds up the bytes, b adds up the values of a.
    uint32_t a = 1, b = 0;
    for (unsigned char c : row)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // Both sums stay below 65521 and so fit in 16 bits each. Unlike the block length, this number
    // is stored high byte first.
    putBE32(z, (b << 16) | a);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", z);
    putChunk(png, "IEND", "");
    const std::string path = imgtest::tempPath(name);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f)
    {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    return path;
}
} // namespace

// An input that ends early stops the conversion at once, with an error
// naming it, and leaves no output behind (padding out 20000 x 100000
// pixels would take many minutes).
TEST(imgtool, ReadErrorStopsTheConversion)
{
    // One row of 20000 RGB pixels fits a stored deflate block (65535 bytes at most).
    const std::string in = shortPng("claims.png", 20000, 100000);
    // The small picture fails in the same way at an ordinary size, so a failure with the large one
    // alone points to its size.
    const std::string small = shortPng("small.png", 40, 30);
    for (const char *ext : {".png", ".exr"})
    {
        for (const std::string &src : {small, in})
        {
            SCOPED_TRACE(src + " to " + ext);
            const std::string dest = imgtest::tempPath(std::string("converted") + ext);
            std::string out;
            // If the time runs out, timeout ends with 124 and not 1, so a conversion that keeps
            // padding rows fails here instead of holding up the tests.
            EXPECT_EQ(imgtest::run("timeout 60 " + std::string(imgtest::toolPath()) + " convert " +
                                       src + " " + dest,
                                   out),
                      1)
                << out;
            // Row 0 is in the file, so the first row that cannot be read is number 1.
            EXPECT_TRUE(contains(out, "imgtool: cannot read scanline 1 of " + src)) << out;
            // The temporary folder belongs to this process and no earlier conversion here
            // succeeds, so a file found at this name was left by a failed run.
            EXPECT_NE(::access(dest.c_str(), F_OK), 0);
        }
    }
}

// Run with no settings at all, the tool still finds the build's EXR plug-in.
TEST(imgtool, PluginFoundWithoutSettings)
{
    std::string out;
    // env -i empties the environment and just PATH is put back, so no variable set for the tests
    // can lead the tool to the plug-in.
    ASSERT_EQ(imgtest::run("env -i PATH=/usr/bin:/bin " + std::string(imgtest::toolPath()) +
                               " formats",
                           out),
              0)
        << out;
    EXPECT_TRUE(contains(out, "OpenEXR    OpenEXR (ILM) v1.2.2 (")) << out;
}
