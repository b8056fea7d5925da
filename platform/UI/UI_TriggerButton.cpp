/*
 * Turns Qt's button signals into changes of the bound value. Both kinds end in press, which flips
 * myDown for a toggle, brings the widget into line, then sets and announces the value.
 * valueChanged takes myDown back from the value.
 */
#include "UI_TriggerButton.h"

#include "UI_Value.h"

#include <QPushButton>

UI_TriggerButton::UI_TriggerButton(const char *label, int buttonType, int)
    : myLabel(label ? label : ""), myType(buttonType), myDown(false)
{
}

void
UI_TriggerButton::press()
{
    if (myType == TOGGLE)
        myDown = !myDown;
    if (QPushButton *b = qobject_cast<QPushButton *>(peekWidget()))
        if (b->isCheckable() && b->isChecked() != myDown)
        {
            // When press is called from code, the widget still shows the old state. Unblocked,
            // setChecked would emit toggled, call press again and flip myDown back.
            const bool blocked = b->blockSignals(true);
            b->setChecked(myDown);
            b->blockSignals(blocked);
        }
    if (UI_Value *v = getValue())
    {
        v->setValue(myType == TOGGLE ? (myDown ? 1.0 : 0.0) : 1.0);
        v->changed();
    }
}

void
UI_TriggerButton::valueChanged(UI_Value *value)
{
    if (myType == TOGGLE)
        myDown = value->getInt() != 0;
}

QWidget *
UI_TriggerButton::makeWidget(QWidget *parent)
{
    QPushButton *b = new QPushButton(QString::fromUtf8(myLabel.c_str()), parent);
    b->setFocusPolicy(Qt::StrongFocus);
    // Keeps Return in a dialog from pressing this button.
    b->setAutoDefault(false);
    if (myType == TOGGLE)
    {
        b->setCheckable(true);
        b->setChecked(myDown);
        QObject::connect(b, &QPushButton::toggled, [this](bool) { press(); });
    }
    else
        QObject::connect(b, &QPushButton::clicked, [this](bool) { press(); });
    return b;
}
