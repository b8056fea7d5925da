// A viewer window built as the program builds it, on Qt's offscreen
// platform: popup help off with -H and switched by "tivro.togglehelp", and
// the menu, audio and play bars stowed, opened and hidden through their
// unstow values and setLayout.

#include "ProgramRun.h"
#include "SI_StowBar.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"
#include "UI_HelpFeel.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Value.h"
#include "UI_Window.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

UI_Manager &
manager()
{
    static int argc = 1;
    static char name[] = "test_tivro";
    static char *argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Kept to the end: Qt's application must not go with the statics.
    static UI_Manager *m = new UI_Manager(argc, argv);
    return *m;
}

// The first window of a run "tivro -H", built once for the process.
class ViewerBars : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Preference files go to a home of the suite's own.
        const char *home = std::getenv("HOME");
        theHome = home ? home : "";
        theScratch = new progtest::ScratchDir;
        ::setenv("HOME", theScratch->path().c_str(), 1);
        UI_Manager &m = manager();
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        static const char *argv[] = {"tivro", "-H", nullptr};
        theViewer = TIVRO_ViewerManager::createViewer(&m, 2, argv);
        m.processEvents(0);
    }
    // The window is closed and leaves the viewer list; like the program's
    // windows, the viewer lives to the end (the UI manager knows its
    // values).
    static void TearDownTestSuite()
    {
        if (theViewer)
            theViewer->removeViewer();
        UI_HelpFeel::setHelpEnable(1);
        ::setenv("HOME", theHome.c_str(), 1);
        delete theScratch;
        theScratch = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(theViewer && theViewer->isBuilt());
    }
    static UI_Value *value(const char *name) { return theViewer->getValueSymbol(name); }
    static TIVRO_ViewerManager *theViewer;
    static progtest::ScratchDir *theScratch;
    static std::string theHome;
};

TIVRO_ViewerManager *ViewerBars::theViewer = nullptr;
progtest::ScratchDir *ViewerBars::theScratch = nullptr;
std::string ViewerBars::theHome;

// The feel's widget is there and not hidden.
bool
onScreen(UI_Feel *feel)
{
    return feel->isShown() && feel->peekWidget() && !feel->peekWidget()->isHidden();
}

} // namespace

TEST_F(ViewerBars, DashHTurnsHelpOffAndTheValueSwitchesIt)
{
    UI_Value *help = value("tivro.togglehelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getInt(), 0);
    EXPECT_FALSE(UI_HelpFeel::getHelpEnable());
    UI_Feel *frame = theViewer->getFeelSymbol("tivro.setcorvaneframe.gad");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->peekWidget(), nullptr);
    const std::string text = frame->getHelp();
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(frame->peekWidget()->toolTip().isEmpty());
    // On, off, on: the window's tooltips follow the value.
    for (int on : {1, 0, 1})
    {
        help->setValue(double(on));
        help->changed();
        EXPECT_EQ(UI_HelpFeel::getHelpEnable(), on == 1);
        EXPECT_EQ(frame->peekWidget()->toolTip().toStdString(), on ? text : "") << on;
    }
    // Without -H the setting is on.
    TIVRO_CommandLine::Settings saved = TIVRO_CommandLine::settings();
    const char *plain[] = {"tivro", nullptr};
    std::vector<TIVRO_CommandLine::FileArg> files;
    TIVRO_CommandLine::settings().help = false;
    EXPECT_EQ(TIVRO_CommandLine::parse(1, plain, theViewer->getPlaybar(), files), 0);
    EXPECT_TRUE(TIVRO_CommandLine::settings().help);
    TIVRO_CommandLine::settings() = saved;
}

TEST_F(ViewerBars, StowValuesAndLayoutShowAndHideTheBars)
{
    const struct
    {
        const char *stow;
        const char *unstow;
        const char *barValue;
        int index; // of the bar's state in setLayout's arguments
    } bars[] = {{"menubar", "unstowMenubar", "menubarValue", 0},
                {"playbar", "unstowPlaybar", "playbarValue", 7},
                {"audiobar", "unstowAudio", "audiobarValue", 8}};
    auto layout = [](int index, int state) {
        int s[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        s[index] = state;
        theViewer->setLayout(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
    };
    for (const auto &b : bars)
    {
        SCOPED_TRACE(b.stow);
        SI_StowBar *stow = dynamic_cast<SI_StowBar *>(theViewer->getFeelSymbol(b.stow));
        ASSERT_NE(stow, nullptr);
        UI_Value *unstow = value(b.unstow);
        UI_Value *barValue = value(b.barValue);
        ASSERT_NE(unstow, nullptr);
        ASSERT_NE(barValue, nullptr);
        int told = 0;
        barValue->addInterest(&told, [&](UI_Value *) { ++told; });
        // The interface file opens every bar.
        EXPECT_EQ(unstow->getInt(), 1);
        EXPECT_TRUE(onScreen(stow->getContents()));
        // The handle stows and opens the bar; the bar's value follows.
        stow->getHandle()->press();
        EXPECT_EQ(unstow->getInt(), 0);
        EXPECT_FALSE(onScreen(stow->getContents()));
        EXPECT_TRUE(onScreen(stow->getHandle()));
        EXPECT_EQ(barValue->getInt(), 0);
        stow->getHandle()->press();
        EXPECT_EQ(unstow->getInt(), 1);
        EXPECT_TRUE(onScreen(stow->getContents()));
        EXPECT_EQ(barValue->getInt(), 1);
        EXPECT_EQ(told, 2);
        // setLayout: 1 shown, 0 stowed with its handle, 2 out of sight.
        const struct
        {
            int state;
            bool contents;
            bool handle;
        } states[] = {{0, false, true}, {1, true, true}, {2, false, false}, {1, true, true}};
        for (const auto &c : states)
        {
            told = 0;
            layout(b.index, c.state);
            EXPECT_EQ(onScreen(stow->getContents()), c.contents) << c.state;
            EXPECT_EQ(onScreen(stow->getHandle()), c.handle) << c.state;
            EXPECT_EQ(stow->getHideEntirelyOnStow(), c.state == 2) << c.state;
            EXPECT_EQ(barValue->getInt(), c.state == 1 ? 1 : 0) << c.state;
            EXPECT_EQ(unstow->getInt(), c.state == 1 ? 1 : 0) << c.state;
            EXPECT_GE(told, 1) << c.state;
        }
        barValue->removeInterest(&told);
    }
    // Stowing one bar leaves the others open.
    SI_StowBar *menu = dynamic_cast<SI_StowBar *>(theViewer->getFeelSymbol("menubar"));
    SI_StowBar *play = dynamic_cast<SI_StowBar *>(theViewer->getFeelSymbol("playbar"));
    ASSERT_TRUE(menu && play);
    menu->setStowed(true);
    EXPECT_FALSE(onScreen(menu->getContents()));
    EXPECT_TRUE(onScreen(play->getContents()));
    menu->setStowed(false);
    EXPECT_TRUE(onScreen(menu->getContents()));
}
