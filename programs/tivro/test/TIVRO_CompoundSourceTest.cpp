// Sequences played one after the other: the layout of the children on
// one frame axis, the frames each child shows and the primary.

#include "PXL_Raster.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_CompoundSource.h"
#include "TIVRO_Playback.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Checks how a compound source lays its children end to end on one frame axis and turns a compound
// frame into a child's own frame. Child stands in for a real sequence: it reports a set start and
// length, reads no files and keeps in myAsked the last frame it was asked for, which shows where
// the compound sent a request. The tests add, move and remove such children, comparing the segment
// starts and the primary after each change.
class Child : public TIVRO_ImageSource
{
public:
    Child(const char *name, int first, int length, bool still = false, bool opens = true)
        : TIVRO_ImageSource(nullptr, theNextSourceId++), myName(name), myOpens(opens)
    {
        myInfo.setStart(float(first));
        myInfo.setLength(length);
        myInfo.setStill(still);
        setFrameRate(24);
    }
    // A child made with opens false fails here, though its sequence info still reports a full
    // length.
    bool open(int &, int, double) override { return myOpens; }
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double) override { return &myInfo; }
    // Says yes to every frame, so a false answer from the compound comes from its own range and
    // not from the child.
    bool frameExists(int f, bool) override
    {
        myAsked = f;
        return true;
    }
    bool readImage(PXL_Raster &r, int frame) override
    {
        myAsked = frame;
        r.init(1, 1);
        return true;
    }
    std::string getSourceName() const override { return myName; }
    std::string getFullSourceName() const override { return myName; }
    int myAsked = 0;

private:
    TIL_Sequence myInfo;
    std::string myName;
    bool myOpens;
};

class Compound : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        // The same rate that each Child sets for itself.
        theFrameRate = 24.0f;
        theCurrentTime = 0;
        myCompound.reset(new TIVRO_CompoundSource(nullptr, TIVRO_ImageSource::theNextSourceId++));
    }
    std::vector<int> starts() const
    {
        std::vector<int> s;
        // Runs one past the last child on purpose: that extra value is the frame after the end, so
        // 100 frames from 1 give {1, 101}.
        for (int i = 0; i <= myCompound->getNumChildren(); ++i)
            s.push_back(myCompound->getSegmentStart(i));
        return s;
    }
    std::unique_ptr<TIVRO_CompoundSource> myCompound;
};

} // namespace

TEST_F(Compound, AppendAndPrepend)
{
    Child primary("a.$F4.pic", 1, 100), files("b.$F4.pic", 1001, 50), front("c.$F.pic", 1, 20);
    myCompound->setPrimary(&primary);
    EXPECT_EQ(starts(), (std::vector<int>{1, 101}));
    EXPECT_EQ(myCompound->getChildOffset(0), 0);

    myCompound->appendSequence(&files);
    EXPECT_EQ(starts(), (std::vector<int>{1, 101, 151}));
    // The offset is what to add to a compound frame to get the file frame: 1001 - 101 = 900.
    EXPECT_EQ(myCompound->getChildOffset(1), 900);
    EXPECT_EQ(myCompound->getSourceName(), "a.$F4.pic + b.$F4.pic");
    // compound frame 101 shows file frame 1001
    PXL_Raster r;
    EXPECT_TRUE(myCompound->readImage(r, 101));
    EXPECT_EQ(files.myAsked, 1001);
    EXPECT_TRUE(myCompound->frameExists(150, true));
    // 150 + 900 = 1050, the last file of b; frame 151 is already past the end.
    EXPECT_EQ(files.myAsked, 1050);
    EXPECT_FALSE(myCompound->frameExists(151, true));

    // 20 frames in front take -19..0; the primary stays at 1..100
    myCompound->prependSequence(&front);
    // The front segment starts at 1 - 20 = -19, and its offset of 20 turns -19 back into file
    // frame 1.
    EXPECT_EQ(starts(), (std::vector<int>{-19, 1, 101, 151}));
    EXPECT_EQ(myCompound->getChildOffset(0), 20);
    EXPECT_EQ(myCompound->getChildOffset(1), 0);
    const TIL_Sequence *seq = myCompound->getSequenceInfo(0);
    EXPECT_EQ(seq->getStart(), -19.0f);
    // 20 + 100 + 50 frames.
    EXPECT_EQ(seq->getLength(), 170);
    EXPECT_TRUE(myCompound->readImage(r, -19));
    EXPECT_EQ(front.myAsked, 1);
}

TEST_F(Compound, StillsFailuresAndRemoving)
{
    Child a("a", 1, 10), still("s", 7, 1, true), b("b", 5, 10), bad("x", 1, 30, false, false);
    myCompound->setPrimary(&a);
    myCompound->appendSequence(&still);
    myCompound->appendSequence(&bad);
    myCompound->appendSequence(&b);
    // the still takes one frame; a child that does not open holds none
    // and the ones after it keep their places
    EXPECT_EQ(starts(), (std::vector<int>{1, 11, 12, 12, 22}));
    EXPECT_EQ(myCompound->childOfFrame(11), 1);
    // Children 2 and 3 both start at 12, but child 2 is empty, so the frame belongs to child 3.
    EXPECT_EQ(myCompound->childOfFrame(12), 3);
    PXL_Raster r;
    EXPECT_TRUE(myCompound->readImage(r, 11));
    // A still is asked for frame 1, whatever its own start, here 7.
    EXPECT_EQ(still.myAsked, 1);
    EXPECT_TRUE(myCompound->readImage(r, 12));
    // b starts at 5 and is placed at 12, so its offset is -7 and 12 - 7 = 5.
    EXPECT_EQ(b.myAsked, 5);

    // The first child has nowhere to go and the call reports false.
    EXPECT_FALSE(myCompound->moveUp(&a));
    EXPECT_TRUE(myCompound->moveUp(&still));
    // Moving the still ahead of the primary makes it the primary; moving a back up restores a.
    EXPECT_EQ(myCompound->getPrimary(), &still);
    EXPECT_EQ(myCompound->getChild(0), &still);
    EXPECT_TRUE(myCompound->moveUp(&a) && myCompound->getPrimary() == &a);

    // removing another child closes the gap; removing the primary makes
    // the one before it the primary
    myCompound->removeChild(&bad);
    EXPECT_EQ(starts(), (std::vector<int>{1, 11, 12, 22}));
    myCompound->removeChild(&still);
    EXPECT_EQ(myCompound->getPrimary(), &a);
    myCompound->removeChild(&a);
    EXPECT_EQ(myCompound->getPrimary(), &b);
    // b's frames 5..14 now lead
    EXPECT_EQ(starts(), (std::vector<int>{5, 15}));
    myCompound->removeChild(&b);
    EXPECT_EQ(myCompound->getPrimary(), nullptr);
    EXPECT_EQ(myCompound->getTotalFrames(), 0);
}
