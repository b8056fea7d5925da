// The load-file dialog without its window: what a chosen name fills in,
// the names single images and sequences load, and the placing of the new
// source.

#include "FS_FileHistoryManager.h"
#include "ProgramRun.h"
#include "SI_FileHistoryMenu.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_LoadFile.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_ViewerManager.h"
#include "TivroTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// Works the load-file dialog through its named values, or calls loadFile directly, and checks
// which sources the viewer then holds. Choosing a name fills in the range and size fields, and
// pressing Load turns those fields into a source that replaces the viewer's sources or joins them.
// Images are written to a scratch directory, and HOME points to another one so that the recent
// files stay apart from the user's. HOME must change before the file history is reloaded, and the
// dialog is built after the viewer it is given.
class LoadFile : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        // The recent files go to a home of the test's own.
        const char *home = std::getenv("HOME");
        // Copied into a string, because the pointer from getenv may no longer hold once setenv
        // changes the variable.
        myOldHome = home ? home : "";
        ::setenv("HOME", myHome.path().c_str(), 1);
        // The history manager is shared by the whole process, so it must read again to drop what
        // it holds from another home.
        FS_FileHistoryManager::get().reload();
        myDialog.reset(new TIVRO_LoadFile(&myViewer));
    }
    void TearDown() override
    {
        myDialog.reset();
        ::setenv("HOME", myOldHome.c_str(), 1);
    }
    void makeFrames(int first, int last, int w = 8, int h = 6)
    {
        for (int f = first; f <= last; ++f)
        {
            char buf[32];
            std::snprintf(buf, sizeof(buf), "img.%04d.png", f);
            // A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_TRUE(tivrotest::writePng(myDir.file(buf), w, h, {1, 2, 3, 255}, {4, 5, 6, 255}));
        }
    }
    void choose(const std::string &name)
    {
        UI_Value &path = myDialog->value("fchooser.val");
        path.setValue(name.c_str());
        // Setting the value alone does not act as a choice; announcing the change is what makes
        // the dialog look at the name.
        path.changed();
    }
    int val(const char *name) { return myDialog->value(name).getInt(); }
    std::string myOldHome;
    progtest::ScratchDir myHome;
    progtest::ScratchDir myDir;
    TIVRO_ViewerManager myViewer;
    // Declared after the viewer, whose address it is given, so it is destroyed first.
    std::unique_ptr<TIVRO_LoadFile> myDialog;
};

} // namespace

TEST(TIVRO_LoadFile, SingleImageNames)
{
    // For frame 12, $F4 pads to 0012, while $F and $F0 give plain 12. A name without a frame
    // variable stays as it is, and so does a $ that does not begin one, as in a$b.
    const struct
    {
        const char *path;
        const char *name;
    } cases[] = {{"shot.$F4.pic", "shot.0012.pic"}, {"shot.$F.pic", "shot.12.pic"},
                 {"shot.$F0.pic", "shot.12.pic"},   {"plain.pic", "plain.pic"},
                 {"a$b.$F2.pic", "a$b.12.pic"}};
    for (const auto &c : cases)
        EXPECT_EQ(TIVRO_LoadFile::singleImageName(c.path, 12), c.name) << c.path;
    EXPECT_EQ(TIVRO_LoadFile::firstFrameName("img.$F4.pic"), "img.0001.pic");
    // The braced form counts as well, and both variables in the name are replaced.
    EXPECT_EQ(TIVRO_LoadFile::firstFrameName("img.${F}.$F.pic"), "img.1.1.pic");
    EXPECT_FLOAT_EQ(TIVRO_LoadFile::resolutionScale(3), 0.666666f);
    EXPECT_FLOAT_EQ(TIVRO_LoadFile::resolutionScale(5), 0.3333333f);
}

TEST_F(LoadFile, ChosenNameFillsRangeAndSize)
{
    makeFrames(1, 3);
    choose(myDir.file("img.0002.png"));
    EXPECT_EQ(val("rangemenu.val"), 0);
    // The number in the name gives the range: img.0002.png is frame 2 to 2, with the menu at 0 for
    // a single image.
    EXPECT_EQ(val("start.val"), 2);
    EXPECT_EQ(val("end.val"), 2);
    EXPECT_EQ(val("xres.val"), 8);
    EXPECT_EQ(val("yres.val"), 6);
    EXPECT_FALSE(myDialog->cannotLoad());

    choose(myDir.file("img.$F4.png"));
    // A pattern moves the menu to 1, for a sequence, and the range comes from the files found, 1
    // to 3.
    EXPECT_EQ(val("rangemenu.val"), 1);
    EXPECT_EQ(val("start.val"), 1);
    EXPECT_EQ(val("end.val"), 3);

    // Half size: 4 by 3.
    UI_Value &res = myDialog->value("resmenu.val");
    res.setValue(4.0);
    res.changed();
    EXPECT_EQ(myDialog->value("xres.val").getFloat(), 4.0);
    EXPECT_EQ(myDialog->value("yres.val").getFloat(), 3.0);

    // Locked: the typed range stays.
    myDialog->value("rangelock.val").setValue(1.0);
    // Without the lock the choice below would put 1 here again, as it did above, so 2 shows that
    // the typed start survived.
    myDialog->value("start.val").setValue(2.0);
    choose(myDir.file("img.$F4.png"));
    EXPECT_EQ(val("start.val"), 2);

    progtest::ScratchDir still;
    ASSERT_TRUE(tivrotest::writePng(still.file("one.0005.png"), 2, 2, {1, 2, 3, 255}, {1, 2, 3, 255}));
    // Unlocked again, or the next choice would leave the old range in place.
    myDialog->value("rangelock.val").setValue(0.0);
    choose(still.file("one.$F4.png"));
    // A pattern that matches one file counts as a still: the menu goes back to 0 and the range is
    // 1 to 1, not the 5 in the file's name.
    EXPECT_EQ(val("rangemenu.val"), 0);
    EXPECT_EQ(val("start.val"), 1);
    EXPECT_EQ(val("end.val"), 1);

    choose(myDir.file("nothing.png"));
    EXPECT_TRUE(myDialog->cannotLoad());
}

TEST_F(LoadFile, OpenReplacesMergeAdds)
{
    makeFrames(3, 6);
    // A 0 as second argument replaces what the viewer holds, and the 1 further down adds to it.
    ASSERT_TRUE(myDialog->loadFile(myDir.file("img.0004.png").c_str(), 0, nullptr, true, false, 0, 0));
    ASSERT_EQ(myViewer.getNumSources(), 1);
    auto *single = dynamic_cast<TIVRO_SourceFile *>(myViewer.getSource(0));
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->isPattern());
    EXPECT_EQ(single->getNumFiles(), 1);
    EXPECT_EQ(single->getFileName(0), myDir.file("img.0004.png"));

    ASSERT_TRUE(myDialog->loadFile(myDir.file("img.$F4.png").c_str(), 0, nullptr, true, false, 0, 0));
    // Still one source: the sequence took the place of the single image, so the pointer to that
    // image must not be used from here on.
    ASSERT_EQ(myViewer.getNumSources(), 1);
    auto *seq = dynamic_cast<TIVRO_SourceFile *>(myViewer.getSource(0));
    ASSERT_NE(seq, nullptr);
    EXPECT_TRUE(seq->isPattern());
    // The name shown drops the directory and the padding digit: img.$F4.png becomes img.$F.png.
    EXPECT_EQ(seq->getSourceName(), "img.$F.png");
    EXPECT_EQ(theRangeStart, 3.0f);
    EXPECT_EQ(theRangeEnd, 6.0f);
    // The bar went into the loaded range.
    EXPECT_EQ(int(myViewer.getPlaybar()->getCurrentFrame() + 0.5), 3);

    // Adds the same pattern limited to frames 4 to 5, so the new source starts at 4 and is 5 - 4 +
    // 1 = 2 frames long.
    ASSERT_TRUE(myDialog->loadFile(myDir.file("img.$F4.png").c_str(), 1, nullptr, false, true, 4, 5));
    ASSERT_EQ(myViewer.getNumSources(), 2);
    EXPECT_FALSE(dynamic_cast<TIVRO_SourceFile *>(myViewer.getSource(1))->isCachingNeeded());
    int token = 0;
    // The source is opened before its sequence is asked for.
    ASSERT_TRUE(myViewer.getSource(1)->open(token, 0, 0.0));
    const TIL_Sequence *merged = myViewer.getSource(1)->getSequence(0);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->getStart(), 4.0f);
    EXPECT_EQ(merged->getLength(), 2);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(myDialog->loadFile(myDir.file("gone.png").c_str(), 0, nullptr, true, false, 0, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot load file " + myDir.file("gone.png")),
              std::string::npos);
    // The failed call asked to replace, yet both sources remain: nothing is taken out unless the
    // new file loads.
    EXPECT_EQ(myViewer.getNumSources(), 2);
}

// What was loaded is offered again, the latest first, and loads again.
TEST_F(LoadFile, RecentFiles)
{
    makeFrames(1, 2);
    ASSERT_TRUE(myDialog->loadFile(myDir.file("img.0001.png").c_str(), 0, nullptr, true, false, 0, 0));
    ASSERT_TRUE(myDialog->loadFile(myDir.file("img.$F4.png").c_str(), 0, nullptr, true, false, 0, 0));
    // Loading the first file again moves its entry to the front rather than adding a second one,
    // so the history holds two lines, not three.
    ASSERT_TRUE(myDialog->loadFile(myDir.file("img.0001.png").c_str(), 0, nullptr, true, false, 0, 0));
    EXPECT_EQ(progtest::readFile(myHome.file("corvane9.0/file.history")),
              "1\t" + myDir.file("img.0001.png") + "\n1\t" + myDir.file("img.$F4.png") + "\n");
    SI_FileHistoryMenu *recent = myViewer.getRecentFilesMenu();
    ASSERT_EQ(recent->entries(), 2);
    EXPECT_EQ((*recent)(1), myDir.file("img.$F4.png"));
    // Entries count from 0 with the latest first, so 1 is the older one, the pattern.
    recent->setValue(1.0);
    myViewer.openRecentFile();
    ASSERT_EQ(myViewer.getNumSources(), 1);
    EXPECT_TRUE(dynamic_cast<TIVRO_SourceFile *>(myViewer.getSource(0))->isPattern());
}

// The dialog used as the user uses it: a name chosen, fields set, Load.
TEST_F(LoadFile, DialogLoadsWhatItsFieldsSay)
{
    // shot.$F4 with "Single Image" at start 12 loads shot.0012.
    for (int f = 11; f <= 13; ++f)
        ASSERT_TRUE(tivrotest::writePng(myDir.file("shot.00" + std::to_string(f) + ".png"), 4, 4,
                                        {1, 2, 3, 255}, {1, 2, 3, 255}));
    myDialog->openDialog(0, nullptr);
    choose(myDir.file("shot.$F4.png"));
    EXPECT_EQ(val("rangemenu.val"), 1);
    EXPECT_EQ(val("start.val"), 11);
    EXPECT_EQ(val("end.val"), 13);
    // The order matters: "load" acts on the fields as they stand, so the menu and the start must
    // be set and announced before it.
    for (const auto &v : {std::make_pair("rangemenu.val", 0.0), std::make_pair("start.val", 12.0),
                          std::make_pair("load", 1.0)})
    {
        UI_Value &value = myDialog->value(v.first);
        value.setValue(v.second);
        value.changed();
    }
    ASSERT_EQ(myViewer.getNumSources(), 1);
    auto *single = dynamic_cast<TIVRO_SourceFile *>(myViewer.getSource(0));
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->isPattern());
    ASSERT_EQ(single->getNumFiles(), 1);
    // The pattern is resolved with the start field, 12, and not with 11, the first frame found.
    EXPECT_EQ(single->getFileName(0), myDir.file("shot.0012.png"));
    EXPECT_FALSE(myDialog->isOpen());

    // A pattern over 1..240 fills in the whole range.
    progtest::ScratchDir many;
    ASSERT_TRUE(tivrotest::writePng(many.file("img.0001.png"), 2, 2, {1, 2, 3, 255}, {1, 2, 3, 255}));
    // Frame 1 was written above and the others are copies of it, which saves encoding 240 images.
    for (int f = 2; f <= 240; ++f)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "img.%04d.png", f);
        std::filesystem::copy_file(many.file("img.0001.png"), many.file(name));
    }
    choose(many.file("img.$F4.png"));
    EXPECT_EQ(val("rangemenu.val"), 1);
    EXPECT_EQ(val("start.val"), 1);
    EXPECT_EQ(val("end.val"), 240);

    // Half size of 2048 by 1556 is 1024 by 778.
    ASSERT_TRUE(tivrotest::writePng(myDir.file("film.png"), 2048, 1556, {1, 2, 3, 255}, {1, 2, 3, 255}));
    UI_Value &res = myDialog->value("resmenu.val");
    res.setValue(4.0);
    res.changed();
    // The half-size entry was set before this choice, so the scale must be applied to the size of
    // a newly chosen image too.
    choose(myDir.file("film.png"));
    EXPECT_EQ(val("xres.val"), 1024);
    EXPECT_EQ(val("yres.val"), 778);
}

// A pattern the file list refuses (its directory is not there) leaves
// nothing to load: Load asks again rather than loading an empty source.
TEST_F(LoadFile, RefusedPatternPrompts)
{
    makeFrames(1, 2);
    myDialog->openDialog(1, nullptr);
    choose(myDir.file("img.$F4.png"));
    // A good name goes first, so that the bad one has to turn a loadable state into one that is
    // not.
    ASSERT_FALSE(myDialog->cannotLoad());
    const std::string bad = myDir.file("nodir/img.$F4.png");
    choose(bad);
    EXPECT_TRUE(myDialog->cannotLoad());
    testing::internal::CaptureStderr();
    UI_Value &load = myDialog->value("load");
    load.setValue(1.0);
    load.changed();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot load file " + bad), std::string::npos) << err;
    EXPECT_NE(err.find("The file may not exist at the specified location"), std::string::npos) << err;
    // The good pattern chosen earlier must not be loaded in place of the refused one.
    EXPECT_EQ(myViewer.getNumSources(), 0);
    // Without a screen the prompt answers Retry: the dialog stays open.
    EXPECT_TRUE(myDialog->isOpen());
}
