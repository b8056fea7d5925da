#ifndef UI_HOTKEYMANAGER_H
#define UI_HOTKEYMANAGER_H

// The process's keys of custom menu entries: a hotkey symbol and the key
// that stands for it (a key name as UI_KeyboardHook gives keys: "F5",
// "r", "Ctrl+r", "Alt+F5"; the modifier words in any case), and the menu
// items bound to each symbol.  A key pressed in a window picks the items
// of its symbol.

#include <map>
#include <string>
#include <vector>

class UI_MenuItem;

class UI_HotkeyManager
{
public:
    static UI_HotkeyManager &getInstance();

    // The symbol's key (a later key for the same symbol replaces it);
    // false for an empty symbol or key.
    bool addCustomMenuHotkey(const char *symbol, const char *key);
    // The symbol of a key ("" when none).
    std::string findCustomSymbol(const std::string &key) const;
    // The key of a symbol ("" when none).
    std::string getCustomKey(const char *symbol) const;

    void bindItem(const char *symbol, UI_MenuItem *item);
    void unbindItem(UI_MenuItem *item);
    // Picks every item of the key's symbol; true when there was one.
    bool handleKey(const std::string &key);

    // "ctrl+f5" as "Ctrl+F5", "ctrl+U" as "Ctrl+u" (as a window names
    // it); a letter without Ctrl keeps its case.
    static std::string normalizeKey(const std::string &key);

private:
    UI_HotkeyManager() = default;
    std::map<std::string, std::string> myKeyOfSymbol;
    std::map<std::string, std::string> mySymbolOfKey;
    std::vector<std::pair<std::string, UI_MenuItem *>> myItems;
};

#endif
