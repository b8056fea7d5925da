/*
 * Maps each hotkey symbol to a key and each key back to a symbol, and keeps a list of the menu
 * items bound to symbols. Keys pass through normalizeKey both when stored and when looked up, so a
 * configured spelling and the name of a pressed key meet in the same form. handleKey goes from key
 * to symbol to items and picks each one. The list holds plain pointers, so an item has to be
 * unbound before it is destroyed.
 */
#include "UI_HotkeyManager.h"

#include "UI_MenuItem.h"

#include <strings.h>

#include <cctype>

UI_HotkeyManager &
UI_HotkeyManager::getInstance()
{
    // Never deleted, so an item destroyed late in the program's exit can still call unbindItem.
    static UI_HotkeyManager *theManager = new UI_HotkeyManager;
    return *theManager;
}

std::string
UI_HotkeyManager::normalizeKey(const std::string &key)
{
    std::string out, rest = key;
    // Each pass moves one modifier from rest to out: "ctrl+alt+f5" leaves "f5" and ends as
    // "Ctrl+Alt+F5". An unknown word before a plus stops the loop and stays in rest as written.
    for (;;)
    {
        const size_t plus = rest.find('+');
        // A lone "+" (or one at the end) is the key itself.
        if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size())
            break;
        const std::string mod = rest.substr(0, plus);
        if (strcasecmp(mod.c_str(), "ctrl") == 0)
            out += "Ctrl+";
        else if (strcasecmp(mod.c_str(), "alt") == 0)
            out += "Alt+";
        else
            break;
        rest = rest.substr(plus + 1);
    }
    // Function keys and named keys start with a capital ("f5" is F5).
    if (rest.size() > 1 && (rest[0] == 'f' || rest[0] == 'F') &&
        std::isdigit((unsigned char)rest[1]))
        rest[0] = 'F';
    // A window names Ctrl with a letter in lower case, shifted or not.
    if (out.compare(0, 5, "Ctrl+") == 0 && rest.size() == 1 && std::isalpha((unsigned char)rest[0]))
        rest[0] = char(std::tolower((unsigned char)rest[0]));
    return out + rest;
}

bool
UI_HotkeyManager::addCustomMenuHotkey(const char *symbol, const char *key)
{
    if (!symbol || !*symbol || !key || !*key)
        return false;
    const std::string k = normalizeKey(key);
    auto old = myKeyOfSymbol.find(symbol);
    // Without this the former key would still find the symbol: after "F5" and then "F6", only "F6"
    // may lead to it.
    if (old != myKeyOfSymbol.end())
        mySymbolOfKey.erase(old->second);
    myKeyOfSymbol[symbol] = k;
    mySymbolOfKey[k] = symbol;
    return true;
}

std::string
UI_HotkeyManager::findCustomSymbol(const std::string &key) const
{
    auto it = mySymbolOfKey.find(normalizeKey(key));
    return it == mySymbolOfKey.end() ? std::string() : it->second;
}

std::string
UI_HotkeyManager::getCustomKey(const char *symbol) const
{
    auto it = myKeyOfSymbol.find(symbol ? symbol : "");
    return it == myKeyOfSymbol.end() ? std::string() : it->second;
}

void
UI_HotkeyManager::bindItem(const char *symbol, UI_MenuItem *item)
{
    if (symbol && item)
        myItems.emplace_back(symbol, item);
}

void
UI_HotkeyManager::unbindItem(UI_MenuItem *item)
{
    // Going backwards, an erase shifts only entries already visited, and an item bound to several
    // symbols loses them all.
    for (size_t i = myItems.size(); i-- > 0;)
        if (myItems[i].second == item)
            myItems.erase(myItems.begin() + long(i));
}

bool
UI_HotkeyManager::handleKey(const std::string &key)
{
    const std::string symbol = findCustomSymbol(key);
    if (symbol.empty())
        return false;
    // Picking may run a script that changes the bindings: pick a copy.
    std::vector<UI_MenuItem *> items;
    for (const auto &b : myItems)
        if (b.first == symbol)
            items.push_back(b.second);
    for (UI_MenuItem *item : items)
        item->pick();
    // A key whose symbol has no bound item counts as unused.
    return !items.empty();
}
