#ifndef SI_MAINMENU_H
#define SI_MAINMENU_H

// A window's menu bar read from a menu file of our own, one statement a
// line ('#' starts a comment):
//
//   menu "File"                        a menu of the bar, up to its "end"
//     item "Open..." tivro.open Ctrl+O an entry: its hotkey symbol and an
//                                      optional key (Qt's key names)
//     list "Recent Files" recent.menu  a submenu of a menu value's entries
//     separator
//   end
//
// Choosing an entry (or pressing its key) sets the hotkey value (looked
// up by name in the interface) to the entry's symbol as text and
// announces it; choosing from a list sets the list value to the index.

#include <string>
#include <vector>

class AP_Interface;
class UI_Feel;
class UI_Menu;

class SI_MainMenu
{
public:
    struct Entry
    {
        enum Kind
        {
            ITEM,
            LIST,
            SEPARATOR
        };
        Kind kind;
        std::string label;
        std::string symbol; // ITEM: hotkey symbol; LIST: the menu value's name
        std::string key;
    };
    struct Menu
    {
        std::string label;
        std::vector<Entry> entries;
    };

    // Menu files larger than this are refused.
    enum { MAX_MENU_FILE = 1 << 20 };

    SI_MainMenu();
    ~SI_MainMenu();
    SI_MainMenu(const SI_MainMenu &) = delete;
    SI_MainMenu &operator=(const SI_MainMenu &) = delete;

    void setHotkeyValueName(const char *name) { myHotkeyValue = name ? name : ""; }
    void setAlternateHotkeyPrefix(const char *prefix) { myPrefix = prefix ? prefix : ""; }

    // Reads the menu file found along the general path (else beside the
    // program) and makes the bar for app's values (owned by the caller);
    // null, reported with the file and the reason, when it cannot be read.
    UI_Feel *parseXMLMenuFilesAndGetMenuBar(AP_Interface &app, const char *name, void *);
    // The menus of a menu text; false with the line and the reason.
    bool parseMenuText(const std::string &text);
    const std::string &getError() const { return myError; }
    const std::vector<Menu> &getMenus() const { return myMenus; }
    // The entry with that symbol (null: none).
    const Entry *findEntry(const char *symbol) const;

    // Sends an entry's symbol as the hotkey; false when there is no
    // hotkey value.
    bool sendHotkey(const char *symbol);
    // The menu handles a hotkey itself only when it names no entry of its
    // own prefix: true when it was such an entry and was sent.
    bool handleHotkey(const char *symbol);
    // Chooses entry index of a list value.
    bool chooseFromList(const char *listName, int index);
    // A menu of items (not owned, it must outlive the bar) shown after the
    // file's menus; an empty menu is not shown.
    void appendMenu(UI_Menu *menu);
    const std::vector<UI_Menu *> &getItemMenus() const { return myItemMenus; }

private:
    std::vector<Menu> myMenus;
    std::vector<UI_Menu *> myItemMenus;
    std::string myHotkeyValue;
    std::string myPrefix;
    std::string myError;
    AP_Interface *myApp;
};

#endif
