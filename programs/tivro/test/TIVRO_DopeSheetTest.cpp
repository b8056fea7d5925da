// The dope sheet under the playback bar: cells of the "frames" channel
// moved with the mouse, the blocking undo, the home actions, the frame
// changes it passes to the bar and the hotkeys it answers.

#include "CH_Channel.h"
#include "ProgramRun.h"
#include "TIL_Sequence.h"
#include "TIVRO_BlockingUndo.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_DopeSheet.h"
#include "TIVRO_DopeSheetLook.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"
#include "UT_UndoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{

// Frames first..last with images at the frames given; blocking as set;
// keeps the key times of every applyBlocking.
class BlockSource : public TIVRO_ImageSource
{
public:
    BlockSource(std::set<int> frames, int first, int last, bool blocking)
        : TIVRO_ImageSource(nullptr, theNextSourceId++), myFrames(frames), myBlocking(blocking)
    {
        myInfo.setStart(float(first));
        myInfo.setLength(last - first + 1);
    }
    bool open(int &, int, double) override { return true; }
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double) override { return &myInfo; }
    bool frameExists(int f, bool) override { return myFrames.count(f) != 0; }
    bool readImage(PXL_Raster &, int) override { return false; }
    std::string getSourceName() const override { return "blocked"; }
    std::string getFullSourceName() const override { return "blocked"; }
    bool hasBlockingChanges() const override { return myBlocking; }
    void applyBlocking(const CH_Channel &c) override
    {
        std::vector<double> t;
        for (int k = 0; k < c.getNumKeys(); ++k)
            t.push_back(c.getKeyTime(k));
        applied.push_back(t);
    }
    bool isFrameInPlace(int frame) const override { return moved.count(frame) == 0; }

    std::vector<std::vector<double>> applied;
    std::set<int> moved;

private:
    std::set<int> myFrames;
    TIL_Sequence myInfo;
    bool myBlocking;
};

class DopeSheet : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        theStartTime = 0;
        theEndTime = 10;
        UT_UndoManager::getManager()->clearUndos();
    }
    void TearDown() override { UT_UndoManager::getManager()->clearUndos(); }
    // The frames of the channel's keys.
    static std::vector<int> keyFrames(const CH_Channel *c)
    {
        std::vector<int> out;
        for (int k = 0; k < c->getNumKeys(); ++k)
            out.push_back(int(std::floor(c->getKeyTime(k) * 30 + 0.5)) + 1);
        return out;
    }
    static std::vector<double> times(std::vector<int> frames)
    {
        std::vector<double> out;
        for (int f : frames)
            out.push_back((f - 1) / 30.0);
        return out;
    }
    void show(BlockSource *src)
    {
        bar()->setSource(src, false);
        bar()->setBlockEditing(true);
    }
    TIVRO_Playback *bar() { return myViewer.getPlaybar(); }
    TIVRO_DopeSheet &sheet() { return bar()->getDopeSheet(); }

    TIVRO_ViewerManager myViewer;
};

} // namespace

// A cell dragged with the mouse moves its key; undo brings the old times
// back and tells the source once; redo shifts it again.
TEST_F(DopeSheet, ShiftUndoRedo)
{
    auto src = std::make_shared<BlockSource>(std::set<int>{1, 2, 3}, 1, 3, true);
    show(src.get());
    CH_Channel *ch = bar()->getFramesChannel();
    ASSERT_EQ(sheet().getChannel(), ch);
    ASSERT_TRUE(sheet().isRowEditable(0));

    // Press and release on frame 2 selects its cell; a press in the
    // selection dragged to frame 5 shifts it by three.
    sheet().mousePress(2, 0, 0);
    sheet().mouseRelease(2, 0, 0);
    EXPECT_TRUE(sheet().hasSelection());
    sheet().mousePress(2, 0, 0);
    sheet().mouseDrag(4, 0, 0);
    EXPECT_EQ(sheet().getDragShift(), 2);
    EXPECT_TRUE(src->applied.empty()); // nothing moves before the release
    sheet().mouseRelease(5, 0, 0);
    EXPECT_EQ(keyFrames(ch), (std::vector<int>{1, 3, 5}));
    ASSERT_EQ(src->applied.size(), 1u);
    EXPECT_EQ(UT_UndoManager::getManager()->getNumUndos(), 1);

    EXPECT_EQ(sheet().handleHotkey("h.undo"), 1);
    EXPECT_EQ(keyFrames(ch), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(src->applied.size(), 2u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(src->applied[1][k], times({1, 2, 3})[k], 1e-9);

    EXPECT_EQ(sheet().handleHotkey("h.redo"), 1);
    EXPECT_EQ(keyFrames(ch), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(src->applied.size(), 3u);
    // Undo twice: the second finds nothing more to undo.
    sheet().handleHotkey("h.undo");
    sheet().handleHotkey("h.undo");
    EXPECT_EQ(keyFrames(ch), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(src->applied.size(), 4u);
}

// A cell cannot land on a frame that another image holds (the key would
// be lost); the refused drag changes nothing and records no step.
TEST_F(DopeSheet, ShiftOntoAnotherKeyIsRefused)
{
    auto src = std::make_shared<BlockSource>(std::set<int>{1, 2, 3}, 1, 3, true);
    show(src.get());
    sheet().setSelection(0, 1, 1);
    EXPECT_FALSE(sheet().shiftSelection(2));
    EXPECT_EQ(keyFrames(bar()->getFramesChannel()), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(src->applied.empty());
    EXPECT_EQ(UT_UndoManager::getManager()->getNumUndos(), 0);
    // Two cells moved together past their own frames are fine.
    sheet().setSelection(0, 2, 3);
    EXPECT_TRUE(sheet().shiftSelection(1));
    EXPECT_EQ(keyFrames(bar()->getFramesChannel()), (std::vector<int>{1, 3, 4}));
}

// A ctrl-drag stretches the selection from its first frame: keys 1, 3, 4
// stretched from a span of 3 to 6 land on 1, 5 and 7; squeezing to a span
// that would put two keys on one frame is refused.
TEST_F(DopeSheet, StretchSelection)
{
    auto src = std::make_shared<BlockSource>(std::set<int>{1, 3, 4}, 1, 4, true);
    show(src.get());
    sheet().setSelection(0, 1, 4);
    sheet().mousePress(2, 0, 2);
    EXPECT_TRUE(sheet().isStretching());
    sheet().mouseDrag(5, 0, 2);
    std::vector<double> preview;
    sheet().getSelectedKeyFrames(preview);
    EXPECT_EQ(preview, (std::vector<double>{1, 5, 7}));
    sheet().mouseRelease(5, 0, 2);
    EXPECT_EQ(keyFrames(bar()->getFramesChannel()), (std::vector<int>{1, 5, 7}));
    EXPECT_EQ(sheet().getSelectionLast(), 7);
    ASSERT_EQ(src->applied.size(), 1u);
    EXPECT_FALSE(sheet().stretchSelection(-5)); // 1, 5, 7 into 1..2
    EXPECT_EQ(src->applied.size(), 1u);
    sheet().handleHotkey("h.undo");
    EXPECT_EQ(keyFrames(bar()->getFramesChannel()), (std::vector<int>{1, 3, 4}));
}

// Without blocking changes a selection is dropped and snapping does
// nothing; with them a selection snaps to the keys within it.
TEST_F(DopeSheet, SelectionNeedsBlockingChanges)
{
    auto fixed = std::make_shared<BlockSource>(std::set<int>{1, 3, 5}, 1, 5, false);
    show(fixed.get());
    EXPECT_FALSE(sheet().isRowEditable(0));
    sheet().setSelection(0, 1, 5);
    EXPECT_FALSE(sheet().hasSelection());
    EXPECT_EQ(sheet().getSelectedRow(), -1);
    EXPECT_EQ(sheet().getSelectionFirst(), 0);
    EXPECT_EQ(sheet().handleHotkey("h.pane.chedit.dope.snap"), 1);
    EXPECT_FALSE(sheet().hasSelection());
    // The mouse on the locked row scrubs instead.
    sheet().mousePress(3, 0, 0);
    EXPECT_EQ(int(std::floor(bar()->getCurrentFrame() + 0.5)), 3);
    sheet().mouseRelease(3, 0, 0);

    auto blocked = std::make_shared<BlockSource>(std::set<int>{1, 3, 5}, 1, 5, true);
    show(blocked.get());
    sheet().setSelection(0, 0.5, 4);
    sheet().snapSelectionToKeys();
    EXPECT_EQ(sheet().getSelectionFirst(), 1);
    EXPECT_EQ(sheet().getSelectionLast(), 3);
    // Select Entire Row, then Clear Selection, through the hotkeys.
    sheet().handleHotkey("h.pane.chedit.dope.growrow");
    EXPECT_EQ(sheet().getSelectionLast(), 5);
    sheet().handleHotkey("h.pane.chedit.dope.clearsel");
    EXPECT_FALSE(sheet().hasSelection());
}

// Home All on a channel from 0 s, 10 s long, at 30 fps shows 1..301; Home
// Frame Range shows the bar's start to end time; Home Selection the
// selection.  The menu's items do the same.
TEST_F(DopeSheet, HomeActions)
{
    auto src = std::make_shared<BlockSource>(std::set<int>{1, 151, 301}, 1, 301, true);
    show(src.get());
    sheet().setDisplayRange(40, 50, false);
    struct Case
    {
        const char *hotkey;
        float start, end;
        int first, last;
    } cases[] = {
        {"h.pane.chedit.home_all", 0, 10, 1, 301},
        {"h.pane.chedit.home_all_range", 1, 2, 31, 61},
        {"h.pane.chedit.home_all", 1, 2, 1, 301},
    };
    for (const Case &c : cases)
    {
        theStartTime = c.start;
        theEndTime = c.end;
        EXPECT_EQ(sheet().handleHotkey(c.hotkey), 1);
        EXPECT_EQ(sheet().getDisplayFirst(), c.first) << c.hotkey;
        EXPECT_EQ(sheet().getDisplayLast(), c.last) << c.hotkey;
    }
    sheet().setSelection(0, 151, 301);
    sheet().handleHotkey("h.pane.chedit.home");
    EXPECT_EQ(sheet().getDisplayFirst(), 151);

    const std::vector<std::string> labels = {"Snap Selection to Keys", "Select Entire Row", "Clear Selection", "",
                                             "Home Selection", "Home All", "Home Frame Range"};
    EXPECT_EQ(sheet().getMenuLabels(), labels);
    sheet().pickMenuItem(5);
    EXPECT_EQ(sheet().getDisplayFirst(), 1);
    EXPECT_EQ(sheet().getDisplayLast(), 301);
    // Without a channel Home All leaves the range.
    bar()->clearSource();
    sheet().setDisplayRange(7, 9, false);
    sheet().homeAll();
    EXPECT_EQ(sheet().getDisplayFirst(), 7);
}

// A frame change moves the bar; one of less than 0.00001 frames redraws
// nothing.  Reason 3 (a scrub let go) stops playback.
TEST_F(DopeSheet, FrameChanges)
{
    sheet().frameChanged(5, 2);
    EXPECT_NEAR(bar()->getCurrentFrame(), 5, 1e-4);
    EXPECT_NEAR(sheet().getCurrentFrame(), 5, 1e-4);
    EXPECT_TRUE(bar()->isScrubbing());
    const int redraws = sheet().getRedrawCount();
    sheet().frameChanged(5 + 0.000005, 2);
    EXPECT_EQ(sheet().getRedrawCount(), redraws);

    bar()->startPlay(1);
    sheet().frameChanged(7, 3);
    EXPECT_FALSE(bar()->isPlaying());
    EXPECT_FALSE(bar()->isScrubbing());
    EXPECT_NEAR(bar()->getCurrentFrame(), 7, 1e-4);
    // The bar's own time moves the sheet's frame line.
    bar()->setCurrentFrame(9);
    EXPECT_NEAR(sheet().getCurrentFrame(), 9, 1e-4);
}

TEST_F(DopeSheet, HotkeysAnswered)
{
    for (const char *k : {"h.pane.chedit.dope.snap", "h.pane.chedit.dope.growrow", "h.pane.chedit.dope.clearsel",
                          "h.pane.chedit.home", "h.pane.chedit.home_all", "h.pane.chedit.home_all_range", "h.undo",
                          "h.redo"})
        EXPECT_EQ(sheet().handleHotkey(k), 1) << k;
    for (const char *k : {"", "h.pane.chedit", "h.undo ", "tivro.quit", "h.next_key"})
        EXPECT_EQ(sheet().handleHotkey(k), 0) << k;
}

// Marked cells are those whose image blocking moved; without a source the
// list is left alone.
TEST_F(DopeSheet, LookMarksMovedFrames)
{
    TIVRO_DopeSheetLook *look = sheet().getDopeLook();
    std::vector<float> frames = {42};
    look->getUnderlayKeyFrames(frames, 1, 10, -1, SI_PlaybackLook::UNDERLAY_MARKED);
    EXPECT_EQ(frames, (std::vector<float>{42}));

    auto src = std::make_shared<BlockSource>(std::set<int>{1, 4, 6}, 1, 6, true);
    src->moved = {4};
    show(src.get());
    frames.clear();
    look->getUnderlayKeyFrames(frames, 1, 10, -1, SI_PlaybackLook::UNDERLAY_MARKED);
    EXPECT_EQ(frames, (std::vector<float>{4}));
    frames.clear();
    look->getUnderlayKeyFrames(frames, 1, 10, -1, SI_PlaybackLook::UNDERLAY_KEYS);
    EXPECT_EQ(frames, (std::vector<float>{1, 4, 6}));
}

// An undo step left behind by a window that closed does nothing (the
// record's dope sheet is gone).
TEST_F(DopeSheet, UndoAfterTheWindowClosed)
{
    auto src = std::make_shared<BlockSource>(std::set<int>{1, 2}, 1, 2, true);
    {
        TIVRO_ViewerManager other;
        other.getPlaybar()->setSource(src.get(), false);
        other.getPlaybar()->setBlockEditing(true);
        other.getPlaybar()->getDopeSheet().setSelection(0, 2, 2);
        ASSERT_TRUE(other.getPlaybar()->getDopeSheet().shiftSelection(1));
    }
    ASSERT_EQ(src->applied.size(), 1u);
    UT_UndoManager::getManager()->undo();
    EXPECT_EQ(src->applied.size(), 1u);
}

// The interface file sets the menu's values by name: an item set to 1
// runs its action; a file that does not parse is reported with its line.
TEST_F(DopeSheet, InterfaceFileValues)
{
    auto src = std::make_shared<BlockSource>(std::set<int>{1, 151, 301}, 1, 301, true);
    show(src.get());
    sheet().setDisplayRange(40, 50, false);
    progtest::ScratchDir dir;
    std::string error;
    progtest::writeFile(dir.file("ok.ui"), "dope.homeall.val := 1;\nother.val := 3;\n");
    EXPECT_TRUE(sheet().loadInterface(dir.file("ok.ui"), error)) << error;
    EXPECT_EQ(sheet().getDisplayFirst(), 1);
    EXPECT_EQ(sheet().getDisplayLast(), 301);
    EXPECT_EQ(sheet().getMenuValue("dope.homeall.val")->getInt(), 0);

    progtest::writeFile(dir.file("bad.ui"), "dope.snap.val := 0;\ndope.homeall.val = 1;\n");
    EXPECT_FALSE(sheet().loadInterface(dir.file("bad.ui"), error));
    EXPECT_NE(error.find(dir.file("bad.ui") + ": line 2"), std::string::npos) << error;
    EXPECT_FALSE(sheet().loadInterface(dir.file("missing.ui"), error));
    EXPECT_EQ(error, "cannot read the interface file " + dir.file("missing.ui"));
}
