/*
 * Connects a menu entry to its bound value and to the hotkey manager. The manager holds a plain
 * pointer to a registered item, and myRegistered records that it must be taken back.
 */
#include "UI_MenuItem.h"

#include "UI_HotkeyManager.h"
#include "UI_Value.h"

UI_MenuItem::UI_MenuItem(const char *label, int lookType)
    : myLabel(label ? label : ""), myLookType(lookType), myRegistered(false)
{
}

UI_MenuItem::~UI_MenuItem()
{
    if (myRegistered)
        UI_HotkeyManager::getInstance().unbindItem(this);
}

void
UI_MenuItem::assignHotkey(const char *symbol, bool registerIt)
{
    // Unbinding first keeps the item from answering to its former symbol, or twice to the same
    // one.
    if (myRegistered)
        UI_HotkeyManager::getInstance().unbindItem(this);
    myHotkey = symbol ? symbol : "";
    myRegistered = registerIt && !myHotkey.empty();
    if (myRegistered)
        UI_HotkeyManager::getInstance().bindItem(myHotkey.c_str(), this);
}

void
UI_MenuItem::pick()
{
    if (UI_Value *v = getValue())
    {
        v->setValue(1.0);
        v->changed();
    }
}
