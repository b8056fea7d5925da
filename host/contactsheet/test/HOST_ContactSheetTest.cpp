/*
 * Builds small PNG frames with known pixels in a scratch directory, tiles them and compares the
 * result with sizes and colours worked out by hand. The first two tests call the class directly,
 * one reading the written sheet back and the other checking what is refused. The last runs the
 * built program and checks its exit status, its messages and the sheet file it leaves. Each test
 * gets a fresh set of frames from the fixture, so none depends on another's files.
 */
#include "HOST_ContactSheet.h"

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Stat.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::array<uint8_t, 4> RGBA;

// An RGBA PNG of w x h pixels whose pixel (x, y) is f(x, y).
void
writePng(const std::string &path, int w, int h, const std::function<RGBA(int, int)> &f)
{
    IMG_Stat stat(unsigned(w), unsigned(h), IMG_UCHAR, IMG_RGBA);
    std::unique_ptr<IMG_File> out(IMG_File::create(path.c_str(), stat));
    // A failed ASSERT returns from this helper only, which is why it must return void. The calling
    // test is marked as failed but goes on.
    ASSERT_TRUE(out);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const RGBA p = f(x, y);
            std::copy(p.begin(), p.end(), &row[size_t(x) * 4]);
        }
        ASSERT_TRUE(out->write(y, row.data()));
    }
    ASSERT_TRUE(out->close());
}

// The RGB pixels of an image file and its size.
std::vector<uint8_t>
readRgb(const std::string &path, int &w, int &h)
{
    // Asks for 8-bit values, since the buffer below has one byte for each component.
    IMG_FileParms parms;
    parms.setDataType(IMG_UCHAR);
    std::unique_ptr<IMG_File> in(IMG_File::open(path.c_str(), &parms));
    if (!in)
        return {};
    w = int(in->getStat().getXres());
    h = int(in->getStat().getYres());
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
    // The component count is checked before reading because the buffer has room for three bytes a
    // pixel. A sheet with alpha gives an empty result, as an unreadable file does.
    if (in->getStat().getPlane(0)->getComponentCount() != 3 || !in->readImage(px.data()))
        return {};
    return px;
}

// The components of pixel (x, y), found by row: with w = 14, pixel (2, 2) starts at byte (2 * 14 +
// 2) * 3 = 90. Nothing checks the range, so callers must stay inside the image.
std::array<int, 3>
at(const std::vector<uint8_t> &px, int w, int x, int y)
{
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
    return {px[i], px[i + 1], px[i + 2]};
}

// The colours the sheet is expected to show behind clear pixels and in gaps or empty cells.
const std::array<int, 3> theSky = {228, 234, 240};
const std::array<int, 3> theGap = {48, 48, 48};

class ContactSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 8 x 6 frames: opaque red; clear; a 1-pixel black and white
        // checker; blue at half cover.
        writePng(myDir.file("red.png"), 8, 6, [](int, int) { return RGBA{255, 0, 0, 255}; });
        writePng(myDir.file("clear.png"), 8, 6, [](int, int) { return RGBA{0, 0, 0, 0}; });
        writePng(myDir.file("checker.png"), 8, 6, [](int x, int y) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            return RGBA{v, v, v, 255};
        });
        writePng(myDir.file("blue.png"), 8, 6, [](int, int) { return RGBA{0, 0, 255, 128}; });
        // Differs from the others in width alone, so it is refused for its size.
        writePng(myDir.file("small.png"), 4, 6, [](int, int) { return RGBA{0, 0, 0, 255}; });
    }
    progtest::ScratchDir myDir;
};

// Frames in rows of two, halved: 4 x 3 cells with 2-pixel gaps, each frame
// over the sky, the empty cell and the gaps dark.
TEST_F(ContactSheetTest, TilesFramesOverTheSkyRowByRow)
{
    HOST_ContactSheet sheet(2, 2);
    std::string error;
    for (const char *f : {"red.png", "clear.png", "checker.png", "blue.png", "red.png"})
        ASSERT_TRUE(sheet.addImage(myDir.file(f).c_str(), error)) << error;
    // Each cell brings one gap and a last one closes the sheet: 2 * 6 + 2 = 14 wide. Five frames
    // in rows of two need three rows, so 3 * 5 + 2 = 17 high.
    EXPECT_EQ(sheet.getWidth(), 2 * (4 + 2) + 2);
    EXPECT_EQ(sheet.getHeight(), 3 * (3 + 2) + 2);
    ASSERT_TRUE(sheet.write(myDir.file("sheet.png").c_str(), error)) << error;

    int w = 0, h = 0;
    const std::vector<uint8_t> px = readRgb(myDir.file("sheet.png"), w, h);
    ASSERT_FALSE(px.empty());
    ASSERT_EQ(w, 14);
    ASSERT_EQ(h, 17);
    // The top left corners of the cells: columns start at 2 and 8, rows at 2, 7 and 12.
    const int c0 = 2, c1 = 2 + 4 + 2, r0 = 2, r1 = 2 + 3 + 2, r2 = 2 * (3 + 2) + 2;
    EXPECT_EQ(at(px, w, 0, 0), theGap);
    EXPECT_EQ(at(px, w, c0 + 4, r0), theGap); // between the columns
    EXPECT_EQ(at(px, w, c0, r0), (std::array<int, 3>{255, 0, 0}));
    // The last pixel of the clear frame's cell, at (11, 4), so an offset or a cell that is too
    // small would show here.
    EXPECT_EQ(at(px, w, c1 + 3, r0 + 2), theSky);
    // half black, half white: 127.5 rounds up
    EXPECT_EQ(at(px, w, c0 + 1, r1 + 1), (std::array<int, 3>{128, 128, 128}));
    // 128/255 of blue over the sky: 228 * 127/255 = 113.6, 234 * 127/255 =
    // 116.5, 255 * 128/255 + 240 * 127/255 = 247.5
    const std::array<int, 3> blue = at(px, w, c1, r1);
    // The tolerance of 1 leaves the order of blending and rounding open.
    EXPECT_NEAR(blue[0], 114, 1);
    EXPECT_NEAR(blue[1], 117, 1);
    EXPECT_NEAR(blue[2], 248, 1);
    EXPECT_EQ(at(px, w, c0 + 3, r2 + 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(px, w, c1 + 1, r2 + 1), theGap); // no sixth frame
}

TEST_F(ContactSheetTest, RefusesFramesOfAnotherSizeAndMissingFiles)
{
    HOST_ContactSheet sheet(10, 2);
    std::string error;
    ASSERT_TRUE(sheet.addImage(myDir.file("red.png").c_str(), error));
    EXPECT_FALSE(sheet.addImage(myDir.file("small.png").c_str(), error));
    EXPECT_NE(error.find("small.png: 4 x 6 pixels, not 8 x 6 as the first frame"),
              std::string::npos)
        << error;
    EXPECT_FALSE(sheet.addImage(myDir.file("none.png").c_str(), error));
    EXPECT_NE(error.find("cannot read the image " + myDir.file("none.png")), std::string::npos)
        << error;
    // The refused frames left no cell behind.
    EXPECT_EQ(sheet.getCells(), 1);

    HOST_ContactSheet empty(10, 2);
    // A sheet without cells has no frame size, and writing it must fail.
    EXPECT_FALSE(empty.write(myDir.file("empty.png").c_str(), error));
}

// As a user runs it: the report names the sheet; a failure keeps the old
// sheet and names the frame.
TEST_F(ContactSheetTest, ProgramWritesTheSheetOrKeepsTheOldOne)
{
    const std::string out = myDir.file("sheet.png");
    // Three columns are asked for but two frames given: 2 * (8 + 2) + 2 = 22 wide and 6 + 2 + 2 =
    // 10 high.
    progtest::Result r = progtest::run(
        {CONTACTSHEET_PROGRAM, "-c", "3", "-s", "1", out, myDir.file("red.png"),
         myDir.file("clear.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Fewer frames than a row: as many columns as frames.
    EXPECT_EQ(r.out, "contact sheet of 2 frames, 22 x 10 pixels: " + out + "\n");
    r = progtest::run({CONTACTSHEET_PROGRAM, "-s", "1", out, myDir.file("red.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "contact sheet of 1 frame, 12 x 10 pixels: " + out + "\n");
    // The one-frame sheet has replaced the first by now, and its bytes are what the failing run
    // must leave in place.
    const std::string before = progtest::readFile(out);

    // The first frame is good, so the run fails partway through adding and not at its start.
    r = progtest::run({CONTACTSHEET_PROGRAM, out, myDir.file("red.png"), myDir.file("gone.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("contactsheet: cannot read the image " + myDir.file("gone.png")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(progtest::readFile(out), before);

    r = progtest::run({CONTACTSHEET_PROGRAM, "-c", "0", out, myDir.file("red.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("-c takes a whole number from 1 to 1000, not \"0\""), std::string::npos)
        << r.err;
    // One name alone is taken as the sheet, which leaves no frame.
    r = progtest::run({CONTACTSHEET_PROGRAM, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage: contactsheet"), std::string::npos) << r.err;
}
} // namespace
