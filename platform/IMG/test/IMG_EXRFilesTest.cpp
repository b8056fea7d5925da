// EXR files through the plug-in loaded from the image plug-in path: files
// that other tools wrote, and files others must accept.

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"
#include "img_TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::unique_ptr<IMG_File> FilePtr;

// Joins the planes in index order as name, type and component count, so one string comparison
// checks all of these and their order: a half RGB plane followed by a half alpha plane gives "C
// half 3 | A half 1".
std::string
describe(const IMG_Stat &stat)
{
    std::string out;
    for (int i = 0; i < stat.getNumPlanes(); ++i)
    {
        const IMG_Plane *p = stat.getPlane(i);
        if (i)
            out += " | ";
        out += std::string(p->getName()) + " " + IMGdataTypeName(p->getDataType()) +
               " " + std::to_string(p->getComponentCount());
    }
    return out;
}

// A half's value from its bits, by the IEEE layout.
double
halfValue(uint16_t h)
{
    // Normal values regain their implied leading bit as 1024, and the exponent loses its bias of
    // 15 plus 10 for the mantissa bits: 0x3800 has exponent 14 and mantissa 0, so 1024 * 2^-11 =
    // 0.5. Exponent 0 has no implied bit and a fixed scale, so 0x0001 is 2^-24.
    const int sign = h >> 15, exponent = (h >> 10) & 31, mantissa = h & 1023;
    double v;
    if (exponent == 31)
        v = mantissa ? NAN : INFINITY;
    else if (exponent == 0)
        v = std::ldexp(mantissa, -24);
    else
        v = std::ldexp(1024 + mantissa, exponent - 25);
    return sign ? -v : v;
}
} // namespace

using imgtest::contains;

// Each case is made by oiiotool and opened twice: as stored, to check planes and types, then as
// floats, to check values. The blocks after the loop open layers.exr and rgba_half.exr again, so
// the loop has to run first.
TEST(IMG_EXRFiles, ReadsWhatOtherToolsWrote)
{
    // The skip returns from the whole test, the exrmakepreview and exrmultipart checks included,
    // as their input comes from oiiotool.
    if (!imgtest::haveProgram("oiiotool"))
        GTEST_SKIP() << "oiiotool not installed";
    struct Case
    {
        const char *name;
        std::string make; // with %s for the output
        const char *planes;
        unsigned xres, yres;
        // Left, top, right and bottom, both ends included: 16x8 pixels at +10+5 end at 10 + 16 - 1
        // = 25 and 5 + 8 - 1 = 12. The check below takes a zero right edge to mean no window, so a
        // window ending in column 0 cannot be listed here.
        int window[4]; // data window, all 0 when none
        float firstValue; // component 0 of plane 0 at scanline 0, x 0
    };
    const Case cases[] = {
        {"rgba_half.exr", "oiiotool --pattern constant:color=0.25,0.5,0.75,1 16x8 4 -d half -o %s",
         "C half 3 | A half 1", 16, 8, {0, 0, 0, 0}, 0.25f},
        {"rgb_float.exr", "oiiotool --pattern constant:color=0.125,0.5,2 16x8 3 -d float -o %s",
         "C float 3", 16, 8, {0, 0, 0, 0}, 0.125f},
        {"layers.exr",
         "oiiotool --pattern constant:color=0.5,0.25,0.125,1,3,4,5 16x8 7 "
         "--chnames R,G,B,A,N.x,N.y,N.z -d half -o %s",
         "C half 3 | A half 1 | N half 3", 16, 8, {0, 0, 0, 0}, 0.5f},
        {"shifted.exr",
         "oiiotool --pattern constant:color=0.75,0.5,0.5 16x8 3 --origin +10+5 "
         "--fullsize 32x16+0+0 -d half -o %s",
         "C half 3", 32, 16, {10, 5, 25, 12}, 0.75f},
        {"depth.exr",
         "oiiotool --pattern constant:color=1,0.5,0.25,1,7 16x8 5 --chnames R,G,B,A,Z "
         "-d float -o %s",
         "C float 3 | A float 1 | Pz float 1", 16, 8, {0, 0, 0, 0}, 1.0f},
    };
    for (const Case &c : cases)
    {
        const std::string path = imgtest::tempPath(c.name);
        std::string cmd = c.make, out;
        // Each command needs its %s: without one, find gives npos and replace throws.
        cmd.replace(cmd.find("%s"), 2, path);
        ASSERT_EQ(imgtest::run(cmd, out), 0) << out;
        FilePtr native(IMG_File::open(path.c_str()));
        ASSERT_TRUE(native) << c.name;
        EXPECT_STREQ(native->getFormat()->getFormatName(), "OpenEXR");
        EXPECT_EQ(describe(native->getStat()), c.planes) << c.name;
        // Values read as floats.
        IMG_FileParms parms;
        parms.setDataType(IMG_FLOAT);
        FilePtr in(IMG_File::open(path.c_str(), &parms));
        ASSERT_TRUE(in) << c.name;
        const IMG_Stat &stat = in->getStat();
        EXPECT_EQ(stat.getXres(), c.xres);
        EXPECT_EQ(stat.getYres(), c.yres);
        EXPECT_EQ(stat.hasDataWindow(), c.window[2] != 0) << c.name;
        if (stat.hasDataWindow())
        {
            int w[4];
            stat.getDataWindow(w[0], w[1], w[2], w[3]);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(w[i], c.window[i]);
        }
        // Four bytes a sample, as floats were asked for. Scanline 0 and x 0 count from the data
        // window's corner, so shifted.exr gives its colour here although display pixel (0, 0) lies
        // outside its stored pixels.
        std::vector<float> row(size_t(stat.bytesPerScanline() / 4));
        ASSERT_TRUE(in->readIntoBuffer(0, row.data()));
        EXPECT_FLOAT_EQ(row[0], c.firstValue) << c.name;
        // Only layers.exr and depth.exr have three planes, told apart by the first letter of the
        // name. In both, C and A fill 16 * 4 floats of the row first, so the offset is 256 bytes
        // and the index 64.
        if (stat.getNumPlanes() > 2)
        {
            // The third plane's first component (N.x, Z).
            EXPECT_FLOAT_EQ(row[size_t(stat.planeOffset(2) / 4)], c.name[0] == 'l' ? 3.0f : 7.0f);
        }
    }

    // Only the planes asked for are read; one plane at a time fills a
    // buffer of that plane's row.
    {
        IMG_FileParms parms;
        parms.setDataType(IMG_FLOAT);
        parms.selectPlanes("N");
        FilePtr in(IMG_File::open(imgtest::tempPath("layers.exr").c_str(), &parms));
        ASSERT_TRUE(in);
        const IMG_Stat &stat = in->getStat();
        // Sixteen pixels of three components; -1 is no expected value, so a read that leaves the
        // buffer alone cannot pass.
        std::vector<float> row(16 * 3, -1.0f);
        EXPECT_FALSE(in->readIntoBuffer(0, row.data(), stat.getPlaneName("C")));
        ASSERT_TRUE(in->readIntoBuffer(7, row.data(), stat.getPlaneName("N")));
        EXPECT_FLOAT_EQ(row[0], 3.0f);
        EXPECT_FLOAT_EQ(row[1], 4.0f);
        EXPECT_FLOAT_EQ(row[47], 5.0f);
    }

    // A preview added, and parts combined, by the library's own tools.
    const std::string base = imgtest::tempPath("rgba_half.exr");
    struct Tool
    {
        const char *program;
        std::string make;
        const char *name;
    };
    const Tool tools[] = {
        {"exrmakepreview", "exrmakepreview " + base + " %s", "preview.exr"},
        {"exrmultipart",
         "exrmultipart -combine -i " + base + " " + imgtest::tempPath("layers.exr") + " -o %s",
         "multipart.exr"},
    };
    for (const Tool &t : tools)
    {
        if (!imgtest::haveProgram(t.program))
            continue;
        const std::string path = imgtest::tempPath(t.name);
        std::string cmd = t.make, out;
        cmd.replace(cmd.find("%s"), 2, path);
        ASSERT_EQ(imgtest::run(cmd, out), 0) << out;
        FilePtr in(IMG_File::open(path.c_str()));
        ASSERT_TRUE(in) << t.name;
        // The combined file holds rgba_half.exr as its first part, and only that part's planes are
        // expected: N from layers.exr does not show.
        EXPECT_EQ(describe(in->getStat()), "C half 3 | A half 1") << t.name;
    }
}

TEST(IMG_EXRFiles, WritesWhatOtherToolsAccept)
{
    IMG_Stat stat(128, 64, IMG_HALF, IMG_RGBA);
    stat.addPlane("N", IMG_FLOAT, IMG_RGB, "x", "y", "z");
    stat.addPlane("Pz", IMG_FLOAT, IMG_1CHAN);
    // Both corners are included, so each row has 99 - 4 + 1 = 96 pixels and there are 50 - 2 + 1 =
    // 49 rows.
    ASSERT_TRUE(stat.setDataWindow(4, 2, 99, 50));
    IMG_FileParms parms;
    // This sets the type of the rows passed to write, not of the file: the header check below
    // still wants the colour channels as 16-bit halves.
    parms.setDataType(IMG_FLOAT);
    parms.setOption("compression", "zips");
    parms.setOption("comment", "from the tests");
    const std::string path = imgtest::tempPath("written.exr");
    {
        FilePtr out(IMG_File::create(path.c_str(), stat, &parms));
        ASSERT_TRUE(out);
        EXPECT_STREQ(out->getFormat()->getFormatName(), "OpenEXR");
        // The row is sized from the open file's own stat, which describes the buffer that write
        // takes: 4 + 3 + 1 float components for 96 pixels, 768 floats.
        const IMG_Stat &s = out->getStat();
        std::vector<float> row(size_t(s.bytesPerScanline() / 4), 0.5f);
        for (unsigned y = 0; y < s.getDataHeight(); ++y)
            ASSERT_TRUE(out->write(int(y), row.data()));
        ASSERT_TRUE(out->close());
    }
    if (imgtest::haveProgram("exrheader"))
    {
        std::string out;
        ASSERT_EQ(imgtest::run("exrheader " + path, out), 0) << out;
        for (const char *line : {"A, 16-bit floating-point", "R, 16-bit floating-point",
                                 "N.x, 32-bit floating-point", "N.z, 32-bit floating-point",
                                 "Z, 32-bit floating-point",
                                 "compression (type compression): zip, individual scanlines",
                                 "dataWindow (type box2i): (4 2) - (99 50)",
                                 "displayWindow (type box2i): (0 0) - (127 63)",
                                 "order (type string): \"C { r g b a } N { x y z } Pz\"",
                                 "comment (type string): \"from the tests\""})
            EXPECT_TRUE(contains(out, line)) << line << "\n" << out;
    }
    if (imgtest::haveProgram("oiiotool"))
    {
        std::string out;
        ASSERT_EQ(imgtest::run("oiiotool -v --info " + path, out), 0) << out;
        for (const char *part : {"96 x   49, 8 channel", "channel list: R (half), G (half), B (half), A (half), Z (float), N.x (float)",
                                 "pixel data origin: x=4, y=2", "full/display size: 128 x 64",
                                 "compression: \"zips\""})
            EXPECT_TRUE(contains(out, part)) << part << "\n" << out;
        ASSERT_EQ(imgtest::run("oiiotool " + path + " --printstats", out), 0) << out;
        EXPECT_TRUE(contains(out, "Min: 0.500000 0.500000 0.500000 0.500000 0.500000")) << out;
    }
}

// Every half value read as 8 bits: clamped to 0..1, rounded, NaN as 0.
TEST(IMG_EXRFiles, HalvesReadAsBytes)
{
    // 256 * 64 pixels of four components are 65536 samples, one for each 16-bit pattern from 0 to
    // 63 * 1024 + 1023 = 65535.
    IMG_Stat stat(256, 64, IMG_HALF, IMG_RGBA);
    const std::string path = imgtest::tempPath("allhalves.exr");
    {
        IMG_FileParms stored;
        stored.setDataType(IMG_HALF);
        FilePtr out(IMG_File::create(path.c_str(), stat, &stored));
        ASSERT_TRUE(out);
        std::vector<uint16_t> row(256 * 4);
        for (int y = 0; y < 64; ++y)
        {
            for (int i = 0; i < 1024; ++i)
                row[size_t(i)] = uint16_t(y * 1024 + i);
            ASSERT_TRUE(out->write(y, row.data()));
        }
        ASSERT_TRUE(out->close());
    }
    IMG_FileParms parms;
    parms.setDataType(IMG_UCHAR);
    FilePtr in(IMG_File::open(path.c_str(), &parms));
    ASSERT_TRUE(in);
    // Read back as a colour plane and an alpha plane.
    ASSERT_EQ(describe(in->getStat()), "C uchar 3 | A uchar 1");
    ASSERT_EQ(in->getStat().bytesPerScanline(), 1024);
    std::vector<unsigned char> row(1024);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
    {
        ASSERT_TRUE(in->readIntoBuffer(y, row.data()));
        for (int i = 0; i < 1024; ++i)
        {
            // Rows were written as interleaved RGBA but come back as 768 colour bytes and then 256
            // alpha bytes, so i is mapped to the written sample: i = 5 is blue of pixel 1, 5 / 3 *
            // 4 + 5 % 3 = 6, and i = 769 is its alpha, 1 * 4 + 3 = 7.
            const int written = i < 768 ? i / 3 * 4 + i % 3 : (i - 768) * 4 + 3;
            const double v = halfValue(uint16_t(y * 1024 + written));
            // Half 0.5 gives floor(127.5 + 0.5) = 128; infinity is clamped to 255 and negative
            // values to 0.
            const int expect = std::isnan(v) ? 0 : int(std::floor(std::fmin(1.0, std::fmax(0.0, v)) * 255 + 0.5));
            // The count rises on a mismatch only, and just the first nine are printed; the check
            // after the loops still sees the full total.
            if (row[size_t(i)] != expect && ++wrong < 10)
                ADD_FAILURE() << "half 0x" << std::hex << (y * 1024 + written) << std::dec << " read as "
                              << int(row[size_t(i)]) << ", not " << expect;
        }
    }
    EXPECT_EQ(wrong, 0);
}
