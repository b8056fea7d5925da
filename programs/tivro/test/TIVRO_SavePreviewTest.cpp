// Save preview: the files of a range with a step, the overwrite and error
// answers and the summary of a run.

#include "TIL_FileIterator.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SavePreview.h"
#include "TIVRO_ViewerManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include <unistd.h>

namespace
{

// Writes a small text file in place of the image (names in myFail fail)
// and records the frame the bar showed.
class TestPreview : public TIVRO_SavePreview
{
public:
    explicit TestPreview(TIVRO_ViewerManager *v) : TIVRO_SavePreview(v) {}
    std::set<std::string> myFail;
    std::vector<int> myFrames;

protected:
    // Stands in for the real writer and notes the frame before the failure check, so myFrames
    // lists attempts, failed ones too.
    bool writeImage(const char *name) override
    {
        // Frame 1 is at time 0. The extra half rounds to the nearest frame, so a small float error
        // does no harm: frame 4 at 30 fps is 0.1 s, and 3 + 1.5 floors to 4.
        myFrames.push_back(int(std::floor(theCurrentTime * theFrameRate + 1.5)));
        if (myFail.count(name))
            return false;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the return.
        std::ofstream(name) << "image";
        return true;
    }
};

class SavePreview : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        // Between two frames, so a time put back rounded to a whole frame would be noticed.
        theCurrentTime = 0.49f;
        // mkdtemp fills in the X's in place, so this must be a writable array.
        char dir[] = "/tmp/tivropreviewXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        myDir = dir;
        myViewer.reset(new TIVRO_ViewerManager);
        myPreview.reset(new TestPreview(myViewer.get()));
        // Must give the same paths as name(), which the tests use to find the files.
        myPreview->fileName().setValue((myDir + "/p$F.pic").c_str());
        myAnswer = -1;
        // Answers in place of a user: myAnswer is the index of the button, and -1 takes the
        // default offered. Each question adds its number of buttons to myAsked, so the size of
        // that list is the number of questions.
        TIL_FileIterator::setPromptFunction(
            [this](const std::string &, const std::vector<std::string> &b, int def) {
                myAsked.push_back(b.size());
                return myAnswer >= 0 ? myAnswer : def;
            });
    }
    void TearDown() override
    {
        // The function set in SetUp captures this fixture, so it has to go before the fixture
        // does.
        TIL_FileIterator::setPromptFunction(nullptr);
        // The preview was built on a plain pointer to the viewer and so goes first.
        myPreview.reset();
        myViewer.reset();
        std::string cmd = "rm -rf '" + myDir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    void range(int start, int end, int step)
    {
        myPreview->useRange().setValue(1.0);
        myPreview->frameStart().setValue(double(start));
        myPreview->frameEnd().setValue(double(end));
        myPreview->frameStep().setValue(double(step));
    }
    std::string name(int f) const { return myDir + "/p" + std::to_string(f) + ".pic"; }
    bool exists(int f) const { return access(name(f).c_str(), F_OK) == 0; }

    std::string myDir;
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
    std::unique_ptr<TestPreview> myPreview;
    int myAnswer;
    std::vector<size_t> myAsked;
};

} // namespace

TEST(FileIterator, NamesOfARange)
{
    // $F4 pads to four digits, $F and ${F} do not pad, and $FPS is left as it stands although it
    // begins with $F.
    TIL_FileIterator it("a.$F4.${F}.$F.$FPS.pic");
    // The last frame belongs to the range when the step lands on it: 1, 4, 7, 10.
    it.init(1, 10, 3);
    std::vector<std::string> names;
    while (const char *n = it.iterate())
        names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"a.0001.1.1.$FPS.pic", "a.0004.4.4.$FPS.pic",
                                               "a.0007.7.7.$FPS.pic", "a.0010.10.10.$FPS.pic"}));
    TIL_FileIterator still("still.pic");
    // A name without a variable still comes out once for a range of one frame, then null ends the
    // loop.
    still.init(5, 5, 1);
    EXPECT_STREQ(still.iterate(), "still.pic");
    EXPECT_EQ(still.iterate(), nullptr);
}

TEST_F(SavePreview, RangeWithAStep)
{
    myPreview->open();
    EXPECT_TRUE(myPreview->isOpen());
    range(1, 10, 3);
    myPreview->save();
    // The frames are worked out from the current time, so this also shows that the bar was moved
    // to each frame before its write.
    EXPECT_EQ(myPreview->myFrames, (std::vector<int>{1, 4, 7, 10}));
    for (int f : {1, 4, 7, 10})
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_FALSE(exists(2));
    EXPECT_EQ(myPreview->getSummary(), "4 file(s) written successfully.");
    // the bar is back at its time, the dialog closed
    EXPECT_FLOAT_EQ(theCurrentTime, 0.49f);
    EXPECT_FALSE(myPreview->isOpen());
    // No file was there before and no write failed, so there was nothing to ask.
    EXPECT_TRUE(myAsked.empty());
}

TEST_F(SavePreview, SkipAndCancelExistingFiles)
{
    range(1, 10, 3);
    // Only frame 4 exists beforehand, so one question is expected, and its old text shows whether
    // the file was touched.
    std::ofstream(name(4)) << "old";
    myPreview->open();
    myAnswer = 2; // Skip
    myPreview->save();
    EXPECT_EQ(myPreview->getSummary(),
              "3 file(s) written, 1 unsuccessful file(s):\nDidn't overwrite: " + name(4) + "\n");
    // A run with a failure leaves the dialog open, unlike a fully successful one.
    EXPECT_TRUE(myPreview->isOpen());
    std::ifstream kept(name(4));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");

    // Cancelling at the first file, nothing written: one failure and no
    // summary.
    myPreview->myFrames.clear();
    // All four files exist by now, so the question already comes at frame 1.
    myAnswer = 4; // Cancel
    myPreview->save();
    EXPECT_EQ(myPreview->getSummary(), "");
    EXPECT_TRUE(myPreview->myFrames.empty());

    // Overwrite all: asked once, every file written.
    myAsked.clear();
    myAnswer = 1;
    myPreview->save();
    // The answer holds for the rest of the run, though all four files were there.
    EXPECT_EQ(myAsked.size(), 1u);
    EXPECT_EQ(myPreview->getSummary(), "4 file(s) written successfully.");
}

TEST_F(SavePreview, FailedWrites)
{
    range(1, 10, 3);
    myPreview->myFail = {name(7)};
    // The run goes on past frame 7, so frame 10 is still written and the count is 3.
    myAnswer = 0; // Continue
    myPreview->save();
    EXPECT_EQ(myPreview->getSummary(),
              "3 file(s) written, 1 unsuccessful file(s):\nCouldn't write to: " + name(7) + "\n");
    // without an answer the run stops at the failure
    myAnswer = -1;
    myPreview->myFrames.clear();
    myPreview->myFail = {name(4)};
    // Clears the files of the first run, so that the failed write is the only thing to ask about.
    // Frame 7 was never written; removing it simply fails.
    for (int f : {1, 4, 7, 10})
        std::remove(name(f).c_str());
    myPreview->save();
    // Frame 4 was tried and failed; 7 and 10 were not reached.
    EXPECT_EQ(myPreview->myFrames, (std::vector<int>{1, 4}));
}

TEST_F(SavePreview, SingleFrame)
{
    // 0.49 s at 30 fps: frame 16 (floor(14.7 + 1.5)); the time stays.
    myPreview->useRange().setValue(0.0);
    myPreview->save();
    EXPECT_TRUE(exists(16));
    EXPECT_EQ(myPreview->getSummary(), "1 file(s) written successfully.");
    EXPECT_FLOAT_EQ(theCurrentTime, 0.49f);

    // A single save that fails is counted and named, not told as success.
    std::remove(name(16).c_str());
    // The file was removed just before, so the failure comes from the write and not from an
    // overwrite question.
    myPreview->myFail = {name(16)};
    myPreview->save();
    EXPECT_EQ(myPreview->getSummary(),
              "0 file(s) written, 1 unsuccessful file(s):\nCouldn't write to: " + name(16) + "\n");
}
