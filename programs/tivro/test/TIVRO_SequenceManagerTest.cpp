// The sequence list: its rows (members after their compound, the
// background last), the values of a row and the range it assigns.

#include "IMGUI_FileDialog.h"
#include "IMGUI_ViewerPrefs.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_CompoundSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SequenceManager.h"
#include "TIVRO_SequenceUI.h"
#include "TIVRO_ViewerManager.h"
#include "TivroFrameSource.h"
#include "UI_Feel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A source of length frames from first, at the given rate.
class Seq : public tivrotest::FrameSource
{
public:
    Seq(const char *name, int first, int length, float rate = 24)
        : FrameSource(first, first + length - 1, name, name)
    {
        setFrameRate(rate);
    }
};

class SequenceList : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        IMGUI_ViewerPrefs::theBackgroundFile.clear();
        myViewer.reset(new TIVRO_ViewerManager);
        myViewer->loadBackground();
    }
    std::shared_ptr<TIVRO_CompoundSource> compound(int members)
    {
        auto c = std::make_shared<TIVRO_CompoundSource>(nullptr, TIVRO_ImageSource::theNextSourceId++);
        for (int m = 0; m < members; ++m)
        {
            auto s = std::make_shared<Seq>(("m" + std::to_string(m)).c_str(), 1, 10);
            c->holdChild(s);
            if (m == 0)
                c->setPrimary(s.get());
            else
                c->appendSequence(s.get());
        }
        return c;
    }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
};

} // namespace

TEST_F(SequenceList, RowsOfCompoundsAndBackground)
{
    myViewer->IMGUI_ViewerManager::addSource(compound(2));
    myViewer->IMGUI_ViewerManager::addSource(compound(3));
    myViewer->IMGUI_ViewerManager::addSource(std::make_shared<Seq>("plain", 1, 5));
    TIVRO_SequenceManager list;
    list.rebuild();
    EXPECT_TRUE(list.isOpen());
    ASSERT_EQ(list.getNumRows(), 8);
    // each compound, then its members; the plain sequence last
    const bool member[] = {false, true, true, false, true, true, true, false};
    const int index[] = {0, 0, 1, 1, 0, 1, 2, 2};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(list.getRow(i)->isMember(), member[i]) << i;
        EXPECT_EQ(list.getRow(i)->getIndex(), index[i]) << i;
    }
    // a member row shows where it begins in its compound
    EXPECT_EQ(list.getRow(2)->value("rangeStart").getInt(), 11);
    EXPECT_EQ(list.getRow(6)->value("rangeStart").getInt(), 21);
    EXPECT_EQ(list.getRow(7)->value("sequenceName").getString(), "plain");

    list.markCurrentSource(list.getRow(7)->getSource());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(list.getRow(i)->value("current.val").getInt(), i == 7) << i;
    list.keyPressed(27);
    EXPECT_FALSE(list.isOpen());

    // The background image's row comes last.
    IMGUI_ViewerPrefs::theBackgroundFile = "/tmp/back.$F4.pic";
    myViewer->loadBackground();
    list.rebuild();
    ASSERT_EQ(list.getNumRows(), 9);
    EXPECT_TRUE(list.getRow(8)->isBackground());
    EXPECT_EQ(list.getRow(8)->value("sequenceName").getString().substr(
                  list.getRow(8)->value("sequenceName").getString().size() - 15),
              "   (Background)");
    IMGUI_ViewerPrefs::theBackgroundFile.clear();
    myViewer->loadBackground();
}

TEST_F(SequenceList, RangesOfARow)
{
    auto s = std::make_shared<Seq>("ten", 1, 10, 24);
    myViewer->IMGUI_ViewerManager::addSource(s);
    TIVRO_SequenceManager list;
    list.rebuild();
    ASSERT_EQ(list.getNumRows(), 1);
    TIVRO_SequenceUI *row = list.getRow(0);
    EXPECT_EQ(row->value("startFrame").getInt(), 1);
    EXPECT_EQ(row->value("endFrame").getInt(), 10);

    // 10 frames at 24 fps in a 30 fps viewer play as 1..12
    row->assignFrameRange();
    float first, last;
    myViewer->getPlaybar()->getPlayRange(first, last);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(last, 12.0f);

    // a start typed past the end locks the range with the two swapped
    row->value("endFrame").setValue(3.0);
    row->value("startFrame").setValue(8.0);
    row->value("lockRange").setValue(1.0);
    row->value("lockRange").changed();
    EXPECT_TRUE(s->isRangeLocked());
    EXPECT_EQ(s->getStartFrame(), 3);
    EXPECT_EQ(s->getEndFrame(), 8);
    EXPECT_EQ(row->value("startFrame").getInt(), 8);
}

// The row buttons: delete takes the sequence out of every window, a
// member out of its compound; move up swaps a sequence with the one
// before it.  Each asks the dialog to rebuild.
TEST_F(SequenceList, DeleteAndMoveUpButtons)
{
    TIVRO_ViewerManager second;
    std::vector<std::shared_ptr<TIL_ImageSource>> seqs;
    for (const char *name : {"a", "b", "c", "d"})
        seqs.push_back(std::make_shared<Seq>(name, 1, 5));
    for (auto &s : seqs)
    {
        myViewer->IMGUI_ViewerManager::addSource(s);
        second.IMGUI_ViewerManager::addSource(s);
    }
    TIVRO_SequenceManager list;
    list.rebuild();
    ASSERT_EQ(list.getNumRows(), 4);
    list.getRow(1)->value("deleteSequence").setValue(1.0);
    list.getRow(1)->value("deleteSequence").changed();
    EXPECT_TRUE(list.isRebuildPending());
    for (TIVRO_ViewerManager *w : {myViewer.get(), &second})
    {
        ASSERT_EQ(w->getNumSources(), 3);
        EXPECT_EQ(w->getSource(0), seqs[0].get());
        EXPECT_EQ(w->getSource(1), seqs[2].get());
    }
    list.rebuild();
    EXPECT_FALSE(list.isRebuildPending());
    ASSERT_EQ(list.getNumRows(), 3);

    // "d" moves up before "c" in both windows; the first row cannot move.
    list.getRow(2)->moveUp();
    list.getRow(0)->moveUp();
    for (TIVRO_ViewerManager *w : {myViewer.get(), &second})
    {
        EXPECT_EQ(w->getSource(0), seqs[0].get());
        EXPECT_EQ(w->getSource(1), seqs[3].get());
        EXPECT_EQ(w->getSource(2), seqs[2].get());
    }
}

TEST_F(SequenceList, MemberDeleteLeavesTheCompound)
{
    auto c = compound(3);
    myViewer->IMGUI_ViewerManager::addSource(c);
    TIVRO_SequenceManager list;
    list.rebuild();
    ASSERT_EQ(list.getNumRows(), 4);
    ASSERT_TRUE(list.getRow(2)->isMember());
    list.getRow(2)->deleteSequence();
    EXPECT_EQ(c->getNumChildren(), 2);
    list.rebuild();
    EXPECT_EQ(list.getNumRows(), 3);
    EXPECT_EQ(myViewer->getNumSources(), 1);
}

// Every row has every gadget; those the row may not use are greyed.  The
// save button opens the save dialog on the row's sequence.
TEST_F(SequenceList, GreyedGadgetsAndSave)
{
    myViewer->IMGUI_ViewerManager::addSource(compound(2));
    myViewer->IMGUI_ViewerManager::addSource(std::make_shared<Seq>("plain", 1, 5));
    IMGUI_ViewerPrefs::theBackgroundFile = "/tmp/back.$F4.pic";
    myViewer->loadBackground();
    TIVRO_SequenceManager list;
    list.rebuild();
    ASSERT_EQ(list.getNumRows(), 5);
    const char *const names[] = {"deleteSequence", "reorderSequence", "saveSequence", "startFrame",
                                 "compare.val",    "assignFrameRange", "refreshSequence", "toggleFlip",
                                 "frameStep"};
    // Rows: the compound (first), its two members, "plain", the background
    // (file based: its refresh and flip are on).
    const bool on[5][9] = {{true, false, true, true, true, true, false, false, true},
                           {true, false, true, false, false, false, false, false, true},
                           {true, true, true, false, false, false, false, false, true},
                           {true, true, true, true, true, true, false, false, true},
                           {false, false, false, true, true, true, true, true, true}};
    for (int r = 0; r < 5; ++r)
    {
        std::unique_ptr<UI_Feel> row(list.getRow(r)->makeRowFeel());
        for (int n = 0; n < 9; ++n)
        {
            UI_Value *v = &list.getRow(r)->value(names[n]);
            const UI_Feel *gadget = nullptr;
            for (int c = 0; c < row->getNumChildren() && !gadget; ++c)
                if (row->getChild(c)->getValue() == v)
                    gadget = row->getChild(c);
            ASSERT_TRUE(gadget) << r << " " << names[n];
            EXPECT_EQ(gadget->isEnabled(), on[r][n]) << r << " " << names[n];
        }
    }

    TIVRO_SequenceUI *plain = list.getRow(3);
    plain->value("saveSequence").setValue(1.0);
    plain->value("saveSequence").changed();
    IMGUI_FileDialog *dialog = plain->getSaveDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->getTitle(), "Save plain");
    EXPECT_EQ(dialog->getMode(), IMGUI_FileDialog::SAVE_SEQUENCE);
    EXPECT_EQ(dialog->getViewer(), myViewer.get());
    EXPECT_EQ(dialog->frameStart().getInt(), 1);
    EXPECT_EQ(dialog->frameEnd().getInt(), 5);
    EXPECT_FALSE(list.getRow(4)->saveSequence());
    EXPECT_EQ(list.getRow(4)->getSaveDialog(), nullptr);
    IMGUI_ViewerPrefs::theBackgroundFile.clear();
    myViewer->loadBackground();
}
