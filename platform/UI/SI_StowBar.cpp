/*
 * Shows or hides a bar's contents according to one value that the handle and the bar both bind to.
 * An announced change arrives in valueChanged, and update works out the visibility again from the
 * value.
 */
#include "SI_StowBar.h"

#include "UI_TriggerButton.h"
#include "UI_Value.h"

SI_StowBar::SI_StowBar(UI_Value *unstow, UI_Feel *contents)
    : UI_Feel(ROW), myHandle(new UI_TriggerButton("", UI_TriggerButton::TOGGLE)), myContents(contents)
{
    myHandle->setFixedSize(0.08, 0.2);
    myHandle->setHelp("Stow or open the bar");
    myHandle->setValue(unstow);
    appendChild(myHandle);
    appendChild(myContents);
    setValue(unstow);
    // Nothing has been announced yet, so the handle is told of the starting value directly.
    if (unstow)
        myHandle->valueChanged(unstow);
    update();
}

bool
SI_StowBar::isStowed() const
{
    // Without a value the bar counts as open.
    return getValue() && getValue()->getInt() == 0;
}

void
SI_StowBar::setStowed(bool stowed)
{
    if (UI_Value *v = getValue())
    {
        v->setValue(stowed ? 0.0 : 1.0);
        v->changed();
    }
}

void
SI_StowBar::hideEntirelyOnStow(bool on)
{
    myHideEntirely = on;
    update();
}

void
SI_StowBar::valueChanged(UI_Value *)
{
    update();
}

void
SI_StowBar::update()
{
    const bool stowed = isStowed();
    if (myContents)
        myContents->setShown(!stowed);
    myHandle->setShown(!(stowed && myHideEntirely));
}
