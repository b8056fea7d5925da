#ifndef UI_TRIGGERBUTTON_H
#define UI_TRIGGERBUTTON_H

// A push button bound to a value.  A toggle (TOGGLE) sets the value to 1
// or 0 as it is pressed in or out; a momentary button (MOMENTARY) sets it
// to 1 at each press; either then announces the change.  The keyboard
// works as with any push button: Tab moves the focus, Space presses.

#include "UI_Feel.h"

#include <string>

class UI_TriggerButton : public UI_Feel
{
public:
    enum
    {
        TOGGLE = 2,
        MOMENTARY = 3
    };

    UI_TriggerButton(const char *label, int buttonType, int lookType = 100);
    const char *className() const override { return "UI_TriggerButton"; }

    // What a press does (the widget calls it; tests may too).
    void press();
    bool isDown() const { return myDown; }
    void valueChanged(UI_Value *value) override;

protected:
    QWidget *makeWidget(QWidget *parent) override;
    bool takesFocus() const override { return true; }

private:
    std::string myLabel;
    int myType;
    bool myDown;
};

#endif
