// Custom menu entries: one item each, in file order, each running its
// own script when picked or when its key is pressed.

#include "SI_Textport.h"
#include "TIVRO_Commands.h"
#include "UI_HotkeyManager.h"
#include "UI_Menu.h"
#include "UI_MenuItem.h"
#include "UI_Value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CustomMenu, ItemsRunTheirScripts)
{
    std::vector<TIVRO_Commands::MenuEntry> entries(2);
    entries[0] = {"One", "/nonexistent/one.cmd", "tivro.menu.F11", "F11"};
    entries[1] = {"Two", "/nonexistent/two.cmd", "tivro.menu.Ctrl+T", "Ctrl+T"};
    TIVRO_Commands::addCustomMenuEntries(entries);
    UI_Menu menu("Custom");
    TIVRO_Commands::appendCustomMenuItems(&menu);
    ASSERT_GE(menu.entries(), 2);
    UI_MenuItem *one = menu.getItem(menu.entries() - 2), *two = menu.getItem(menu.entries() - 1);
    EXPECT_EQ(one->getLabel(), "One");
    EXPECT_EQ(one->getLookType(), 78);
    EXPECT_EQ(two->getHotkey(), "tivro.menu.Ctrl+T");

    // The scripts are missing, which "source" names on standard error.
    testing::internal::CaptureStderr();
    two->pick();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/nonexistent/two.cmd"), std::string::npos) << err;
    EXPECT_EQ(err.find("one.cmd"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(UI_HotkeyManager::getInstance().handleKey("F11"));
    EXPECT_TRUE(UI_HotkeyManager::getInstance().handleKey("Ctrl+t"));
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/nonexistent/one.cmd"), std::string::npos) << err;
    EXPECT_LT(err.find("one.cmd"), err.find("two.cmd")) << err;
    // A value of no entry runs nothing.
    UI_Value other(1.0);
    EXPECT_FALSE(TIVRO_Commands::customMenuPicked(&other));
}

// Lines typed into the textport run as commands: each is echoed after
// the prompt, its output and errors follow.
TEST(CustomMenu, TextportRunsCommands)
{
    SI_Textport *port = TIVRO_Commands::getTextport();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(TIVRO_Commands::getTextport(), port);
    port->enterLine("version -b");
    port->enterLine("nosuch 1");
    EXPECT_EQ(port->getText(), "-> version -b\n9.0.653\n-> nosuch 1\nUnknown command: nosuch\n");
}
