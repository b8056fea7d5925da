// The playback bar's frame collection: the "frames" channel of a source,
// stepping between the frames that have images, the shared clock of
// several windows and the range the frame strip shows.

#include "CH_Channel.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace
{

// Frames 1..9 with images only at the frames given; counts its opens.
class SparseSource : public TIVRO_ImageSource
{
public:
    explicit SparseSource(std::set<int> frames) : TIVRO_ImageSource(nullptr, theNextSourceId++), myFrames(frames)
    {
        myInfo.setStart(1.0f);
        myInfo.setLength(9);
    }
    bool open(int &, int, double) override
    {
        ++opens;
        return true;
    }
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double) override { return &myInfo; }
    bool frameExists(int f, bool) override { return myFrames.count(f) != 0; }
    bool readImage(PXL_Raster &, int) override { return false; }
    std::string getSourceName() const override { return "sparse"; }
    std::string getFullSourceName() const override { return "sparse"; }
    void bump() { sourceChanged(false); }
    int opens = 0;

private:
    std::set<int> myFrames;
    TIL_Sequence myInfo;
};

class Playback : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
    }
    int frame(TIVRO_Playback *bar) const { return int(std::floor(bar->getCurrentFrame() + 0.5)); }
};

} // namespace

TEST_F(Playback, FramesChannelOfASource)
{
    TIVRO_ViewerManager viewer;
    auto src = std::make_shared<SparseSource>(std::set<int>{1, 5, 9});
    viewer.IMGUI_ViewerManager::addSource(src);
    TIVRO_Playback *bar = viewer.getPlaybar();
    bar->setSource(src.get(), false);
    CH_Channel *ch = bar->getFramesChannel();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->getName(), "frames");
    ASSERT_EQ(ch->getNumKeys(), 3);
    const double times[] = {0, 4 / 30.0, 8 / 30.0};
    const double values[] = {1, 5, 9};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(ch->getKeyTime(i), times[i], 1e-6);
        EXPECT_EQ(ch->getKeyValue(i), values[i]);
    }
    // Unchanged: nothing is rebuilt; a new version rebuilds.
    const int opens = src->opens;
    bar->setSource(src.get(), false);
    EXPECT_EQ(src->opens, opens);
    src->bump();
    bar->setSource(src.get(), false);
    EXPECT_GT(src->opens, opens);

    bar->setCurrentFrame(1);
    bar->stepToImage(1);
    EXPECT_EQ(frame(bar), 5);
    bar->stepToImage(1);
    EXPECT_EQ(frame(bar), 9);
    bar->stepToImage(1);
    EXPECT_EQ(frame(bar), 9);
    bar->stepToImage(-1);
    EXPECT_EQ(frame(bar), 5);

    bar->clearSource();
    EXPECT_EQ(ch->getNumKeys(), 0);
    EXPECT_EQ(bar->getLastSource(), nullptr);
}

TEST_F(Playback, RangeAndRate)
{
    TIVRO_Playback bar(nullptr, nullptr);
    bar.setPlayRange(1.4f, 10.6f);
    int first, last;
    bar.getDisplayRange(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 11);
    EXPECT_EQ(TIVRO_Playback::getRangeValue()->getString(), "1.4 10.6");
    bar.setFrameRate(0);
    EXPECT_EQ(theFrameRate, 30.0f);
    bar.setFrameRate(-5);
    EXPECT_EQ(theFrameRate, 30.0f);
    bar.setFrameRate(24);
    EXPECT_EQ(theFrameRate, 24.0f);
}

// Time set in one window's bar reaches every window's once.
TEST_F(Playback, OneClockForEveryWindow)
{
    TIVRO_ViewerManager a, b;
    a.getPlaybar()->setCurrentTime(0.5f);
    EXPECT_EQ(theCurrentTime, 0.5f);
    EXPECT_EQ(frame(b.getPlaybar()), 16);
    // The guard is clear again: a time set in the second window moves both.
    b.getPlaybar()->setCurrentTime(0.1f);
    EXPECT_EQ(frame(a.getPlaybar()), 4);
}

TEST_F(Playback, LoopAndStatusValues)
{
    TIVRO_ViewerManager a, b;
    a.setLoopValue(2);
    EXPECT_EQ(a.getLoopValue().getInt(), 2);
    a.setLoopValue(3);
    EXPECT_EQ(a.getLoopValue().getInt(), 2);
    TIVRO_ViewerManager::setStatusText("Rendering");
    EXPECT_EQ(a.getStatusValue().getString(), "Rendering");
    EXPECT_EQ(b.getStatusValue().getString(), "Rendering");
}

// Hiding the interface twice shows it again; the value follows.
TEST_F(Playback, InterfaceHiddenAndShown)
{
    TIVRO_ViewerManager v;
    EXPECT_FALSE(v.isInterfaceHidden());
    v.toggleInterface();
    EXPECT_TRUE(v.isInterfaceHidden());
    EXPECT_EQ(v.getToggleUIValue().getInt(), 0);
    EXPECT_FALSE(v.getPlaybar()->isShown());
    v.toggleInterface();
    EXPECT_FALSE(v.isInterfaceHidden());
    EXPECT_TRUE(v.getPlaybar()->isShown());
    EXPECT_EQ(v.getToggleUIValue().getInt(), 1);
}

// The sequence menu: the user's choice is what the view and the bar show.
TEST_F(Playback, SequenceChosen)
{
    TIVRO_ViewerManager v;
    auto a = std::make_shared<SparseSource>(std::set<int>{1});
    auto b = std::make_shared<SparseSource>(std::set<int>{2});
    v.IMGUI_ViewerManager::addSource(a);
    v.IMGUI_ViewerManager::addSource(b);
    EXPECT_EQ(v.getCurrentSource(), a.get());
    const_cast<UI_StringList &>(v.getSequenceMenu()).setValue(1.0);
    v.sequenceChosen();
    // Both are named "sparse": the first of that name is shown.
    EXPECT_EQ(v.getCurrentSource(), a.get());
    v.selectSequence(0, 9);
    EXPECT_EQ(v.getCurrentSource(), b.get());
    EXPECT_EQ(v.getPlaybar()->getLastSource(), b.get());
    v.selectSequence(0, -3);
    EXPECT_EQ(v.getCurrentSource(), a.get());
}
