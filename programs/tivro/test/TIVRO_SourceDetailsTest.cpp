// What a file source tells about its frames (information text, data
// window, comments), deleting and restoring frames, keeping images out of
// the cache, the locked range and the background image.

#include "IMGUI_View2D.h"
#include "IMGUI_ViewerPrefs.h"
#include "PXL_Raster.h"
#include "ProgramRun.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_ViewerManager.h"
#include "TivroTestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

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
        IMGUI_ViewerManager::clearImageCache();
    }
    void makeFrames(std::initializer_list<int> frames)
    {
        for (int f : frames)
        {
            const unsigned char v = static_cast<unsigned char>(f);
            ASSERT_TRUE(tivrotest::writePng(frameName(myDir, f), 4, 2, {v, 0, 0, 255}, {0, 0, v, 255}));
        }
    }
    std::shared_ptr<TIVRO_SourceFile> pattern()
    {
        auto s = std::make_shared<TIVRO_SourceFile>(&myViewer, TIVRO_ImageSource::theNextSourceId++, true);
        s->setPattern(myDir.file("img.$F4.png"));
        int token = 0;
        s->open(token, 0, 0.0);
        return s;
    }
    static double timeOf(int frame) { return (frame - 1) / 30.0; }
    progtest::ScratchDir myDir;
    TIVRO_ViewerManager myViewer;
};

} // namespace

TEST_F(SourceDetails, DeletedFrameComesBack)
{
    makeFrames({1, 2, 3, 4, 5});
    auto s = pattern();
    ASSERT_TRUE(s->frameExists(3, false));
    s->deleteFrame(2);
    EXPECT_FALSE(s->frameExists(3, false));
    EXPECT_TRUE(s->usesFrameList());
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
    const std::string head = "img.$F4.png\n" + myDir.file("img.*.png") + "\nImage Files\n\n";
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
    EXPECT_NE(text.find("Resolution: "), std::string::npos) << text;
    const std::string missing = "\n\nMissing Frames:\n  2";
    ASSERT_GE(text.size(), missing.size());
    EXPECT_EQ(text.substr(text.size() - missing.size()), missing) << text;
}

TEST_F(SourceDetails, BoundsAndComments)
{
    makeFrames({1, 2});
    auto s = pattern();
    int x1 = -9, y1 = -9, x2 = -9, y2 = -9;
    ASSERT_TRUE(s->getImageBounds(timeOf(2), x1, y1, x2, y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 3);
    EXPECT_EQ(y2, 1);

    s->setComment("the second", timeOf(2));
    std::string c;
    EXPECT_TRUE(s->getComment(timeOf(2), c));
    EXPECT_EQ(c, "the second");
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
    EXPECT_EQ(IMGUI_ViewerManager::theImageCache.getCount(), 0);
    ASSERT_TRUE(s->getImage(r, 1));
    EXPECT_EQ(r.getPixel(0, 0)[0], 1);
    EXPECT_EQ(IMGUI_ViewerManager::theImageCache.getCount(), 0);
}

TEST_F(SourceDetails, LockedRangeAndStartOverride)
{
    makeFrames({1, 2, 3});
    auto s = pattern();
    s->setFrameRange(false, 7, 9);
    EXPECT_EQ(s->getSequence(0)->getStart(), 1.0f);
    EXPECT_EQ(s->getSequence(0)->getLength(), 3);
    s->setFrameRange(true, 5, 9);
    EXPECT_EQ(s->getSequence(0)->getStart(), 5.0f);
    EXPECT_EQ(s->getSequence(0)->getLength(), 5);
    s->setStartOverride(true, 100);
    EXPECT_EQ(s->getSequence(0)->getStart(), 100.0f);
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
    std::shared_ptr<TIVRO_SourceFile> s = pattern();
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
