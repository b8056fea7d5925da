#ifndef TIVRO_COMMANDS_H
#define TIVRO_COMMANDS_H

// The viewer's script commands and custom menus.  The commands live in
// the command manager of the viewer's own operator director "tivro",
// made once per process; they act on the viewers of
// IMGUI_ViewerManager::theManagers (the first one, or every one).
//
// Custom menus: every "Tivromenu" file along the general path adds
// entries, one a line of exactly three shell-style words (label, script
// file, hotkey) whose first word does not begin with '#'.  A relative
// script is taken from the menu file's directory; variables in it are
// expanded at the current time.

#include <string>
#include <vector>

class CMD_Args;
class CMD_Manager;
class SI_Textport;
class UI_Menu;
class UI_Value;

class TIVRO_Commands
{
public:
    struct MenuEntry
    {
        std::string myLabel;
        std::string myScript;
        std::string myHotkey; // "tivro.menu." and the key
        std::string myKey;
    };

    // Makes the director and installs the commands once (later calls do
    // nothing), then reads the custom menus.
    static void installViewerCommands();
    static CMD_Manager *getCommandManager();
    // "source" and the path as one quoted word, run without output
    // streams (standard output and error).
    static bool runScriptFile(const char *path);
    static std::string sourceCommand(const std::string &path);

    // Reads every "Tivromenu" file along the general path; each entry gets
    // a value, a menu item and its hotkey.
    static void loadCustomMenus();
    // Adds the menu item of every entry to menu, in file order.
    static void appendCustomMenuItems(UI_Menu *menu);
    // Entries made from a file's entries (loadCustomMenus does this for
    // every file found).
    static void addCustomMenuEntries(const std::vector<MenuEntry> &entries);
    // The entries of one menu file (none when it cannot be read).
    static void readMenuFile(const char *path, std::vector<MenuEntry> &entries);
    static const std::vector<MenuEntry> &getCustomMenuEntries();
    // A custom menu value changed: the script of its entry runs; false
    // for a value of no entry.
    static bool customMenuPicked(UI_Value *value);

    // The process textport (made on first use, its lines run as commands)
    // shown.
    static void openTextport();
    static SI_Textport *getTextport();

    // The first value of an option: "on" 1, "off" 0 (any case), else its
    // decimal value (0 when it is not a number).
    static int parseOnOffValue(const CMD_Args &args, int letter);
};

#endif
