// The dialog that writes a source's frames to files, headless: the range
// it takes from the source, the names written, the prompts' answers and
// the counts handed back.

#include "IMGUI_FileDialog.h"
#include "IMG_File.h"
#include "PXL_Raster.h"
#include "ProgramRun.h"
#include "TIL_FileIterator.h"
#include "TIL_ImageSource.h"
#include "TIL_Sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Frames first..last, each 4 by 2 pixels of red 10 x frame.
class FrameSource : public TIL_ImageSource
{
public:
    FrameSource(int first, int last)
    {
        myInfo.setStart(float(first));
        myInfo.setLength(last - first + 1);
    }
    bool open(int &, int, double) override { return true; }
    void close(int) override {}
    const TIL_Sequence *getSequence(double) override { return &myInfo; }
    bool frameExists(int, bool) override { return true; }
    bool getImage(PXL_Raster &raster, int frame) override
    {
        raster.init(4, 2);
        raster.clear(uint8(10 * frame), 0, 0, 255);
        return true;
    }
    std::string getSourceName() const override { return "shot"; }
    std::string getFullSourceName() const override { return "/shots/shot"; }

private:
    TIL_Sequence myInfo;
};

// The red of a written file's first pixel (-1 when it does not read).
int
redOf(const std::string &file)
{
    std::unique_ptr<IMG_File> in(IMG_File::open(file.c_str()));
    std::vector<unsigned char> row(64, 0);
    if (!in || !in->read(0, row.data()))
        return -1;
    return row[0];
}

class FileDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        myDialog.setCompleted([this](int written, int failed, const std::string &names) {
            myWritten = written;
            myFailed = failed;
            myNames = names;
        });
    }
    void TearDown() override { TIL_FileIterator::setPromptFunction(nullptr); }
    bool save(const std::string &pattern)
    {
        myDialog.fileName().setValue(pattern.c_str());
        return myDialog.save();
    }
    progtest::ScratchDir myDir;
    IMGUI_FileDialog myDialog{nullptr};
    int myWritten = -1, myFailed = -1;
    std::string myNames;
};

} // namespace

TEST_F(FileDialog, WritesTheSequenceWithAStep)
{
    auto source = std::make_shared<FrameSource>(3, 7);
    myDialog.open(source, "Save ", IMGUI_FileDialog::SAVE_SEQUENCE);
    EXPECT_EQ(myDialog.getTitle(), "Save shot");
    EXPECT_TRUE(myDialog.isOpen());
    EXPECT_EQ(myDialog.frameStart().getInt(), 3);
    EXPECT_EQ(myDialog.frameEnd().getInt(), 7);
    myDialog.frameStep().setValue(2.0);
    EXPECT_TRUE(save(myDir.file("out.$F4.png")));
    EXPECT_EQ(myWritten, 3);
    EXPECT_EQ(myFailed, 0);
    for (int f : {3, 5, 7})
        EXPECT_EQ(redOf(myDir.file("out.000" + std::to_string(f) + ".png")), 10 * f) << f;
    EXPECT_EQ(redOf(myDir.file("out.0004.png")), -1);
    EXPECT_FALSE(myDialog.isOpen());

    // One frame: the first of the source.
    myDialog.open(source, "Save ", IMGUI_FileDialog::SAVE_FRAME);
    EXPECT_TRUE(save(myDir.file("one.$F.png")));
    EXPECT_EQ(myWritten, 1);
    EXPECT_EQ(redOf(myDir.file("one.3.png")), 30);
}

TEST_F(FileDialog, PromptsAndFailuresAreCounted)
{
    auto source = std::make_shared<FrameSource>(1, 3);
    myDialog.open(source, "Save ", IMGUI_FileDialog::SAVE_SEQUENCE);
    ASSERT_TRUE(save(myDir.file("f.$F.png")));

    // Skip the first existing file, overwrite the rest.
    std::vector<std::string> asked;
    TIL_FileIterator::setPromptFunction([&](const std::string &text, const std::vector<std::string> &,
                                            int) {
        asked.push_back(text);
        return asked.size() == 1 ? 2 : 0;
    });
    EXPECT_FALSE(save(myDir.file("f.$F.png")));
    EXPECT_EQ(myWritten, 2);
    EXPECT_EQ(myFailed, 1);
    EXPECT_EQ(myNames, "Didn't overwrite: " + myDir.file("f.1.png") + "\n");
    EXPECT_EQ(asked.size(), 3u);

    // A folder that is not there: the first failure ends the run without
    // a screen to ask on.
    TIL_FileIterator::setPromptFunction(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save(myDir.file("none/f.$F.png")));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(myWritten, 0);
    EXPECT_EQ(myFailed, 1);
    EXPECT_EQ(myNames, "Couldn't write to: " + myDir.file("none/f.1.png") + "\n");

    // A source no longer held by anyone writes nothing.
    myWritten = -1;
    source.reset();
    EXPECT_FALSE(save(myDir.file("g.$F.png")));
    EXPECT_EQ(myWritten, -1);
}
