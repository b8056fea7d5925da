/*
 * Writes small images through IMG_File, reads them back and checks pixels, types and failure
 * results. Two helpers carry much of the work: one fills rows from a fixed formula and writes them
 * in the layout the open file asks for, the other reads a whole image as floats, so a test can
 * recompute an expected sample instead of storing it. A written file is closed before its path is
 * opened for reading. Further checks cover conversions on write, rows read out of order, refused
 * files and a write given up part way.
 */
#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"
#include "img_TestHelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
typedef std::unique_ptr<IMG_File> FilePtr;

// An interleaved 8-bit image: component c of pixel (x, y) is
// (x * 3 + y * 6 + c * 40) % 256, a smooth ramp.
unsigned char
pattern(int x, int y, int c)
{
    // In the 24x10 images of the round trips the largest value is 23 * 3 + 9 * 6 + 3 * 40 = 243,
    // so the ramp does not wrap there; a wrap would be a sharp edge, which lossy JPEG could blur
    // past its tolerance.
    return (unsigned char)((x * 3 + y * 6 + c * 40) % 256);
}

// Fills rows by the created file's stat, not the caller's, since that one gives the row layout. It
// puts one byte in each component, so it suits 8-bit planes only. A failed create, write or close
// gives false.
bool
writeBytes(const std::string &path, const IMG_Stat &stat, const IMG_FileParms *parms = nullptr)
{
    FilePtr out(IMG_File::create(path.c_str(), stat, parms));
    if (!out)
        return false;
    const IMG_Stat &s = out->getStat();
    std::vector<unsigned char> row(size_t(s.bytesPerScanline()));
    for (unsigned y = 0; y < s.getDataHeight(); ++y)
    {
        // Plane p numbers its components from 3 * p, so alpha in a plane of its own after RGB gets
        // the same values as component 3 of RGBA.
        for (int p = 0; p < s.getNumPlanes(); ++p)
        {
            const int comps = s.getPlane(p)->getComponentCount();
            for (unsigned x = 0; x < s.getDataWidth(); ++x)
                for (int c = 0; c < comps; ++c)
                    row[size_t(s.planeOffset(p)) + x * comps + c] =
                        pattern(int(x), int(y), c + 3 * p);
        }
        if (!out->write(int(y), row.data()))
            return false;
    }
    return out->close();
}

// An empty result means that the open or the read failed; stat is set once the open succeeds,
// before the pixels are read.
std::vector<float>
readFloats(const std::string &path, IMG_Stat &stat, bool interleaved = true)
{
    IMG_FileParms parms;
    parms.setDataType(IMG_FLOAT);
    parms.setInterleaved(interleaved);
    FilePtr in(IMG_File::open(path.c_str(), &parms));
    std::vector<float> data;
    if (!in)
        return data;
    stat = in->getStat();
    data.resize(size_t(stat.bytesPerImage() / 4));
    if (!in->readImage(data.data()))
        data.clear();
    return data;
}
} // namespace

// 8-bit pictures through the built-in formats, read back as floats.
TEST(IMG_File, BuiltinRoundTrips)
{
    struct Case
    {
        const char *name;
        IMG_ColorModel model;
        int storedComponents;
        float tolerance;
    };
    const Case cases[] = {
        {"rgba.png", IMG_RGBA, 4, 0},
        {"grey.png", IMG_1CHAN, 1, 0},
        {"rgb.tif", IMG_RGB, 3, 0},
        {"rgba.tiff", IMG_RGBA, 4, 0},
        {"rgba.jpg", IMG_RGBA, 3, 0.05f}, // lossy, no alpha in the file
    };
    for (const Case &c : cases)
    {
        const std::string path = imgtest::tempPath(c.name);
        ASSERT_TRUE(writeBytes(path, IMG_Stat(24, 10, IMG_UCHAR, c.model))) << c.name;
        IMG_Stat stat;
        std::vector<float> data = readFloats(path, stat);
        ASSERT_FALSE(data.empty()) << c.name;
        ASSERT_EQ(stat.getNumPlanes(), 1);
        EXPECT_EQ(stat.getXres(), 24u);
        EXPECT_EQ(stat.getYres(), 10u);
        // Taken from the file, as the JPEG comes back with three components; the index below must
        // step by what was stored.
        const int comps = stat.getPlane(0)->getComponentCount();
        EXPECT_EQ(comps, c.storedComponents) << c.name;
        float worst = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 24; ++x)
                for (int k = 0; k < comps; ++k)
                    worst = std::max(worst, std::fabs(data[size_t((y * 24 + x) * comps + k)] -
                                                      pattern(x, y, k) / 255.0f));
        // The 1e-6 leaves room for float rounding where the tolerance is 0.
        EXPECT_LE(worst, c.tolerance + 1e-6f) << c.name;
    }
}

// What a format cannot hold is converted: float data into 16-bit PNG,
// colour and alpha planes into one RGBA plane, a data window into the
// whole picture, component runs into interleaved pixels.
TEST(IMG_File, ConversionsOnWrite)
{
    IMG_Stat stat(16, 8, IMG_FLOAT, IMG_RGB);
    stat.addPlane("A", IMG_FLOAT, IMG_1CHAN);
    ASSERT_TRUE(stat.setDataWindow(4, 2, 11, 5));
    IMG_FileParms parms;
    parms.setInterleaved(false);
    const std::string path = imgtest::tempPath("window.png");
    {
        FilePtr out(IMG_File::create(path.c_str(), stat, &parms));
        ASSERT_TRUE(out);
        const IMG_Stat &s = out->getStat();
        EXPECT_EQ(s.getDataWidth(), 8u);
        // Eight pixels of four components make 32 floats: red starts at 0, green at 8, blue at 16
        // and alpha at 24.
        std::vector<float> row(size_t(s.bytesPerScanline() / 4));
        for (int y = 0; y < 4; ++y)
        {
            // Runs: r r r ... g g g ... b b b ... then alpha.
            for (int x = 0; x < 8; ++x)
            {
                for (int c = 0; c < 3; ++c)
                    row[size_t(c * 8 + x)] = float(c + 1) / 4.0f;
                row[size_t(24 + x)] = float(x) / 8.0f;
            }
            ASSERT_TRUE(out->write(y, row.data()));
        }
        ASSERT_TRUE(out->close());
    }
    IMG_Stat back;
    std::vector<float> data = readFloats(path, back);
    ASSERT_FALSE(data.empty());
    EXPECT_FALSE(back.hasDataWindow());
    ASSERT_EQ(back.getPlane(0)->getComponentCount(), 4);
    EXPECT_EQ(back.getPlane(0)->getDataType(), IMG_FLOAT);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The window's pixels land at their display position and the rest is 0, alpha too: (6,
            // 3) is inside and has alpha (6 - 4) / 8 = 0.25, while (3, 3) is outside.
            const bool inside = x >= 4 && x <= 11 && y >= 2 && y <= 5;
            const float *px = &data[size_t((y * 16 + x) * 4)];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(px[c], inside ? (c + 1) / 4.0f : 0.0f, 1e-4f) << x << "," << y;
            EXPECT_NEAR(px[3], inside ? (x - 4) / 8.0f : 0.0f, 1e-4f) << x << "," << y;
        }
    // Opened again without a requested type, as the floats above came from a conversion; the file
    // itself holds 16 bits.
    FilePtr raw(IMG_File::open(path.c_str()));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->getStat().getPlane(0)->getDataType(), IMG_USHORT);
}

TEST(IMG_File, ReadingChecks)
{
    const std::string png = imgtest::tempPath("small.png");
    ASSERT_TRUE(writeBytes(png, IMG_Stat(8, 4, IMG_UCHAR, IMG_RGB)));
    // The format comes from the first bytes, whatever the name says.
    const std::string renamed = imgtest::tempPath("small.dat");
    ASSERT_EQ(std::rename(png.c_str(), renamed.c_str()), 0);
    FilePtr in(IMG_File::open(renamed.c_str()));
    ASSERT_TRUE(in);
    EXPECT_STREQ(in->getFormat()->getFormatName(), "PNG");
    std::vector<unsigned char> row(size_t(in->getStat().bytesPerScanline()));
    // Rows in any order; outside the image they fail.
    EXPECT_TRUE(in->readIntoBuffer(3, row.data()));
    // Pixel 1, component 0 of row 3: 1 * 3 + 3 * 6 = 21.
    EXPECT_EQ(row[3], pattern(1, 3, 0));
    EXPECT_TRUE(in->readIntoBuffer(0, row.data()));
    EXPECT_EQ(row[5], pattern(1, 0, 2));
    EXPECT_FALSE(in->hasError());
    // Four rows are numbered 0 to 3, so 4 is the first past the end. The failure sets the error
    // state, yet close still succeeds.
    EXPECT_FALSE(in->readIntoBuffer(4, row.data()));
    EXPECT_TRUE(in->hasError());
    EXPECT_TRUE(in->close());
    EXPECT_FALSE(in->readIntoBuffer(0, row.data()));

    EXPECT_EQ(IMG_File::open(imgtest::tempPath("missing.png").c_str()), nullptr);
    EXPECT_EQ(IMG_File::open(nullptr), nullptr);
    const std::string junk = imgtest::tempPath("junk.png");
    // The first four bytes match a PNG's and the rest do not, so open must give null and not a
    // half-made file object.
    FILE *f = std::fopen(junk.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("\x89PNG but nothing after", f);
    std::fclose(f);
    EXPECT_EQ(IMG_File::open(junk.c_str()), nullptr);
    EXPECT_EQ(IMG_File::create(imgtest::tempPath("x.unknownext").c_str(),
                               IMG_Stat(4, 4)), nullptr);
    EXPECT_EQ(IMG_File::create(imgtest::tempPath("empty.png").c_str(), IMG_Stat()), nullptr);
}

// A file given up part way is closed without padding its missing rows and
// removed; a file being read is left alone.
TEST(IMG_File, AbortedWriteLeavesNoFile)
{
    for (const char *name : {"aborted.png", "aborted.tif", "aborted.exr"})
    {
        SCOPED_TRACE(name);
        const std::string path = imgtest::tempPath(name);
        FilePtr out(IMG_File::create(path.c_str(), IMG_Stat(4000, 3000, IMG_UCHAR, IMG_RGB)));
        ASSERT_TRUE(out);
        std::vector<unsigned char> row(size_t(out->getStat().bytesPerScanline()), 7);
        ASSERT_TRUE(out->write(0, row.data()));
        // abortWrite itself ends the writing state and removes the file: both are checked before
        // close is called, and close must still give true afterwards.
        out->abortWrite();
        EXPECT_FALSE(out->isWriting());
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        EXPECT_TRUE(out->close());
    }
    const std::string png = imgtest::tempPath("kept.png");
    ASSERT_TRUE(writeBytes(png, IMG_Stat(8, 4, IMG_UCHAR, IMG_RGB)));
    FilePtr in(IMG_File::open(png.c_str()));
    ASSERT_TRUE(in);
    in->abortWrite();
    EXPECT_TRUE(in->isReading());
    EXPECT_EQ(::access(png.c_str(), F_OK), 0);
}
