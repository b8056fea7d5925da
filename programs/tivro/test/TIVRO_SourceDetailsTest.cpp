// What a file source tells about its frames (information text, data
// window, comments), deleting and restoring frames, keeping images out of
// the cache, the locked range and the background image.

#include "IMGUI_View2D.h"
#include "IMGUI_ViewerPrefs.h"
#include "PXL_Fill.h"
#include "PXL_Raster.h"
#include "TIL_CompOptions.h"
#include "ProgramRun.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_ViewerManager.h"
#include "TivroTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>

namespace
{

// Numbers are padded to four digits, so frame 3 becomes img.0003.png, the form that the pattern
// set in pattern() has to match.
std::string
frameName(const progtest::ScratchDir &dir, int frame)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "img.%04d.png", frame);
    return dir.file(buf);
}

class SourceDetails : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        // The cache is static and outlives the fixture. The cache tests compare getCount() with
        // exact numbers, so entries left by an earlier test would break them.
        IMGUI_ViewerManager::clearImageCache();
    }
    // The frame number doubles as a colour level: red in the first colour, blue in the second.
    // Reading red at pixel (0, 0) therefore tells which file was loaded.
    void makeFrames(std::initializer_list<int> frames)
    {
        for (int f : frames)
        {
            // One byte holds the number, so files can be told apart up to frame 255; 256 would
            // wrap to 0.
            const unsigned char v = static_cast<unsigned char>(f);
            ASSERT_TRUE(tivrotest::writePng(frameName(myDir, f), 4, 2, {v, 0, 0, 255}, {0, 0, v, 255}));
        }
    }
    // Call this after the files are written, since it opens the source at once. The id comes from
    // the shared counter, so two sources made in one test differ.
    std::shared_ptr<TIVRO_SourceFile> pattern()
    {
        auto s = std::make_shared<TIVRO_SourceFile>(&myViewer, TIVRO_ImageSource::theNextSourceId++, true);
        s->setPattern(myDir.file("img.$F4.png"));
        int token = 0;
        s->open(token, 0, 0.0);
        return s;
    }
    // Frames count from 1 but time from 0: frame 1 is at 0 s, frame 2 at 1/30 s. The 30 must agree
    // with theFrameRate in SetUp().
    static double timeOf(int frame) { return (frame - 1) / 30.0; }
    // Declared before the viewer, so it is destroyed after it and the image files are still there
    // while the viewer goes.
    progtest::ScratchDir myDir;
    TIVRO_ViewerManager myViewer;
};

} // namespace

TEST_F(SourceDetails, DeletedFrameComesBack)
{
    makeFrames({1, 2, 3, 4, 5});
    auto s = pattern();
    ASSERT_TRUE(s->frameExists(3, false));
    // deleteFrame() and addFrame() take an index from 0, frameExists() a frame number from 1.
    // Index 2 is frame 3.
    s->deleteFrame(2);
    EXPECT_FALSE(s->frameExists(3, false));
    EXPECT_TRUE(s->usesFrameList());
    // Five files less the deleted one leave four entries in the list.
    EXPECT_EQ(s->getFrameFiles().size(), 4u);
    for (int f : {1, 2, 4, 5})
        EXPECT_TRUE(s->frameExists(f, false)) << f;
    s->addFrame(2);
    EXPECT_TRUE(s->frameExists(3, false));
    // With the list in use, deleting takes out only that frame.
    s->deleteFrame(0);
    EXPECT_FALSE(s->frameExists(1, false));
    EXPECT_TRUE(s->frameExists(3, false));
}

TEST_F(SourceDetails, InformationText)
{
    makeFrames({1, 3});
    auto s = pattern();
    const std::string text = s->getInfoText();
    // The text opens with the pattern without its directory, then the full path with the frame
    // variable shown as a star, then the kind of source.
    const std::string head = "img.$F4.png\n" + myDir.file("img.*.png") + "\nImage Files\n\n";
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
    EXPECT_NE(text.find("Resolution: "), std::string::npos) << text;
    const std::string missing = "\n\nMissing Frames:\n  2";
    // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
    // substr() would throw.
    ASSERT_GE(text.size(), missing.size());
    EXPECT_EQ(text.substr(text.size() - missing.size()), missing) << text;
}

TEST_F(SourceDetails, BoundsAndComments)
{
    makeFrames({1, 2});
    auto s = pattern();
    // Starting values that no bound of this image has, so a coordinate left unwritten fails its
    // check.
    int x1 = -9, y1 = -9, x2 = -9, y2 = -9;
    ASSERT_TRUE(s->getImageBounds(timeOf(2), x1, y1, x2, y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    // The bounds are inclusive: a 4 x 2 image ends at x = 3 and y = 1.
    EXPECT_EQ(x2, 3);
    EXPECT_EQ(y2, 1);

    s->setComment("the second", timeOf(2));
    std::string c;
    EXPECT_TRUE(s->getComment(timeOf(2), c));
    EXPECT_EQ(c, "the second");
    // In a pattern source a frame without a comment gives false, unlike the file list below, where
    // the second file's call succeeds.
    EXPECT_FALSE(s->getComment(timeOf(1), c));

    TIVRO_SourceFile list(&myViewer, TIVRO_ImageSource::theNextSourceId++, false);
    list.addFile(frameName(myDir, 1), 1, 2);
    list.addFile(frameName(myDir, 2), 1, 2);
    list.setComment("first file", timeOf(1));
    EXPECT_TRUE(list.getComment(timeOf(1), c));
    EXPECT_EQ(c, "first file");
    EXPECT_TRUE(list.getComment(timeOf(2), c));
    EXPECT_EQ(c, "");
    std::string name;
    // getFrameName() also counts from 1 and leaves out the directory. With two files, 3 is past
    // the end.
    ASSERT_TRUE(list.getFrameName(2, name));
    EXPECT_EQ(name, "img.0002.png");
    EXPECT_FALSE(list.getFrameName(3, name));
}

TEST_F(SourceDetails, CachingOffEmptiesTheCache)
{
    makeFrames({1, 2});
    auto s = pattern();
    PXL_Raster r;
    ASSERT_TRUE(s->getImage(r, 1));
    ASSERT_TRUE(s->getImage(r, 2));
    EXPECT_EQ(IMGUI_ViewerManager::theImageCache.getCount(), 2);
    s->setCaching(false);
    // Turning caching off must drop the two entries already held, not just stop new ones.
    EXPECT_EQ(IMGUI_ViewerManager::theImageCache.getCount(), 0);
    ASSERT_TRUE(s->getImage(r, 1));
    EXPECT_EQ(r.getPixel(0, 0)[0], 1);
    EXPECT_EQ(IMGUI_ViewerManager::theImageCache.getCount(), 0);
}

// The image shown is the cached one itself; uncached, each read is new.
TEST_F(SourceDetails, SharedImageIsTheCachedOne)
{
    makeFrames({1, 2});
    auto s = pattern();
    std::shared_ptr<const PXL_Raster> a = s->getSharedImage(2, true);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getPixel(0, 0)[0], 2);
    EXPECT_EQ(IMGUI_ViewerManager::theImageCache.getCount(), 1);
    // Compares the pointers, not the pixels: a second request must hand out the same object.
    EXPECT_EQ(s->getSharedImage(2, true), a);
    PXL_Raster r;
    ASSERT_TRUE(s->getImage(r, 2));
    EXPECT_EQ(r.getSize(), a->getSize());
    // getImage() fills the caller's own raster, so here the bytes are compared instead of the
    // addresses.
    EXPECT_EQ(std::memcmp(r.getPixels(), a->getPixels(), r.getSize()), 0);
    s->setCaching(false);
    std::shared_ptr<const PXL_Raster> b = s->getSharedImage(1, true);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getPixel(0, 0)[0], 1);
    // b still holds its raster, so its address cannot be reused and a different pointer really
    // means a new read.
    EXPECT_NE(s->getSharedImage(1, true), b);
    EXPECT_EQ(IMGUI_ViewerManager::theImageCache.getCount(), 0);
}

TEST_F(SourceDetails, LockedRangeAndStartOverride)
{
    makeFrames({1, 2, 3});
    auto s = pattern();
    // With false the range is not locked and 7 to 9 is ignored; start 1 and length 3 still come
    // from the files.
    s->setFrameRange(false, 7, 9);
    EXPECT_EQ(s->getSequence(0)->getStart(), 1.0f);
    EXPECT_EQ(s->getSequence(0)->getLength(), 3);
    s->setFrameRange(true, 5, 9);
    EXPECT_EQ(s->getSequence(0)->getStart(), 5.0f);
    // The locked range includes both ends: 9 - 5 + 1 = 5 frames, although three files exist.
    EXPECT_EQ(s->getSequence(0)->getLength(), 5);
    s->setStartOverride(true, 100);
    EXPECT_EQ(s->getSequence(0)->getStart(), 100.0f);
    // The override moves the numbers shown, not the images: shown frame 100 is the first one,
    // which is image frame 5.
    EXPECT_EQ(s->getImageFrame(100, false), 5);
}

TEST(TIVRO_ImageSource, WriteSummary)
{
    EXPECT_EQ(TIVRO_ImageSource::writeCompletedText(3, 2, "a.pic\nb.pic\n"),
              "3 files written, 2 unsuccessful files:\na.pic\nb.pic\n");
    EXPECT_EQ(TIVRO_ImageSource::writeCompletedText(4, 0, ""), "4 files written successfully.");
}

// The background is held before and after its frames and drawn under
// the image of a viewport with transparency on; an empty name leaves
// none.
TEST_F(SourceDetails, BackgroundImage)
{
    ASSERT_TRUE(tivrotest::writePng(myDir.file("bg.png"), 4, 2, {0, 200, 0, 255}, {0, 200, 0, 255}));
    // loadBackground() takes the file name from this static preference, so the name has to be set
    // first.
    IMGUI_ViewerPrefs::theBackgroundFile = myDir.file("bg.png");
    myViewer.loadBackground();
    ASSERT_NE(TIVRO_ViewerManager::getBackgroundSource(), nullptr);
    IMGUI_Viewport2D *port = myViewer.getView2D()->getViewport(0);
    ASSERT_NE(port, nullptr);
    for (int frame : {1, 7})
    {
        std::shared_ptr<const PXL_Raster> bg = myViewer.getBackgroundImage(port, frame);
        ASSERT_NE(bg, nullptr) << frame;
        EXPECT_EQ(bg->getPixel(0, 0)[1], 200);
    }
    port->setBackground(false);
    EXPECT_EQ(myViewer.getBackgroundImage(port, 1), nullptr);
    port->setBackground(true);

    // A half-transparent image over it.
    ASSERT_TRUE(tivrotest::writePng(frameName(myDir, 1), 4, 2, {255, 0, 0, 0}, {255, 0, 0, 255}));
    // The top row has alpha 0 and the bottom row alpha 255. Row 0 must therefore show the green
    // background (0, 200) and row 1 the image's own red (255, 0).
    std::shared_ptr<TIVRO_SourceFile> s = pattern();
    // The qualified name runs the base class version directly, bypassing whatever the derived
    // viewer adds.
    myViewer.IMGUI_ViewerManager::addSource(s);
    port->setTransparency(true);
    PXL_Raster view;
    ASSERT_TRUE(myViewer.getView2D()->renderRaster(view));
    EXPECT_EQ(view.getPixel(0, 0)[0], 0);
    EXPECT_EQ(view.getPixel(0, 0)[1], 200);
    EXPECT_EQ(view.getPixel(0, 1)[0], 255);
    EXPECT_EQ(view.getPixel(0, 1)[1], 0);

    IMGUI_ViewerPrefs::theBackgroundFile.clear();
    myViewer.loadBackground();
    EXPECT_EQ(TIVRO_ViewerManager::getBackgroundSource(), nullptr);
    EXPECT_EQ(myViewer.getBackgroundImage(port, 1), nullptr);
}

TEST(TIVRO_SourceFile, CineonSettings)
{
    // Values out of range are brought to the nearest limit: white point 2000 to 1023, gamma 0 to
    // 0.001, image white -5 to 0.
    TIVRO_SourceFile::setCineonParms(2000, 0, -5);
    // A reference to the shared settings, so the checks after each later setter see the new values
    // without asking again.
    const TIL_CompOptions::CineonParms &p = TIL_CompOptions::getCineonParms();
    EXPECT_TRUE(p.convert);
    EXPECT_EQ(p.whitePoint, 1023);
    EXPECT_FLOAT_EQ(p.filmGamma, 0.001f);
    EXPECT_EQ(p.imageWhite, 0);
    TIVRO_SourceFile::setCineonLUT("");
    EXPECT_TRUE(p.convert);
    TIVRO_SourceFile::setCineonLUT("film.lut");
    EXPECT_EQ(p.lutFile, "film.lut");
    // Naming a table also resets the white point, from the 1023 set above to 685.
    EXPECT_EQ(p.whitePoint, 685);
    TIVRO_SourceFile::setCineonDefaults();
    EXPECT_FALSE(p.convert);
    EXPECT_EQ(p.lutFile, "");
    EXPECT_FLOAT_EQ(p.filmGamma, 0.6f);
    EXPECT_EQ(p.imageWhite, 4095);
}

namespace
{
// A source that is not file based: colour 10, 20, 30 with alpha 40 in
// what it reads, and the planes it says it has.
class PlaneSource : public TIVRO_ImageSource
{
public:
    PlaneSource(std::vector<std::string> planes, bool reads)
        : TIVRO_ImageSource(nullptr, theNextSourceId++), myReads(reads)
    {
        myInfo.setLength(1);
        myInfo.setPlanes(planes);
    }
    bool open(int &, int, double) override { return true; }
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double) override { return &myInfo; }
    bool frameExists(int, bool) override { return true; }
    bool readImage(PXL_Raster &r, int) override
    {
        // A failed read returns before touching the raster, so the caller's pixels stay as they
        // were.
        if (!myReads)
            return false;
        r.init(2, 1);
        r.clear(10, 20, 30, 40);
        return true;
    }
    std::string getSourceName() const override { return "planes"; }
    std::string getFullSourceName() const override { return "planes"; }

private:
    TIL_Sequence myInfo;
    bool myReads;
};
} // namespace

// Colour and alpha combined: without an alpha plane the image is opaque.
TEST(TIVRO_ImageSource, ColourAndAlphaCombined)
{
    // Without a colour plane the call fails and the pixels stay 0. When the read itself fails the
    // result is also false, but the alpha has already become 255.
    const struct
    {
        std::vector<std::string> planes;
        bool reads;
        bool ok;
        unsigned char rgba[4];
    } cases[] = {{{"C", "A"}, true, true, {10, 20, 30, 40}},
                 {{"C"}, true, true, {10, 20, 30, 255}},
                 {{"A"}, true, false, {0, 0, 0, 0}},
                 {{"C"}, false, false, {0, 0, 0, 255}}};
    for (const auto &c : cases)
    {
        PlaneSource s(c.planes, c.reads);
        s.getSequence(0);
        PXL_Raster r(2, 1);
        EXPECT_EQ(s.getImage(r, 1, true), c.ok);
        // Looks at the last of the two pixels, so a change that reached just the first would be
        // noticed.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.getPixel(1, 0)[i], c.rgba[i]) << c.planes.size() << c.reads << i;
    }
}

TEST(PXL_Fill, BlackAndWhitePoints)
{
    // Black 16 and white 136 are stretched to 0 and 255. The third value, 255, lies above white
    // and is held at 255.
    PXL_Raster from(3, 1), to(3, 1);
    const unsigned char v[] = {16, 136, 255};
    for (int x = 0; x < 3; ++x)
        from.getPixel(x, 0)[1] = v[x];
    PXL_FillParms p;
    p.source = &from;
    p.sourceComponent = 1;
    p.sourceBlack = 16;
    p.sourceWhite = 136;
    p.dest = &to;
    p.destComponent = 3;
    ASSERT_TRUE(PXL_Fill::fill(p));
    EXPECT_EQ(to.getPixel(0, 0)[3], 0);
    EXPECT_EQ(to.getPixel(1, 0)[3], 255);
    EXPECT_EQ(to.getPixel(2, 0)[3], 255);
    // Green was the source component and alpha the target, so the target's own green must stay 0.
    EXPECT_EQ(to.getPixel(1, 0)[1], 0);
    PXL_Raster small(2, 1);
    p.dest = &small;
    // The target is two pixels wide and the source three; differing sizes are refused.
    EXPECT_FALSE(PXL_Fill::fill(p));
}

// -G: the view shows the colour through the display gamma.
TEST_F(SourceDetails, DisplayGamma)
{
    ASSERT_TRUE(tivrotest::writePng(frameName(myDir, 1), 4, 2, {128, 0, 255, 100}, {128, 0, 255, 100}));
    std::shared_ptr<TIVRO_SourceFile> s = pattern();
    myViewer.IMGUI_ViewerManager::addSource(s);
    PXL_Raster view;
    myViewer.getView2D()->setGamma(2.2f);
    ASSERT_TRUE(myViewer.getView2D()->renderRaster(view));
    // 255 x (128 / 255)^(1 / 2.2), rounded; 0 and 255 and the alpha stay.
    EXPECT_EQ(view.getPixel(0, 0)[0], 186);
    EXPECT_EQ(view.getPixel(0, 0)[1], 0);
    EXPECT_EQ(view.getPixel(0, 0)[2], 255);
    EXPECT_EQ(view.getPixel(0, 0)[3], 100);
    myViewer.getView2D()->setGamma(1.0f);
    ASSERT_TRUE(myViewer.getView2D()->renderRaster(view));
    // Back at gamma 1 the level is 128 again, so the gamma acts on the rendered view and not on
    // the stored image.
    EXPECT_EQ(view.getPixel(0, 0)[0], 128);
}
