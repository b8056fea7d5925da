// The interface stand-in, headless: values and their interests, the script
// language, preference files, buttons and the renderer's blending.

#include "AP_Interface.h"
#include "AP_UIScript.h"
#include "IMG_Raster.h"
#include "ProgramRun.h"
#include "RE_OGLRender.h"
#include "SI_MainMenu.h"
#include "SI_StowBar.h"
#include "UI_HelpFeel.h"
#include "UI_InputField.h"
#include "UI_StringList.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Value.h"
#include "UI_Window.h"
#include "UT_EnvControl.h"
#include "UT_PathSearch.h"

#include "LsanSystemLibraries.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{

// Makes the one manager these tests share on the first call and returns the same one afterwards.
// The platform variable has to be set before that, because Qt reads it when its application object
// is made. argc and argv are static because Qt goes on referring to them as long as the
// application lives.
UI_Manager &
manager()
{
    static int argc = 1;
    static char name[] = "test_platform_ui";
    static char *argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Kept to the end: Qt's application must not go with the statics.
    static UI_Manager *m = new UI_Manager(argc, argv);
    return *m;
}

// The least an application object can be: the tests call its services directly, so starting it
// does nothing. Its name turns up again in the file test.geometry further down.
class TestApp : public AP_Interface
{
public:
    TestApp() : AP_Interface("test") {}
    void initApplication(UI_Manager *, int, const char **) override {}
};

} // namespace

TEST(UI_Value, SetThenNotifyInOrder)
{
    UI_Value v(0.0);
    std::string log;
    v.addInterest(&log, [&](UI_Value *x) { log += "a" + std::to_string(x->getInt()); });
    v.addInterest(nullptr, [&](UI_Value *) { log += "b"; });
    v.setValue(3.0);
    // setValue() alone must stay silent; the log fills only once changed() is called, and "a3"
    // shows that the interest then sees the new number.
    EXPECT_EQ(log, "");
    v.changed();
    EXPECT_EQ(log, "a3b");
    // An interest that removes itself while notified is not called again.
    UI_Value w(0.0);
    int calls = 0;
    // The callback drops its own entry while changed() is still going through the list, the case
    // that would upset a loop over a vector that is simply erased from. The address of calls
    // serves as the owner to remove by.
    w.addInterest(&calls, [&](UI_Value *x) {
        ++calls;
        x->removeInterest(&calls);
    });
    w.changed();
    w.changed();
    EXPECT_EQ(calls, 1);
}

TEST(AP_UIScript, Statements)
{
    AP_UIScript s;
    const std::string text = "# place\nXlocation := 4.5;\n  title := \"a \\\"b\\\" ;c\"; mode:=fast;\n";
    ASSERT_TRUE(s.parse(text.data(), text.size())) << s.getError();
    ASSERT_EQ(s.getAssignments().size(), 3u);
    EXPECT_EQ(s.getAssignments()[0].name, "Xlocation");
    EXPECT_EQ(s.getAssignments()[0].value, "4.5");
    EXPECT_FALSE(s.getAssignments()[0].isText);
    EXPECT_EQ(s.getAssignments()[1].value, "a \"b\" ;c");
    EXPECT_TRUE(s.getAssignments()[1].isText);
    EXPECT_EQ(s.getAssignments()[2].line, 3);
    // An unquoted word counts as text as well; of the three values only 4.5 is a number.
    EXPECT_TRUE(s.getAssignments()[2].isText);

    // In turn: no closing semicolon, = in place of := after two empty lines, a quote left open, a
    // name starting with a digit, no value, and a backslash before a letter n, which is not an
    // accepted escape.
    const struct
    {
        const char *text;
        int line;
    } bad[] = {{"x := 1", 1}, {"\n\nx = 1;", 3}, {"x := \"open;", 1}, {"1x := 2;", 1},
               {"x := ;", 1}, {"x := \"\\n\";", 1}};
    for (const auto &b : bad)
    {
        EXPECT_FALSE(s.parse(b.text, std::strlen(b.text))) << b.text;
        EXPECT_EQ(s.getErrorLine(), b.line) << b.text;
        // The good parse above left three assignments, so an empty list shows that a failure also
        // drops earlier results.
        EXPECT_TRUE(s.getAssignments().empty());
    }
}

TEST(AP_Interface, PreferenceFilesRoundTrip)
{
    manager();
    // The process id keeps test runs going on at the same time out of each other's folder;
    // clearing it first removes what an earlier run with the same id may have left.
    const std::string home = std::filesystem::temp_directory_path() /
                             ("ui-home-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const char *old = std::getenv("HOME");
    // Copied at once, since the pointer from getenv() need not outlive the setenv() that follows.
    std::string keep = old ? old : "";
    ::setenv("HOME", home.c_str(), 1);

    TestApp app;
    UI_Value x(4.0), y(5.0);
    app.setValueSymbol("Xlocation", &x);
    app.setValueSymbol("Ylocation", &y);
    // Nothing has been saved yet, so there is no file to open, but the settings folder is already
    // there afterwards.
    EXPECT_EQ(app.openPreferenceFile(".testprefs"), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(home + "/corvane9.0"));
    FILE *f = app.createPreferenceFile(".testprefs");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "Xlocation := %g;\nYlocation := %g;\n", 2.5, 1.25);
    ASSERT_TRUE(app.closePreferenceFile(f));
    int changes = 0;
    // Added after the file is written, so the single change counted below comes from parseUI(): a
    // value set from a script also notifies its interests.
    x.addInterest(nullptr, [&](UI_Value *) { ++changes; });
    FILE *in = app.openPreferenceFile(".testprefs");
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(app.parseUI(".testprefs", in, false));
    std::fclose(in);
    EXPECT_DOUBLE_EQ(x.getFloat(), 2.5);
    EXPECT_DOUBLE_EQ(y.getFloat(), 1.25);
    EXPECT_EQ(changes, 1);
    // Only the file itself is left: no temporary beside it.
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(home + "/corvane9.0"))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    // A script with an error changes nothing.
    EXPECT_FALSE(app.parseUIText("bad", "Xlocation := 9; Ylocation = 3;", false));
    // The first statement is well formed and would have set 9. Still 2.5 means that nothing is
    // applied until the whole text has parsed.
    EXPECT_DOUBLE_EQ(x.getFloat(), 2.5);

    ::setenv("HOME", keep.c_str(), 1);
    std::filesystem::remove_all(home);
}

// The first button has the keyboard focus, Tab moves on and Space presses.
TEST(UI_TriggerButton, KeyboardLikePushButtons)
{
    UI_Manager &m = manager();
    UI_Window *w = m.getWindow("buttons");
    UI_Feel *row = new UI_Feel(UI_Feel::ROW);
    UI_Value toggle(0.0), press(0.0);
    int presses = 0;
    press.addInterest(nullptr, [&](UI_Value *) { ++presses; });
    UI_TriggerButton *a = new UI_TriggerButton("Pause", UI_TriggerButton::TOGGLE);
    a->setValue(&toggle);
    UI_TriggerButton *b = new UI_TriggerButton("Go", UI_TriggerButton::MOMENTARY);
    b->setValue(&press);
    row->appendChild(a);
    row->appendChild(b);
    w->appendChild(row);
    w->open();
    // Gives Qt time to deliver the show and focus events before the widgets are looked at.
    m.processEvents(50);
    QWidget *top = w->peekWidget();
    ASSERT_NE(top, nullptr);
    // QApplication::focusWidget() is null unless one of the program's windows is active, and the
    // offscreen platform has no user to activate it.
    QApplication::setActiveWindow(top);
    EXPECT_EQ(QApplication::focusWidget(), a->peekWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(toggle.getInt(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(toggle.getInt(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b->peekWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // A momentary button sets its value to 1 and notifies once for a full press and release; the
    // value is not put back to 0.
    EXPECT_EQ(press.getInt(), 1);
    EXPECT_EQ(presses, 1);
    w->close();
}

// Blending off replaces pixels, alpha included; on lays colour over them.
// Pixel (0, 0) is the lower-left corner; a raster's row 0 is its top.
TEST(RE_Render, BlendingAndOrigin)
{
    // Called only so that a Qt application exists before anything is painted.
    manager();
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0, 255));
    {
        // The block ends the painter before the pixels are read back.
        QPainter p(&img);
        RE_OGLRender r(&p, 10, 10);
        r.setColor(0, 0, 0, 0.2f);
        r.rectf(0, 0, 5, 5);
        r.blend(true);
        r.rectf(5, 5, 10, 10);
    }
    // Renderer rows count from the bottom and QImage rows from the top, so the rectangle from 0 to
    // 5 covers image rows 5 to 9.
    const QColor replaced = img.pixelColor(1, 8); // lower left
    // 0.2 x 255 = 51: the fill's own alpha replaced the opaque red instead of being laid over it.
    EXPECT_EQ(replaced.alpha(), 51);
    EXPECT_EQ(replaced.red(), 0);
    const QColor veiled = img.pixelColor(8, 1); // upper right
    EXPECT_EQ(veiled.alpha(), 255);
    // Black at 0.2 over red leaves 255 x 0.8 = 204, give or take one for rounding.
    EXPECT_NEAR(veiled.red(), 204, 1);

    IMG_Raster ras(2, 2);
    ras.getOwnedPixels()[0] = UT_RGBA{0, 255, 0, 255}; // top left
    ras.getOwnedPixels()[3] = UT_RGBA{0, 0, 255, 255}; // bottom right
    QImage out(2, 2, QImage::Format_ARGB32);
    out.fill(Qt::black);
    {
        QPainter p(&out);
        RE_OGLRender r(&p, 2, 2);
        r.displayRaster(ras, 0, 0, 2, 2);
    }
    // Both images have row 0 at the top, so the raster must come out upright although the
    // renderer's origin is at the bottom.
    EXPECT_EQ(out.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(out.pixelColor(1, 1), QColor(0, 0, 255));
}

TEST(SI_MainMenu, MenuFiles)
{
    SI_MainMenu menu;
    ASSERT_TRUE(menu.parseMenuText("# top\nmenu \"File\"\n  item \"Open...\" tivro.open Ctrl+O\n"
                                   "  list \"Recent Files\" recent.menu\n  separator\nend\n"
                                   "menu \"Help\" # last\n  item \"About\" tivro.about\nend"))
        << menu.getError();
    ASSERT_EQ(menu.getMenus().size(), 2u);
    const SI_MainMenu::Menu &file = menu.getMenus()[0];
    EXPECT_EQ(file.label, "File");
    ASSERT_EQ(file.entries.size(), 3u);
    EXPECT_EQ(file.entries[0].symbol, "tivro.open");
    EXPECT_EQ(file.entries[0].key, "Ctrl+O");
    EXPECT_EQ(file.entries[1].kind, SI_MainMenu::Entry::LIST);
    EXPECT_EQ(file.entries[2].kind, SI_MainMenu::Entry::SEPARATOR);

    // In turn: an item outside a menu, a menu inside another, a symbol starting with a digit, an
    // open quote, and a menu never ended. Each error is looked for as part of the message, so the
    // rest of the wording may change.
    const struct
    {
        const char *text;
        const char *error;
    } bad[] = {{"item \"x\" a.b\n", "line 1:"},
               {"menu \"A\"\nmenu \"B\"\nend\n", "line 2:"},
               {"menu \"A\"\n  item \"x\" 9lives\nend\n", "line 2:"},
               {"menu \"A\"\n  item \"x\n", "line 2: a quoted text does not end"},
               {"menu \"A\"\n", "the last menu has no end"}};
    for (const auto &b : bad)
    {
        EXPECT_FALSE(menu.parseMenuText(b.text)) << b.text;
        EXPECT_NE(menu.getError().find(b.error), std::string::npos) << menu.getError();
    }
    // A failed parse keeps the menus it had.
    EXPECT_EQ(menu.getMenus().size(), 2u);
}

// Choosing an entry sends its symbol through the hotkey value; choosing
// from a list sets the list value's index.
TEST(SI_MainMenu, EntriesSendHotkeys)
{
    manager();
    progtest::ScratchDir dir;
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the menu is read.
    std::ofstream(dir.file("TestMenu")) << "menu \"File\"\n  item \"Open\" tivro.open\n"
                                           "  list \"Recent\" recent.menu\nend\n";
    ::setenv("CORVANE_PATH", dir.path().c_str(), 1);
    // The settings and search paths are read once: an earlier test may
    // have read them.
    UT_EnvControl::varChanged("CORVANE_PATH");
    UT_PathSearch::rehashAll();
    TestApp app;
    UI_Value keypress("");
    UI_StringList recent;
    recent.append("a.pic");
    recent.append("b.pic");
    app.bindValue("keypress", &keypress);
    app.bindValue("recent.menu", &recent);
    std::string sent;
    keypress.addInterest(nullptr, [&](UI_Value *v) { sent += v->getString() + ";"; });
    SI_MainMenu menu;
    menu.setAlternateHotkeyPrefix("tivro.");
    std::unique_ptr<UI_Feel> bar(menu.parseXMLMenuFilesAndGetMenuBar(app, "TestMenu", nullptr));
    ::unsetenv("CORVANE_PATH");
    // Set back as soon as the menu is built, so that later tests do not search a folder that is
    // gone by then.
    UT_EnvControl::varChanged("CORVANE_PATH");
    UT_PathSearch::rehashAll();
    ASSERT_NE(bar, nullptr);
    QWidget parent;
    QMenuBar *qbar = qobject_cast<QMenuBar *>(bar->getWidget(&parent));
    ASSERT_NE(qbar, nullptr);
    ASSERT_EQ(qbar->actions().size(), 1);
    QMenu *file = qbar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    file->actions()[0]->trigger();
    EXPECT_EQ(sent, "tivro.open;");
    // Without the prefix the menu sends the entry's own symbol.
    EXPECT_TRUE(menu.handleHotkey("open"));
    // Only the name without the prefix is found. Neither refused name sends anything, which is why
    // sent holds just two entries, one from the menu action and one from "open".
    EXPECT_FALSE(menu.handleHotkey("tivro.open"));
    EXPECT_FALSE(menu.handleHotkey("nothing"));
    EXPECT_EQ(sent, "tivro.open;tivro.open;");
    EXPECT_TRUE(menu.chooseFromList("recent.menu", 1));
    EXPECT_EQ(recent.getInt(), 1);
    // The list has two entries, so 1 is the last valid index and 2 is refused.
    EXPECT_FALSE(menu.chooseFromList("recent.menu", 2));
    bar->getWidget()->setParent(nullptr);
    // Deleted by hand while parent is still alive; otherwise parent would delete it as its child
    // at the end of the test.
    delete bar->getWidget();
}

TEST(AP_Interface, WindowGeometryKept)
{
    manager();
    progtest::ScratchDir home;
    const char *old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    ::setenv("HOME", home.path().c_str(), 1);
    TestApp app;
    int w, h, x, y;
    EXPECT_FALSE(app.getWindowGeometry(w, h, x, y));
    // A negative place is valid, as a window may hang over the left edge or stand on a screen to
    // the left.
    ASSERT_TRUE(app.saveWindowGeometry(420, 330, -20, 140));
    ASSERT_TRUE(app.getWindowGeometry(w, h, x, y));
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 330);
    EXPECT_EQ(x, -20);
    EXPECT_EQ(y, 140);
    // In turn: a width of zero, a number missing, one too many, no numbers at all, and a width
    // beyond belief. Each must be refused as a whole, as if nothing had been saved.
    for (const char *text : {"0 330 1 1\n", "420 330 1\n", "420 330 1 1 9\n", "a b c d\n", "99999999 1 1 1\n"})
    {
        std::ofstream(home.file("corvane9.0/test.geometry")) << text;
        EXPECT_FALSE(app.getWindowGeometry(w, h, x, y)) << text;
    }
    ::setenv("HOME", saved.c_str(), 1);
}

TEST(UI_InputField, NumbersAndTexts)
{
    manager();
    UI_Value n(4.0), t("a");
    int changes = 0;
    n.addInterest(nullptr, [&](UI_Value *) { ++changes; });
    UI_InputField whole("Start", &n);
    EXPECT_TRUE(whole.enter(" 12 "));
    EXPECT_EQ(n.getFloat(), 12.0);
    // The field holds whole numbers unless told otherwise, and cuts the fraction off: 7.9 gives 7,
    // not 8.
    EXPECT_TRUE(whole.enter("7.9"));
    EXPECT_EQ(n.getFloat(), 7.0);
    // 1e400 is too large for a double and 3000000000 for a 32-bit int, whose limit is 2147483647;
    // nan would parse as a double but is no usable number.
    for (const char *bad : {"", "x", "3x", "1e400", "nan", "3000000000"})
        EXPECT_FALSE(whole.enter(bad)) << bad;
    EXPECT_EQ(n.getFloat(), 7.0);
    // Only the two accepted entries notified; a refused one neither sets the value nor calls its
    // interests.
    EXPECT_EQ(changes, 2);
    UI_InputField text("Name", &t, UI_InputField::TEXT);
    EXPECT_TRUE(text.enter("b c"));
    EXPECT_EQ(t.getString(), "b c");
}

// Popup help by a published value's name; a stow bar's handle, contents
// and hiding entirely on stow.
TEST(UI_HelpAndStow, HelpByValueNameAndStowStates)
{
    UI_Manager &m = manager();
    UI_Value help(0.0);
    m.setValueSymbol("test.help", &help);
    // Given a name, the switch takes its state from the value published under it, here 0.
    UI_HelpFeel::setHelpEnable("test.help");
    EXPECT_FALSE(UI_HelpFeel::getHelpEnable());
    // No such value: unchanged.
    UI_HelpFeel::setHelpEnable("test.nosuchhelp");
    EXPECT_FALSE(UI_HelpFeel::getHelpEnable());

    UI_Value unstow(1.0);
    UI_Window *w = m.getWindow("stowtest");
    UI_TriggerButton *b = new UI_TriggerButton("B", UI_TriggerButton::MOMENTARY);
    b->setHelp("Press me");
    SI_StowBar *stow = new SI_StowBar(&unstow, b);
    w->appendChild(stow);
    w->open();
    ASSERT_NE(b->peekWidget(), nullptr);
    // The help text was set before the widget was made, yet is held back while help is off;
    // turning help on must then reach widgets that already exist.
    EXPECT_TRUE(b->peekWidget()->toolTip().isEmpty());
    UI_HelpFeel::setHelpEnable(1);
    EXPECT_EQ(b->peekWidget()->toolTip().toStdString(), "Press me");

    // The contents show exactly when the bar is not stowed. The handle goes away only when the bar
    // is both stowed and set to hide entirely; otherwise it stays, so that the bar can be opened
    // again.
    const struct
    {
        bool stowed;
        bool hideEntirely;
        bool contents;
        bool handle;
    } cases[] = {{false, false, true, true}, {true, false, false, true}, {true, true, false, false},
                 {false, true, true, true}};
    for (const auto &c : cases)
    {
        stow->hideEntirelyOnStow(c.hideEntirely);
        stow->setStowed(c.stowed);
        // The value means unstowed, so it runs opposite to the flag: stowed gives 0, open gives 1.
        EXPECT_EQ(unstow.getInt(), c.stowed ? 0 : 1);
        EXPECT_EQ(stow->isStowed(), c.stowed);
        // isHidden() tells the widget's own state, whereas isVisible() would also depend on its
        // parents being shown.
        EXPECT_EQ(!b->peekWidget()->isHidden(), c.contents) << c.stowed << c.hideEntirely;
        EXPECT_EQ(!stow->getHandle()->peekWidget()->isHidden(), c.handle) << c.stowed << c.hideEntirely;
    }
    // The handle flips the value.
    stow->getHandle()->press();
    EXPECT_TRUE(stow->isStowed());
    stow->getHandle()->press();
    EXPECT_FALSE(stow->isStowed());
    // The window goes while unstow, which its stow bar points to, is still alive. The help name is
    // withdrawn too, because the manager outlives the local value published under it.
    m.deleteWindow(w);
    m.setValueSymbol("test.help", nullptr);
}
