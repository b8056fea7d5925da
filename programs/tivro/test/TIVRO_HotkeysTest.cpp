// The viewer's keys: the map, Escape in full screen, removing a frame and
// resizing around the viewer.

#include "TIVRO_CommandLine.h"
#include "TIVRO_Hotkeys.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceSocket.h"
#include "TIVRO_ViewerManager.h"
#include "UI_Value.h"
#include "tivro_DeepReader.h"
#include "tivro_RenderedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{

class Hotkeys : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        myViewer.reset(new TIVRO_ViewerManager);
    }
    // A socket source of n images at frames 1..n shown by the viewer.
    std::shared_ptr<TIVRO_SourceSocket> source(int n)
    {
        auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
        src->setRenderMode(2);
        for (int f = 1; f <= n; ++f)
        {
            tivro_DeepReader r;
            EXPECT_TRUE(r.applyHeader("O 1 2 2 0 0 1 1", 16));
            r.createDeepRaster(true);
            r.setDeepRaster(r.stealDeepRaster());
            src->addReader(&r);
            src->removeReader(&r);
            src->setImageFrame(f, static_cast<tivro_RenderedImage *>(r.getDeepRaster()));
        }
        myViewer->IMGUI_ViewerManager::addSource(src);
        myViewer->setCurrentSourceIndex(0);
        return src;
    }
    int frame() const { return int(std::floor(myViewer->getPlaybar()->getCurrentFrame() + 0.5)); }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
};

} // namespace

TEST_F(Hotkeys, InstalledMapIsTheBuiltInOne)
{
    std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/programs/tivro/data/" + TIVRO_Hotkeys::theMapFile);
    std::stringstream text;
    text << in.rdbuf();
    const auto file = TIVRO_Hotkeys::parseMap(text.str());
    EXPECT_EQ(file, TIVRO_Hotkeys::parseMap(TIVRO_Hotkeys::builtInMap()));
    EXPECT_EQ(file.at("Delete"), "tivro.removeframe");
    EXPECT_EQ(file.count("#"), 0u);
}

TEST_F(Hotkeys, EscapeInFullScreenOnlyLeavesIt)
{
    EXPECT_FALSE(TIVRO_Hotkeys::handleKey(myViewer.get(), "Escape"));
    ASSERT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.fullscreen"));
    EXPECT_TRUE(TIVRO_Hotkeys::isFullScreen(myViewer.get()));
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "h.pane.imgui.timeline"));
    const int before = frame();
    EXPECT_TRUE(TIVRO_Hotkeys::handleKey(myViewer.get(), "Escape"));
    EXPECT_FALSE(TIVRO_Hotkeys::isFullScreen(myViewer.get()));
    EXPECT_EQ(frame(), before);
    // Keys and symbols nobody knows do nothing.
    EXPECT_FALSE(TIVRO_Hotkeys::handleKey(myViewer.get(), "Ctrl+F12"));
    EXPECT_FALSE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.nothing"));
}

TEST_F(Hotkeys, RemoveFrame)
{
    auto one = source(1);
    myViewer->getPlaybar()->setPlayRange(1, 1);
    TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.removeframe");
    float first, last;
    myViewer->getPlaybar()->getPlayRange(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);

    myViewer->removeSource(0);
    auto three = source(3);
    myViewer->updateFrameRange(3);
    ASSERT_EQ(frame(), 3);
    TIVRO_Hotkeys::handleKey(myViewer.get(), "Delete");
    myViewer->getPlaybar()->getPlayRange(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(three->getNumSlots(), 2);
}

TEST_F(Hotkeys, ResizeAroundTheViewer)
{
    int w, h;
    TIVRO_Hotkeys::resizeAround(400, 300, 500, 420, 2.0, w, h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 720);
    TIVRO_Hotkeys::resizeAround(400, 300, 500, 420, 0.5, w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 270);
}

// Adding a sequence with none loaded says so; unloading the background
// empties its file; hiding the interface toggles it.
TEST_F(Hotkeys, SequenceBackgroundAndInterfaceKeys)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.append"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tivro: No sequences are loaded.\nThis sequence cannot be added to nonexistent sequences.\n");
    EXPECT_FALSE(myViewer->isInterfaceHidden());
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.hideui"));
    EXPECT_TRUE(myViewer->isInterfaceHidden());
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.hideui"));
    EXPECT_FALSE(myViewer->isInterfaceHidden());
    UI_Value bg("/pics/bg.png");
    myViewer->setValueSymbol("bgfile.val", &bg);
    int told = 0;
    bg.addInterest(&told, [&told](UI_Value *) { ++told; });
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.unloadbg"));
    EXPECT_EQ(bg.getString(), "");
    EXPECT_EQ(told, 1);
}
