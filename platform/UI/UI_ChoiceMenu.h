#ifndef UI_CHOICEMENU_H
#define UI_CHOICEMENU_H

// A drop-down of a menu value's entries showing the chosen one.  A choice
// the user makes sets the value's index and announces it; the program's
// own changes (setValue, then refresh) only redraw it.  It takes the
// keyboard only when clicked, so a window's keys stay the window's.

#include "UI_Feel.h"

class UI_StringList;

class UI_ChoiceMenu : public UI_Feel
{
public:
    explicit UI_ChoiceMenu(UI_StringList *list);
    const char *className() const override { return "UI_ChoiceMenu"; }

    // What a choice by the user does (the widget calls it; tests may too).
    void choose(int index);
    void redraw() override;

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    UI_StringList *myList;
    bool myFilling;
};

#endif
