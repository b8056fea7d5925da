#ifndef UI_MENU_H
#define UI_MENU_H

// A menu of items, shown under its label in a window's menu bar
// (SI_MainMenu::appendMenu).  The menu does not own its items.

#include <string>
#include <vector>

class UI_Feel;
class UI_MenuItem;

class UI_Menu
{
public:
    explicit UI_Menu(const char *label);
    ~UI_Menu();
    UI_Menu(const UI_Menu &) = delete;
    UI_Menu &operator=(const UI_Menu &) = delete;

    const std::string &getLabel() const { return myLabel; }
    // Appends an item (feels that are not menu items are ignored).
    void addItem(UI_Feel *item);
    int entries() const { return int(myItems.size()); }
    UI_MenuItem *getItem(int i) const { return myItems[size_t(i)]; }

private:
    std::string myLabel;
    std::vector<UI_MenuItem *> myItems;
};

#endif
