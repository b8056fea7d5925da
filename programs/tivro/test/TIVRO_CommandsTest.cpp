// The viewer's script commands (their output and effect), script files
// and the custom menu files.

#include "CMD_Manager.h"
#include "IMGUI_View2D.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Commands.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"
#include "TivroFrameSource.h"
#include "TivroTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace
{

// Runs command lines through the command manager against a viewer holding one source of frames 1
// to 10, then compares the printed text or the state left in the viewer and the playback globals.
// SetUp gives each test a fresh viewer and puts the globals back, since those outlive a test and
// the commands change them. Within a test the lines share that state, so their order matters. The
// tests that need files write them to a directory of their own under /tmp and remove it at the
// end.
class Commands : public testing::Test
{
protected:
    void SetUp() override
    {
        // Reset before the viewer is built, so whatever its construction reads is the default and
        // not a value left by an earlier test.
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        theRealTime = 0;
        thePlayEvery = 1;
        theRealTimeFactor = 1;
        theShowTicks = 1;
        theShowAudio = 1;
        myViewer.reset(new TIVRO_ViewerManager);
        // The qualified name calls the base class's addSource directly, without virtual dispatch.
        myViewer->IMGUI_ViewerManager::addSource(
            std::make_shared<tivrotest::FrameSource>(1, 10, "shot", "/pics/shot.*.pic"));
        myViewer->updateFrameRange(1);
    }
    // Output and error text of one command line.
    std::string run(const char *line, std::string *err = nullptr)
    {
        std::ostringstream out, e;
        TIVRO_Commands::getCommandManager()->execute(line, false, &out, &e);
        if (err)
            *err = e.str();
        return out.str();
    }
    // Rounds to the nearest frame, as a position set from seconds may fall just short of a whole
    // number: 6.9999 gives 7, where a plain cast would give 6.
    int frame() const { return int(std::floor(myViewer->getPlaybar()->getCurrentFrame() + 0.5)); }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
};

} // namespace

TEST_F(Commands, ReportsOfTimeAndRange)
{
    struct Case
    {
        const char *line;
        // The rows run in order on one viewer. Time 0 is frame 1, and 10 frames at 30 fps last
        // 0.333333 sec. The second plain fps row reads the rate after the two refused ones.
        const char *out;
    } const cases[] = {
        {"fcur", "Frame 1 (0sec.)\n"},
        {"tcur", "Frame 1 (0sec.)\n"},
        {"frange", "Frame range: 1 to 10\n"},
        {"fset", " Number of Frames: 10\nFrames Per Second: 30\n       Start Time: 0 sec.\n"
                 "       Total Time: 0.333333 sec.\n"},
        {"tset", " Number of Frames: 10\nFrames Per Second: 30\n       Start Time: 0 sec.\n"
                 "       Total Time: 0.333333 sec.\n"},
        {"fps", "FPS = 30"},
        // a rate not above 0 changes nothing and prints nothing
        {"fps 0", ""},
        {"fps -1", ""},
        {"fps", "FPS = 30"},
        // the wrong number of words does nothing
        {"frange 1", ""},
        {"fcur 1 2", ""},
        {"version -b", "9.0.653\n"},
        {"version -n", "Tivro Version 9.0.653\n"},
        {"version", "Tivro Version 9.0.653 (Compiled on Jul 10 2007)\n"},
        {"seqls", "shot\n"},
        {"seqls -f", "/pics/shot.$F.pic\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.line), c.out) << c.line;
    EXPECT_EQ(theFrameRate, 30.0f);
}

TEST_F(Commands, MovingTimeAndRange)
{
    run("fcur 3");
    EXPECT_EQ(frame(), 3);
    // Frame 1 lies at 0 seconds, so frame 3 lies at 2 / 30 = 0.0666667.
    EXPECT_EQ(run("fcur"), "Frame 3 (0.0666667sec.)\n");
    run("tcur 0.2");
    // 0.2 s at 30 fps is 6 frames past frame 1.
    EXPECT_EQ(frame(), 7);
    run("frange 2 8");
    float first, last;
    myViewer->getPlaybar()->getPlayRange(first, last);
    EXPECT_EQ(first, 2.0f);
    EXPECT_EQ(last, 8.0f);

    // fset and tset start the new range at the frame of the start time
    // (frame 4 at 0.1 s and 30 fps), not at the seconds read as a frame.
    theStartTime = 0.1f;
    run("fset 5");
    myViewer->getPlaybar()->getPlayRange(first, last);
    // Five frames from frame 4 are 4 to 8, both ends counted.
    EXPECT_EQ(first, 4.0f);
    EXPECT_EQ(last, 8.0f);
    // half a second at 30 fps: 15 frames
    run("tset 0.5");
    myViewer->getPlaybar()->getPlayRange(first, last);
    // 15 frames from frame 4 end at 4 + 15 - 1 = 18.
    EXPECT_EQ(first, 4.0f);
    EXPECT_EQ(last, 18.0f);
    // A length of 0 is refused and the end stays at 18.
    run("fset 0");
    myViewer->getPlaybar()->getPlayRange(first, last);
    EXPECT_EQ(last, 18.0f);

    run("fps 24");
    EXPECT_EQ(theFrameRate, 24.0f);
}

TEST_F(Commands, PlayModesComponentsAndPlanes)
{
    TIVRO_Playback *bar = myViewer->getPlaybar();
    // the first match wins: -l before -z, -g before -b
    run("play -l -z -s");
    // Plain -l gives mode 0, -z with -1 gives 1 and -z alone gives 2; the viewer's loop value
    // carries the same number. The closing -s leaves the bar stopped.
    EXPECT_EQ(bar->getPlayMode(), 0);
    EXPECT_EQ(myViewer->getLoopValue().getInt(), 0);
    EXPECT_FALSE(bar->isPlaying());
    run("play -z -1 -s");
    EXPECT_EQ(bar->getPlayMode(), 1);
    run("play -z -s");
    EXPECT_EQ(bar->getPlayMode(), 2);
    EXPECT_EQ(myViewer->getLoopValue().getInt(), 2);

    run("setcomp -g -b");
    EXPECT_EQ(myViewer->getView2D()->getPlaneComponent(), 1);
    run("setcomp -a");
    EXPECT_EQ(myViewer->getView2D()->getPlaneComponent(), 3);
    run("setcomp");
    // Without a flag the component goes to -1 instead of staying at the 3 set before.
    EXPECT_EQ(myViewer->getView2D()->getPlaneComponent(), -1);

    run("setplane -i 2 Pz");
    EXPECT_EQ(myViewer->getDisplayPlane(), "Pz");
    EXPECT_EQ(myViewer->getDisplayPlaneIndex(), 2);
    // Without a name the plane stays as it was, unlike the component after a bare setcomp.
    run("setplane");
    EXPECT_EQ(myViewer->getDisplayPlane(), "Pz");
}

TEST_F(Commands, MessagesAndPrompts)
{
    // Without a screen a prompt answers its default button.
    struct Case
    {
        const char *line;
        // With -p the answer is the button's label, otherwise its index from 0, so -d 1 gives b or
        // 1. Without -d the answer is -1 even with -p, and without -b nothing is printed.
        const char *out;
    } const cases[] = {
        {"message -b a,b -d 1 -p Pick one", "b\n"},
        {"message -b a,b -d 1 Pick one", "1\n"},
        {"message -b a,b -p Pick one", "-1\n"},
        {"message Just saying", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.line), c.out) << c.line;
}

TEST_F(Commands, PlaybackSettings)
{
    EXPECT_EQ(run("fplayback"),
              "Integer frame values\nPlayback every 1 frames\nShow Ticks\nShow Audio\n");
    struct Case
    {
        char letter;
        const char *second;
    } const warnings[] = {
        {'i', "         does nothing in tivro - integer frames are always used.\n"},
        {'e', "         does nothing in tivro - range is never restricted.\n"},
        {'h', "         does nothing in tivro - range slider is always shown.\n"},
        {'k', "         does nothing in tivro - keys are never shown.\n"},
    };
    for (const Case &c : warnings)
    {
        // The same letter builds the command and the warning expected from it.
        const std::string line = std::string("fplayback -") + c.letter + " on";
        EXPECT_EQ(run(line.c_str()), std::string("WARNING: The -") + c.letter +
                                         " flag is for compatibility with Corvane only and\n" +
                                         c.second)
            << line;
    }
    // A switch takes words in upper or lower case as well as numbers: ON, off and 0 all take
    // effect here.
    EXPECT_EQ(run("fplayback -r ON -t off -a 0 -f 2 -s 3"), "");
    EXPECT_EQ(theRealTime, 1);
    EXPECT_EQ(theRealTimeFactor, 2.0f);
    EXPECT_EQ(thePlayEvery, 3.0f);
    // In real-time mode the second line gives the factor in place of the frame step, although -s
    // has just set that step to 3.
    EXPECT_EQ(run("fplayback"),
              "Integer frame values\nReal-time playback (2 factor)\nHide Ticks\nHide Audio\n");
    // -1 counts as not given; factors not above 0 are refused
    run("fplayback -r -1 -f 0 -s -2");
    EXPECT_EQ(theRealTime, 1);
    EXPECT_EQ(theRealTimeFactor, 2.0f);
    EXPECT_EQ(thePlayEvery, 3.0f);
}

TEST_F(Commands, Profiles)
{
    const std::string list = "default\ntools\nrender\nflipbook\nviewer\nmonitor\nfull\nminimal\n";
    std::string err;
    EXPECT_EQ(run("tivroprofile", &err), list);
    EXPECT_EQ(err, "");
    // An unknown name splits the answer: the complaint goes to the error text, the list to the
    // output.
    EXPECT_EQ(run("tivroprofile nosuch", &err), list);
    EXPECT_EQ(err, "No profile named nosuch\nAvailable profiles: \n");
    EXPECT_EQ(run("tivroprofile flipbook", &err), "");
    EXPECT_EQ(err, "");
    // Profiles count from 0 in the order of the list: default 0, tools 1, render 2, flipbook 3.
    EXPECT_EQ(myViewer->getProfileDialog().getProfile(), 3);
}

TEST_F(Commands, ScriptFilesAndCustomMenus)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/tivromenuXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    {
        // The block ends the stream's life, which flushes and closes the file before it is read.
        std::ofstream f(d + "/Tivromenu");
        f << "Render render.cmd F5\n"
             "# Comment script.cmd F6\n"
             "two words\n"
             "one two three four\n"
             "\n"
             "\"Go up\" ../sub/../up.cmd Ctrl+U\n"
             "Abs /abs/x.cmd F8\n";
    }
    std::vector<TIVRO_Commands::MenuEntry> entries;
    TIVRO_Commands::readMenuFile((d + "/Tivromenu").c_str(), entries);
    // Three of the seven lines hold exactly three words, a quoted label counting as one. The
    // comment, the blank line and those of two and four words are skipped.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].myLabel, "Render");
    EXPECT_EQ(entries[0].myScript, d + "/render.cmd");
    EXPECT_EQ(entries[0].myHotkey, "tivro.menu.F5");
    EXPECT_EQ(entries[1].myLabel, "Go up");
    // A relative script is joined to the menu file's directory and its ".." parts are folded,
    // though the test creates no sub directory: the result is up.cmd in the parent of d.
    EXPECT_EQ(entries[1].myScript, d.substr(0, d.rfind('/')) + "/up.cmd");
    EXPECT_EQ(entries[1].myHotkey, "tivro.menu.Ctrl+U");
    EXPECT_EQ(entries[2].myScript, "/abs/x.cmd");
    // Emptied first, so that the check below shows the missing file added no entry.
    entries.clear();
    TIVRO_Commands::readMenuFile((d + "/missing").c_str(), entries);
    EXPECT_TRUE(entries.empty());

    // A script file: every line a command, run through "source" even
    // when its name holds blanks and quotes.
    const std::string script = d + "/my \"script\".cmd";
    {
        std::ofstream f(script);
        f << "fcur 4\nfrange 1 6\n";
    }
    EXPECT_TRUE(TIVRO_Commands::runScriptFile(script.c_str()));
    EXPECT_EQ(frame(), 4);
    // The message goes to the process's standard error and not to a stream passed in, so the
    // capture must start before the call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TIVRO_Commands::runScriptFile((d + "/none.cmd").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("source: cannot read " + d + "/none.cmd"),
              std::string::npos);
    std::remove(script.c_str());
    std::remove((d + "/Tivromenu").c_str());
    // rmdir removes only an empty directory, so both files have to go first.
    rmdir(dir);
}

TEST_F(Commands, LoadAppendAndPrependSequences)
{
    char dir[] = "/tmp/tivroseqXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    // Three zeros and one digit make the four-digit numbers that $F4 matches, 0001 to 0003.
    for (int f = 1; f <= 3; ++f)
        ASSERT_TRUE(tivrotest::writePng(d + "/a.000" + std::to_string(f) + ".png", 4, 4,
                                        {255, 0, 0, 255}, {0, 0, 255, 255}));
    // Numbered far from a's files, so the append below shows that file numbers do not decide the
    // place on the frame axis.
    for (int f = 1001; f <= 1002; ++f)
        ASSERT_TRUE(tivrotest::writePng(d + "/b." + std::to_string(f) + ".png", 4, 4,
                                        {0, 255, 0, 255}, {0, 0, 255, 255}));
    for (int f = 1; f <= 4; ++f)
        ASSERT_TRUE(tivrotest::writePng(d + "/c.000" + std::to_string(f) + ".png", 4, 4,
                                        {0, 255, 0, 255}, {0, 0, 255, 255}));
    run(("loadseq -r " + d + "/a.$F4.png").c_str());
    // The fixture's own source has been replaced, otherwise there would be two.
    ASSERT_EQ(myViewer->getNumSources(), 1);
    EXPECT_EQ(run("seqls -f"), d + "/a.$F.png\n");
    EXPECT_EQ(run("frange"), "Frame range: 1 to 3\n");
    run(("appendseq " + d + "/b.$F4.png").c_str());
    ASSERT_EQ(myViewer->getNumSources(), 1);
    // The two new frames extend the one source instead of adding another: 3 + 2 gives 1 to 5.
    EXPECT_EQ(run("frange"), "Frame range: 1 to 5\n");
    run(("prependseq " + d + "/c.$F4.png").c_str());
    ASSERT_EQ(myViewer->getNumSources(), 1);
    // The four frames of c take -3 to 0, in front of the five already there.
    EXPECT_EQ(run("frange"), "Frame range: -3 to 5\n");
    EXPECT_NE(myViewer->getSource(0)->getSourceName().find(" + "), std::string::npos);
    EXPECT_EQ(std::system(("rm -rf '" + d + "'").c_str()), 0);
}
