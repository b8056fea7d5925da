// The viewer's keys: the map, Escape in full screen, removing a frame,
// resizing around the viewer, the save, background, comment, new-window
// and help keys.

#include "IMGUI_FileDialog.h"
#include "IMGUI_View2D.h"
#include "ProgramRun.h"
#include "SI_FileChooser.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Hotkeys.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceSocket.h"
#include "TIVRO_ViewerManager.h"
#include "UI_Value.h"
#include "UT_HelpManager.h"
#include "tivro_DeepReader.h"
#include "tivro_RenderedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace
{

// Drives the viewer through its keys and checks what changes in the viewer, its dialogs and its
// sources. handleKey takes a key name and goes through the key map, while handleKeypress takes the
// symbol a key is bound to, so most tests skip the map. A true result means the key was dealt
// with, not that there was anything to do. Settings, rate and time are shared by the whole process
// and are reset before each viewer is built. Tests that need images put a source in first, then
// set the time to pick a frame.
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
            // EXPECT is used because this helper returns a value, and the ASSERT macros only work
            // in functions returning void.
            EXPECT_TRUE(r.applyHeader("O 1 2 2 0 0 1 1", 16));
            r.createDeepRaster(true);
            r.setDeepRaster(r.stealDeepRaster());
            src->addReader(&r);
            // The reader is a local of this loop turn, so it is taken off the source again before
            // it goes out of scope.
            src->removeReader(&r);
            // The cast is not checked at run time: it holds only while the reader's raster really
            // is a tivro_RenderedImage.
            src->setImageFrame(f, static_cast<tivro_RenderedImage *>(r.getDeepRaster()));
        }
        myViewer->IMGUI_ViewerManager::addSource(src);
        // Index 0 is the new source only if the viewer held none before, so RemoveFrame takes its
        // first source out before asking for another.
        myViewer->setCurrentSourceIndex(0);
        return src;
    }
    int frame() const { return int(std::floor(myViewer->getPlaybar()->getCurrentFrame() + 0.5)); }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
};

} // namespace

TEST_F(Hotkeys, InstalledMapIsTheBuiltInOne)
{
    // The shipped map is read from the source tree. If it cannot be opened the text stays empty,
    // and the at() below throws for the missing "Delete", which fails the test.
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
    // Outside full screen Escape is not taken, so the same key can be seen to work only once full
    // screen is on.
    EXPECT_FALSE(TIVRO_Hotkeys::handleKey(myViewer.get(), "Escape"));
    ASSERT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.fullscreen"));
    EXPECT_TRUE(TIVRO_Hotkeys::isFullScreen(myViewer.get()));
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "h.pane.imgui.timeline"));
    // The frame is noted so that leaving full screen can be shown not to move the playback as
    // well.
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
    // The only frame of a range cannot go: 1 to 1 stays 1 to 1.
    TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.removeframe");
    float first, last;
    myViewer->getPlaybar()->getPlayRange(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);

    myViewer->removeSource(0);
    auto three = source(3);
    // The argument is the frame to land on, here the last one, so that the removal has to move the
    // current frame as well.
    myViewer->updateFrameRange(3);
    ASSERT_EQ(frame(), 3);
    // Goes by key name, so this also relies on the map binding "Delete" to tivro.removeframe.
    // Range 1 to 3 becomes 1 to 2, and the current frame drops from 3 to 2.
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
    // Only the viewer's part is scaled; the border around it keeps its size. The border is 500 -
    // 400 = 100 by 420 - 300 = 120, so doubling gives 800 + 100 = 900 by 600 + 120 = 720. Halving
    // gives 200 + 100 = 300 by 150 + 120 = 270.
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
    // Puts the test's own value under the name the key works on, so the change and its notice can
    // be watched from here.
    myViewer->setValueSymbol("bgfile.val", &bg);
    int told = 0;
    bg.addInterest(&told, [&told](UI_Value *) { ++told; });
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.unloadbg"));
    EXPECT_EQ(bg.getString(), "");
    // Listeners must hear of the emptied file exactly once.
    EXPECT_EQ(told, 1);
}

// The save keys open the save dialog on the view's source (the frame at
// the current time, or the sequence) and leave the saving port as it was.
TEST_F(Hotkeys, SaveFrameAndSequence)
{
    // With no source the key still counts as handled, but no dialog may open.
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.saveframe"));
    EXPECT_FALSE(myViewer->getFileDialog()->isOpen());

    auto src = source(3);
    // At 30 frames a second this time is frame 2, as frame 1 is at time 0.
    theCurrentTime = 1.0f / 30.0f;
    // A marker value: the port must read the same after each save key.
    myViewer->setSavingPort(5);
    ASSERT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.saveframe"));
    EXPECT_EQ(myViewer->getSavingPort(), 5);
    IMGUI_FileDialog *dialog = myViewer->getFileDialog();
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->getMode(), IMGUI_FileDialog::SAVE_FRAME);
    EXPECT_EQ(dialog->getTitle(), "Save Frame " + src->getSourceName());
    EXPECT_EQ(dialog->frameStart().getInt(), 2);
    EXPECT_EQ(dialog->frameEnd().getInt(), 2);
    progtest::ScratchDir dir;
    // $F becomes the frame number without padding, so saving frame 2 alone writes f.2.png and
    // neither neighbour.
    dialog->fileName().setValue(dir.file("f.$F.png").c_str());
    ASSERT_TRUE(dialog->save());
    EXPECT_EQ(::access(dir.file("f.2.png").c_str(), F_OK), 0);
    EXPECT_NE(::access(dir.file("f.1.png").c_str(), F_OK), 0);
    EXPECT_NE(::access(dir.file("f.3.png").c_str(), F_OK), 0);

    // The same dialog object is used again, so its mode, title and range must all be replaced: 2
    // to 2 becomes 1 to 3.
    ASSERT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.saveseq"));
    EXPECT_EQ(myViewer->getSavingPort(), 5);
    EXPECT_EQ(dialog->getMode(), IMGUI_FileDialog::SAVE_SEQUENCE);
    EXPECT_EQ(dialog->getTitle(), "Save Sequence " + src->getSourceName());
    EXPECT_EQ(dialog->frameStart().getInt(), 1);
    EXPECT_EQ(dialog->frameEnd().getInt(), 3);
    dialog->fileName().setValue(dir.file("s.$F.png").c_str());
    ASSERT_TRUE(dialog->save());
    for (int f = 1; f <= 3; ++f)
        EXPECT_EQ(::access(dir.file("s." + std::to_string(f) + ".png").c_str(), F_OK), 0) << f;
}

// "tivro.loadbg" shows the chooser, whose pick is the background file;
// "tivro.addcomment" edits the comment of the image at the current time.
TEST_F(Hotkeys, BackgroundChooserAndComment)
{
    UI_Value *load = myViewer->getValueSymbol("bgload.val");
    // The background file value ("bgfile.val" once the window is built).
    UI_Value *bg = myViewer->getBackgroundChooser()->getValue();
    ASSERT_TRUE(load && bg);
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.loadbg"));
    // 1 while the chooser is asked for; a pick sets it back to 0. The picked path is taken even
    // though no such file exists.
    EXPECT_EQ(load->getInt(), 1);
    myViewer->getBackgroundChooser()->setPath("/no/such/bg.png");
    EXPECT_EQ(bg->getString(), "/no/such/bg.png");
    EXPECT_EQ(load->getInt(), 0);

    UI_Value *add = myViewer->getValueSymbol("addcomment.val");
    UI_Value *apply = myViewer->getValueSymbol("applycomment.val");
    ASSERT_TRUE(add && apply);
    // No source: nothing to comment on.
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.addcomment"));
    EXPECT_EQ(add->getInt(), 0);

    auto src = source(3);
    // Only frame 2 has a comment, and the time below points at it, so the text shown proves which
    // image was picked.
    src->setComment(std::string("second render"), 2);
    theCurrentTime = 1.0f / 30.0f;
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.addcomment"));
    EXPECT_EQ(add->getInt(), 1);
    EXPECT_EQ(myViewer->getCommentText().getString(), "second render");
    myViewer->getCommentText().setValue("checked");
    apply->setValue(1.0);
    // Setting the value and then announcing it stands in for pressing Apply, which stores the text
    // on frame 2 alone and puts the editor away.
    apply->changed();
    EXPECT_EQ(add->getInt(), 0);
    EXPECT_EQ(src->getComment(2), "checked");
    EXPECT_EQ(src->getComment(1), "");
    EXPECT_EQ(src->getComment(3), "");
}

// A window made by the time-line or graph key gets its editor and the
// profile of the window it came from, fitted.
TEST_F(Hotkeys, NewViewerTakesEditorAndProfile)
{
    myViewer->getProfileDialog().setProfile(3);
    for (int editor : {1, 2})
    {
        TIVRO_ViewerManager added;
        // A zoom other than 1 is set first, so that the 1.0 checked below can only come from the
        // fitting.
        added.setZoomFactor(4.0f);
        TIVRO_Hotkeys::setUpNewViewer(myViewer.get(), &added, editor);
        EXPECT_EQ(added.getEditor(), editor);
        EXPECT_EQ(added.getProfileDialog().getProfile(), 3);
        EXPECT_EQ(added.getView2D()->getZoomFactor(), 1.0f);
    }
}

// The help key shows the help text shipped beside the interface files,
// which starts with the command line help; an unreadable file is said.
TEST_F(Hotkeys, HelpBrowserShowsTheShippedText)
{
    UT_HelpManager *help = UT_HelpManager::ourHelpManager;
    std::string title, text;
    // The callback holds references to locals of this test, so it must be taken off the shared
    // help manager before the test returns.
    help->setBrowser([&](const std::string &t, const std::string &body) {
        title = t;
        text = body;
    });
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.helpbrowse"));
    std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/programs/tivro/data/" + TIVRO_Hotkeys::theHelpFile);
    std::stringstream shipped;
    shipped << in.rdbuf();
    EXPECT_EQ(text, shipped.str());
    EXPECT_EQ(title, "Tivro Help");
    testing::internal::CaptureStderr();
    TIVRO_CommandLine::printUsage("tivro");
    const std::string usage = testing::internal::GetCapturedStderr();
    // Compares just the start of the help text, as long as the usage message, so that the two
    // cannot drift apart.
    EXPECT_EQ(text.substr(0, usage.size()), usage);

    const std::string found = help->getHelpFile();
    help->setHelpFile("/no/such/help.txt", "Tivro Help");
    // Emptied so that any later text would show that the browser was called for a file that cannot
    // be read.
    text.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TIVRO_Hotkeys::openHelp());
    const std::string said = testing::internal::GetCapturedStderr();
    // rfind from position 0 finds the message only at the very start, so this is a "begins with"
    // check.
    EXPECT_EQ(said.rfind("Tivro: Cannot open the help.\n", 0), 0u) << said;
    EXPECT_NE(said.find("/no/such/help.txt"), std::string::npos);
    EXPECT_EQ(text, "");
    // The help manager outlives the test, so its file is put back. The checks above are EXPECT,
    // which carry on after a failure, so this line is still reached.
    help->setHelpFile(found, "Tivro Help");
    help->setBrowser(nullptr);
}
