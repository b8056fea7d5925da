// The settings dialog without its window: what its values change, the
// options Save writes into the profile, and the profile file.

#include "IMGUI_ProfileDialog.h"
#include "ProgramRun.h"
#include "TIL_CompOptions.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Playback.h"
#include "TIVRO_Settings.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_ViewerManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

class Settings : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        TIVRO_SourceFile::setCineonDefaults();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        theRealTime = 0;
        thePlayEvery = 1;
        const char *home = std::getenv("HOME");
        myOldHome = home ? home : "";
        ::setenv("HOME", myHome.path().c_str(), 1);
        IMGUI_ProfileDialog::reload();
        myViewer.reset(new TIVRO_ViewerManager);
        myDialog.reset(new TIVRO_Settings);
        ASSERT_TRUE(myDialog->hasHandlers());
    }
    void TearDown() override
    {
        myDialog.reset();
        myViewer.reset();
        // The process-wide settings the dialog changed.
        TIVRO_SourceFile::setCineonDefaults();
        TIVRO_SourceFile::setColourOnly(false);
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theRealTime = 0;
        thePlayEvery = 1;
        ::setenv("HOME", myOldHome.c_str(), 1);
        IMGUI_ProfileDialog::reload();
    }
    void set(const char *name, double x)
    {
        UI_Value &v = myDialog->value(name);
        v.setValue(x);
        v.changed();
    }
    void set(const char *name, const char *text)
    {
        UI_Value &v = myDialog->value(name);
        v.setValue(text);
        v.changed();
    }
    double val(const char *name) { return myDialog->value(name).getFloat(); }
    std::string profileText() { return myViewer->getProfileDialog().getProfileCommandLine(); }
    std::string myOldHome;
    progtest::ScratchDir myHome;
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
    std::unique_ptr<TIVRO_Settings> myDialog;
};

} // namespace

// Real time at 24, loop, all planes, black for missing frames, no Cineon:
// the options in that order; a second save gives the same text, and the
// profile file holds it for the next start.
TEST_F(Settings, SavedOptionsFor24FpsLoopBlack)
{
    set("frame.rate", 24.0);
    set("realtime", 1.0);
    set("playbackType.val", 0.0);
    set("missingFrames", 3.0);
    set("save.val", 1.0);
    EXPECT_EQ(profileText(), "-r 24 -P loop -M black -N");
    set("save.val", 1.0);
    EXPECT_EQ(profileText(), "-r 24 -P loop -M black -N");
    EXPECT_EQ(progtest::readFile(myHome.file("corvane9.0/viewer.profiles")),
              "default\t-r 24 -P loop -M black -N\ntools\t\nrender\t\nflipbook\t-p\nviewer\t\n"
              "monitor\t-H\nfull\t\nminimal\t-H\n");

    // An -r already in the profile goes before the new one is added; the
    // other options stay.
    myViewer->getProfileDialog().setProfileCommandLine("-r 30 -p");
    set("save.val", 1.0);
    EXPECT_EQ(profileText(), "-p -r 24 -P loop -M black -N");

    // Without real time no rate is written; RGB only, zigzag, previous.
    set("realtime", 0.0);
    set("loadplanes", 1.0);
    set("playbackType.val", 2.0);
    set("missingFrames", 1.0);
    myViewer->getProfileDialog().setProfileCommandLine("");
    set("save.val", 1.0);
    EXPECT_EQ(profileText(), "-P zigzag -c -M prev -N");
}

// Only whole option words go: a file name holding "-r" keeps it (a search
// for the two letters anywhere would cut the name short).
TEST(TIVRO_Settings, RemoveOptionTakesWholeWords)
{
    const struct
    {
        const char *text;
        char letter;
        int count;
        const char *left;
    } cases[] = {
        {"-r 24 -P loop ", 'r', 1, "-P loop "},
        {"-P loop -r 24 -N", 'r', 1, "-P loop -N"},
        {"-L /tmp/a-rb.lut -r 5 ", 'r', 1, "-L /tmp/a-rb.lut "},
        {"-L /tmp/a-rb.lut ", 'r', 1, "-L /tmp/a-rb.lut "},
        {"-L '/my -r dir/x.lut' -r 5 ", 'r', 1, "-L '/my -r dir/x.lut' "},
        {"-rx -r 1 ", 'r', 1, "-rx "},
        {"-l 685 0.6 4095 -N", 'l', 3, "-N"},
        {"-c -M black ", 'c', 0, "-M black "},
        {"-M", 'M', 1, ""},
        {"", 'r', 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TIVRO_Settings::removeOption(c.text, c.letter, c.count), c.left) << c.text;
}

// A LUT file with a blank is written quoted, and the next start reads it
// back whole.
TEST_F(Settings, LutFileQuotedAndReadBack)
{
    const std::string lut = myHome.file("my luts/film's.lut");
    set("cineon.convert", 1.0);
    set("lutfile.val", lut.c_str());
    EXPECT_EQ(TIL_CompOptions::getCineonParms().lutFile, lut);
    set("save.val", 1.0);
    const std::string text = profileText();
    EXPECT_EQ(text.substr(text.find("-L ")), "-L '" + myHome.file("my luts/film'\\''s.lut") + "'");

    TIVRO_SourceFile::setCineonDefaults();
    IMGUI_ProfileDialog::reload();
    const char *argv[] = {"tivro"};
    std::vector<TIVRO_CommandLine::FileArg> files;
    ASSERT_EQ(TIVRO_CommandLine::parse(1, argv, nullptr, files), 0);
    EXPECT_TRUE(TIL_CompOptions::getCineonParms().convert);
    EXPECT_EQ(TIL_CompOptions::getCineonParms().lutFile, lut);
    EXPECT_EQ(TIVRO_CommandLine::settings().missingMode, 0);
}

// Out-of-range Cineon numbers are shown and used clamped; the numbers are
// written as -l.
TEST_F(Settings, CineonNumbersClamped)
{
    set("cineon.convert", 1.0);
    EXPECT_TRUE(myDialog->isEnabled("cineon.white"));
    set("cineon.white", 2000.0);
    EXPECT_EQ(val("cineon.white"), 1023.0);
    EXPECT_EQ(TIL_CompOptions::getCineonParms().whitePoint, 1023);
    set("cineon.gamma", 0.0);
    EXPECT_FLOAT_EQ(float(val("cineon.gamma")), 0.01f);
    EXPECT_FLOAT_EQ(TIL_CompOptions::getCineonParms().filmGamma, 0.01f);
    set("cineon.white", -5.0);
    EXPECT_EQ(val("cineon.white"), 0.0);
    set("cineon.white", 700.0);
    set("cineon.gamma", 0.5);
    set("save.val", 1.0);
    EXPECT_EQ(profileText(), "-P loop -M close -l 700 0.5 4095");
    // A LUT file disables the numbers; convert off writes -N again.
    set("lutfile.val", "/x.lut");
    EXPECT_FALSE(myDialog->isEnabled("cineon.white"));
    set("cineon.convert", 0.0);
    EXPECT_FALSE(myDialog->isEnabled("lutfile.val"));
    EXPECT_FALSE(TIL_CompOptions::getCineonParms().convert);
}

// The rate applies to the bar at the frame shown; 0 is refused (it would
// be divided by); playing forwards goes on forwards.
TEST_F(Settings, RateKeepsTheFrameAndRefusesZero)
{
    TIVRO_Playback *bar = myViewer->getPlaybar();
    bar->setPlayRange(1, 100);
    bar->setTimeRange(0, 99 / 30.0f);
    bar->setCurrentFrame(31);
    bar->startPlay(1);
    set("open.val", 1.0);
    EXPECT_EQ(val("frame.rate"), 30.0);
    EXPECT_EQ(val("frame.end"), 100.0);

    set("frame.rate", 0.0);
    EXPECT_EQ(theFrameRate, 30.0f);
    EXPECT_EQ(val("frame.rate"), 30.0);

    set("frame.rate", 24.0);
    EXPECT_EQ(theFrameRate, 24.0f);
    EXPECT_EQ(int(bar->getCurrentFrame() + 0.5), 31);
    EXPECT_EQ(bar->getPlayDirection(), 1);
    // The time range follows the new rate.
    EXPECT_FLOAT_EQ(bar->getEndTime(), 99 / 24.0f);
    bar->stopPlay();

    set("frame.start", 11.0);
    set("frame.end", 20.0);
    float first, last;
    bar->getPlayRange(first, last);
    EXPECT_EQ(first, 11.0f);
    EXPECT_EQ(last, 20.0f);
    EXPECT_FLOAT_EQ(bar->getStartTime(), 10 / 24.0f);
    set("frame.step", 2.0);
    EXPECT_EQ(thePlayEvery, 2.0f);
}

TEST_F(Settings, ModesApplyAndKeysClose)
{
    set("missingFrames", 2.0);
    EXPECT_EQ(myViewer->getMissingFrameMode(), 2);
    set("loadplanes", 1.0);
    EXPECT_EQ(TIVRO_CommandLine::settings().rgbOnly, 1);
    set("playbackType.val", 1.0);
    EXPECT_EQ(myViewer->getPlaybar()->getPlayMode(), 1);
    set("realtime", 1.0);
    EXPECT_EQ(theRealTime, 1);

    for (double key : {27.0, 13.0})
    {
        set("open.val", 1.0);
        EXPECT_TRUE(myDialog->isOpen());
        set("keyPress", key);
        EXPECT_FALSE(myDialog->isOpen()) << key;
    }
}

// The profile file: command lines with blanks, tabs and newlines come back
// as saved; other names and broken lines are skipped.
TEST_F(Settings, ProfileFileRoundTrip)
{
    IMGUI_ProfileDialog profiles;
    ASSERT_TRUE(profiles.applyProfile("render"));
    ASSERT_TRUE(profiles.setProfileCommandLine("-B 'a\tb\nc\\d' -p"));
    ASSERT_TRUE(profiles.save());
    IMGUI_ProfileDialog::reload();
    EXPECT_EQ(profiles.getProfileCommandLine(), "-B 'a\tb\nc\\d' -p");
    EXPECT_FALSE(profiles.setProfileCommandLine(std::string(IMGUI_ProfileDialog::MAX_COMMAND_LINE + 1, 'x').c_str()));

    progtest::writeFile(myHome.file("corvane9.0/viewer.profiles"),
                        "nosuch\t-x\ndefault -r 5\ntools\t-T\nfull\t-F");
    IMGUI_ProfileDialog::reload();
    EXPECT_TRUE(profiles.applyProfile("tools"));
    EXPECT_EQ(profiles.getProfileCommandLine(), "-T");
    EXPECT_TRUE(profiles.applyProfile("default"));
    EXPECT_EQ(profiles.getProfileCommandLine(), "");
    // A last line cut short is not taken.
    EXPECT_TRUE(profiles.applyProfile("full"));
    EXPECT_EQ(profiles.getProfileCommandLine(), "");
    EXPECT_FALSE(profiles.applyProfile("nosuch"));
    EXPECT_STREQ(IMGUI_ProfileDialog::getProfileName(8), "");
}
