/*
 * Collects items in the order added; a null or another kind of feel is dropped.
 */
#include "UI_Menu.h"

#include "UI_MenuItem.h"

UI_Menu::UI_Menu(const char *label) : myLabel(label ? label : "") {}

UI_Menu::~UI_Menu() = default;

void
UI_Menu::addItem(UI_Feel *item)
{
    if (UI_MenuItem *m = dynamic_cast<UI_MenuItem *>(item))
        myItems.push_back(m);
}
