#ifndef SI_STOWBAR_H
#define SI_STOWBAR_H

// A bar that can be stowed: a narrow handle beside its contents, bound to
// an unstow value (1 open, 0 stowed).  Pressing the handle flips the value
// and announces it; stowed, the contents are hidden and the handle stays,
// unless the bar hides entirely on stow, when the handle goes too.

#include "UI_Feel.h"

class UI_TriggerButton;
class UI_Value;

class SI_StowBar : public UI_Feel
{
public:
    // Takes the contents.
    SI_StowBar(UI_Value *unstow, UI_Feel *contents);
    const char *className() const override { return "SI_StowBar"; }

    // Sets the unstow value and announces it.
    void setStowed(bool stowed);
    bool isStowed() const;
    void hideEntirelyOnStow(bool on);
    bool getHideEntirelyOnStow() const { return myHideEntirely; }
    UI_Feel *getContents() const { return myContents; }
    UI_TriggerButton *getHandle() const { return myHandle; }
    void valueChanged(UI_Value *value) override;

private:
    void update();

    UI_TriggerButton *myHandle;
    UI_Feel *myContents;
    bool myHideEntirely = false;
};

#endif
