#ifndef UI_MENUITEM_H
#define UI_MENUITEM_H

// One entry of a menu: a label, a value it sets to 1 and announces when
// picked (from the menu or by its hotkey), and the hotkey symbol it
// answers to.  Menus show it; it draws no cell of its own.

#include "UI_Feel.h"

#include <string>

class UI_MenuItem : public UI_Feel
{
public:
    UI_MenuItem(const char *label, int lookType);
    ~UI_MenuItem() override;
    const char *className() const override { return "UI_MenuItem"; }

    const std::string &getLabel() const { return myLabel; }
    int getLookType() const { return myLookType; }

    // The item answers to the hotkey symbol; with registerIt the process
    // hotkey manager sends the symbol's key to it.
    void assignHotkey(const char *symbol, bool registerIt);
    const std::string &getHotkey() const { return myHotkey; }

    // What choosing the item does: its value becomes 1 and is announced.
    void pick();

private:
    std::string myLabel;
    std::string myHotkey;
    int myLookType;
    bool myRegistered;
};

#endif
