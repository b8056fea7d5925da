// Custom menu entries: their keys, their items in a window's menu bar.

#include "AP_Interface.h"
#include "ProgramRun.h"
#include "SI_MainMenu.h"
#include "UI_HotkeyManager.h"
#include "UI_Manager.h"
#include "UI_Menu.h"
#include "UI_MenuItem.h"
#include "UI_Value.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace
{

UI_Manager &
menuManager()
{
    // Static because Qt needs argc and argv to stay valid for as long as its application object
    // lives.
    static int argc = 1;
    static char name[] = "test_platform_ui";
    static char *argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Reuses a manager that already exists, otherwise makes one, once per process. The platform is
    // set first because Qt reads QT_QPA_PLATFORM when it starts; offscreen needs no display.
    static UI_Manager *m = UI_Manager::getManager() ? UI_Manager::getManager() : new UI_Manager(argc, argv);
    return *m;
}

class MenuApp : public AP_Interface
{
public:
    MenuApp() : AP_Interface("menutest") {}
    void initApplication(UI_Manager *, int, const char **) override {}
};

} // namespace

// Modifiers and function keys come out in one fixed case, and a letter held with Ctrl goes lower,
// so ctrl+U gives Ctrl+u. Alone, r and R stay two keys, and a final + is itself the key.
TEST(UI_HotkeyManager, KeyNames)
{
    const struct
    {
        const char *given, *window;
    } cases[] = {
        {"F5", "F5"},         {"f5", "F5"},         {"ctrl+U", "Ctrl+u"}, {"Ctrl+u", "Ctrl+u"},
        {"CTRL+alt+f12", "Ctrl+Alt+F12"}, {"r", "r"}, {"R", "R"},      {"+", "+"},
        {"Ctrl++", "Ctrl++"}, {"Shift+x", "Shift+x"}, {"space", "space"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UI_HotkeyManager::normalizeKey(c.given), c.window) << c.given;
}

// A key picks every item of its symbol: the item's value becomes 1 and is
// announced; a later key for the symbol replaces the earlier one; an item
// gone is not picked.
TEST(UI_HotkeyManager, KeysPickTheirItems)
{
    UI_HotkeyManager &keys = UI_HotkeyManager::getInstance();
    UI_Value value(0.0);
    int picked = 0;
    // Adds the announced value rather than 1 per call, so picked grows only when the item has
    // really set the value to 1.
    value.addInterest(nullptr, [&](UI_Value *v) { picked += v->getInt(); });
    {
        UI_MenuItem item("Render", 78);
        item.setValue(&value);
        EXPECT_TRUE(keys.addCustomMenuHotkey("test.menu.F7", "f7"));
        EXPECT_FALSE(keys.addCustomMenuHotkey("test.menu.none", ""));
        item.assignHotkey("test.menu.F7", true);
        EXPECT_EQ(keys.findCustomSymbol("F7"), "test.menu.F7");
        EXPECT_TRUE(keys.handleKey("F7"));
        EXPECT_EQ(picked, 1);
        EXPECT_FALSE(keys.handleKey("F8"));
        // The item is tied to the symbol, not to the key, so it follows the new key without a
        // second assignHotkey.
        EXPECT_TRUE(keys.addCustomMenuHotkey("test.menu.F7", "Ctrl+R"));
        EXPECT_FALSE(keys.handleKey("F7"));
        EXPECT_TRUE(keys.handleKey("Ctrl+r"));
        EXPECT_EQ(picked, 2);
        EXPECT_EQ(keys.getCustomKey("test.menu.F7"), "Ctrl+r");
    }
    // The item ended with its block while value and its listener live on, so a stray pick would
    // still raise picked.
    EXPECT_FALSE(keys.handleKey("Ctrl+r"));
    EXPECT_EQ(picked, 2);
}

// Menus of items come after the file's menus, each entry with its key
// shown; choosing one picks the item.  An empty menu is not shown.
TEST(UI_HotkeyManager, ItemMenusInTheBar)
{
    menuManager();
    progtest::ScratchDir dir;
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is parsed.
    std::ofstream(dir.file("ItemMenu")) << "menu \"File\"\n  item \"Open\" tivro.open\nend\n";
    ::setenv("CORVANE_PATH", dir.path().c_str(), 1);
    MenuApp app;
    UI_Value first(0.0), second(0.0);
    UI_MenuItem a("First", 78), b("Second", 78);
    a.setValue(&first);
    b.setValue(&second);
    UI_HotkeyManager::getInstance().addCustomMenuHotkey("test.menu.F9", "F9");
    a.assignHotkey("test.menu.F9", true);
    b.assignHotkey("test.menu.none", true);
    UI_Menu custom("Custom"), empty("Empty");
    custom.addItem(&a);
    custom.addItem(&b);
    SI_MainMenu menu;
    // Appended first: if it were shown, the bar would have 3 entries and Custom would not be at
    // index 1.
    menu.appendMenu(&empty);
    menu.appendMenu(&custom);
    std::unique_ptr<UI_Feel> bar(menu.parseXMLMenuFilesAndGetMenuBar(app, "ItemMenu", nullptr));
    ::unsetenv("CORVANE_PATH");
    ASSERT_NE(bar, nullptr);
    QWidget parent;
    QMenuBar *qbar = qobject_cast<QMenuBar *>(bar->getWidget(&parent));
    ASSERT_NE(qbar, nullptr);
    ASSERT_EQ(qbar->actions().size(), 2);
    EXPECT_EQ(qbar->actions()[1]->text().toStdString(), "Custom");
    QMenu *m = qbar->actions()[1]->menu();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->actions().size(), 2);
    // Qt menus show the text after a tab in the shortcut column.
    EXPECT_EQ(m->actions()[0]->text().toStdString(), "First\tF9");
    EXPECT_EQ(m->actions()[1]->text().toStdString(), "Second");
    m->actions()[1]->trigger();
    EXPECT_EQ(first.getInt(), 0);
    EXPECT_EQ(second.getInt(), 1);
    // parent is declared after bar, so it is destroyed first and would delete its child widgets.
    // The widget is detached and deleted here, while bar can still return it.
    bar->getWidget()->setParent(nullptr);
    delete bar->getWidget();
}
