// Frame range and rate of a viewer: the range of its sources, the range
// from -f, moving into a new range and changing the rate.

#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"
#include "TivroFrameSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// Checks how a viewer turns its sources, a given range or a new rate into the range it plays, and
// where the current frame ends up. Rate and time are globals that outlive a test, so they are
// reset before the viewer is built. Sources then go in, the viewer or its bar is called, and the
// checks read the globals back. Frames count from 1 at time 0, so frame f lies at (f - 1) / rate.
class FrameRange : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        theStartTime = 0;
        theEndTime = 10;
        myViewer.reset(new TIVRO_ViewerManager);
    }
    void add(int first, int last)
    {
        // Names the base class's addSource rather than the viewer's own, which hands a source to
        // every window, as SourcesSharedByEveryWindow checks.
        myViewer->IMGUI_ViewerManager::addSource(
            std::make_shared<tivrotest::FrameSource>(first, last, "fixed", "fixed"));
    }
    // Rounds to the nearest frame, because a frame worked out from a float time can land just
    // under a whole number, such as 30.9999 for 31.
    int frame() const { return int(std::floor(myViewer->getPlaybar()->getCurrentFrame() + 0.5)); }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
};

} // namespace

TEST_F(FrameRange, FromTheSources)
{
    add(5, 10);
    add(8, 20);
    myViewer->updateFrameRange(-1);
    EXPECT_EQ(theRangeStart, 5.0f);
    EXPECT_EQ(theRangeEnd, 20.0f);
    // A count, not a frame number: 20 - 5 + 1 = 16.
    EXPECT_EQ(theEndFrame, 16);
    EXPECT_FLOAT_EQ(theStartTime, 4.0f / 30);
    EXPECT_FLOAT_EQ(theEndTime, 19.0f / 30);

    TIVRO_ViewerManager empty;
    myViewer.reset();
    empty.updateFrameRange(-1);
    EXPECT_EQ(theRangeStart, 1.0f);
    EXPECT_EQ(theRangeEnd, 1.0f);
    EXPECT_EQ(theStartTime, 0.0f);
    EXPECT_EQ(theEndTime, 0.0f);
}

TEST_F(FrameRange, FromTheCommandLine)
{
    TIVRO_CommandLine::settings().rangeGiven = true;
    TIVRO_CommandLine::settings().rangeStart = 9.0f / 30;
    TIVRO_CommandLine::settings().rangeEnd = 19.0f / 30;
    add(1, 100);
    // 9 / 30 s is frame 10 and 19 / 30 s is frame 20. Frame 50 lies past that range, and the bar
    // lands on the first frame, 10.
    myViewer->updateFrameRange(50);
    EXPECT_EQ(theRangeStart, 10.0f);
    EXPECT_EQ(theRangeEnd, 20.0f);
    EXPECT_EQ(frame(), 10);
}

TEST_F(FrameRange, MovesIntoANewRange)
{
    add(1, 100);
    const struct
    {
        int from, to;
    } cases[] = {{5, 10}, {25, 20}, {15, 15}};
    for (const auto &c : cases)
    {
        myViewer->getPlaybar()->setCurrentFrame(float(c.from));
        myViewer->frameRangeChanged(10, 20);
        EXPECT_EQ(frame(), c.to) << c.from;
        EXPECT_EQ(theRangeStart, 10.0f);
        EXPECT_EQ(theRangeEnd, 20.0f);
    }
}

TEST_F(FrameRange, ChangingTheRate)
{
    add(1, 301);
    myViewer->updateFrameRange(-1);
    myViewer->getPlaybar()->setCurrentFrame(31);
    // Frame 31 is at 1 s under rate 30 but at 30 / 24 = 1.25 s under rate 24, so the time must
    // move. Left at 1 s it would show frame 25.
    myViewer->setFrameRate(24);
    EXPECT_EQ(theFrameRate, 24.0f);
    // Back on the frame shown before, in the sources' range.
    EXPECT_EQ(frame(), 31);
    EXPECT_EQ(theRangeStart, 1.0f);
    EXPECT_EQ(theRangeEnd, 301.0f);

    // A rate not above 0 changes nothing, in the bar or the viewer.
    for (float bad : {0.0f, -5.0f})
    {
        myViewer->getPlaybar()->setFrameRate(bad);
        myViewer->setFrameRate(bad);
        EXPECT_EQ(theFrameRate, 24.0f);
        EXPECT_EQ(theRangeEnd, 301.0f);
        EXPECT_EQ(frame(), 31);
    }
}

TEST(TIVRO_Playback, TimeAndFrames)
{
    theFrameRate = 30.0f;
    TIVRO_Playback bar(nullptr, nullptr);
    // 2.6 rounds to frame 3, hence 2 / 30 s; setPlayRange below keeps its fractions.
    EXPECT_FLOAT_EQ(bar.timeFromFrame(2.6f), 2.0f / 30);
    EXPECT_FLOAT_EQ(bar.frameFromTime(1.0f), 31.0f);
    bar.setPlayRange(1.4f, 10.6f);
    EXPECT_EQ(theRangeStart, 1.4f);
    EXPECT_EQ(theRangeEnd, 10.6f);
}

TEST_F(FrameRange, SourcesSharedByEveryWindow)
{
    TIVRO_ViewerManager second;
    auto a = std::make_shared<tivrotest::FrameSource>(1, 5, "fixed", "fixed");
    auto b = std::make_shared<tivrotest::FrameSource>(1, 5, "fixed", "fixed");
    myViewer->addSource(a);
    second.addSource(b);
    ASSERT_EQ(myViewer->getNumSources(), 2);
    ASSERT_EQ(second.getNumSources(), 2);
    EXPECT_EQ(myViewer->getSource(1), b.get());
    EXPECT_EQ(myViewer->getTemplateSource(), a.get());

    // Out of range: nothing happens.
    myViewer->removeSource(7);
    EXPECT_EQ(second.getNumSources(), 2);
    // The template goes: the last source left becomes every window's.
    auto c = std::make_shared<tivrotest::FrameSource>(1, 5, "fixed", "fixed");
    myViewer->addSource(c);
    myViewer->removeSource(0);
    EXPECT_EQ(second.getNumSources(), 2);
    EXPECT_EQ(myViewer->getTemplateSource(), c.get());
    EXPECT_EQ(second.getTemplateSource(), c.get());
    // The list closes up after a removal, so index 0 is used twice to take out the two sources
    // left.
    myViewer->removeSource(0);
    myViewer->removeSource(0);
    EXPECT_EQ(second.getNumSources(), 0);
    EXPECT_EQ(second.getTemplateSource(), nullptr);
}
