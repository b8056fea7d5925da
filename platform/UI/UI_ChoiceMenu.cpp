/*
 * Keeps a combo box and a menu value in step. A user's pick goes to choose, which sets the value
 * and announces it; redraw goes the other way and refills the box from the list. myFilling is
 * raised around each fill, so choose ignores calls made meanwhile.
 */
#include "UI_ChoiceMenu.h"

#include "UI_StringList.h"

#include <QComboBox>

UI_ChoiceMenu::UI_ChoiceMenu(UI_StringList *list) : myList(list), myFilling(false)
{
    setValue(list);
}

void
UI_ChoiceMenu::choose(int index)
{
    if (myFilling || !myList || index < 0 || index >= myList->entries())
        return;
    myList->setValue(double(index));
    myList->changed();
}

namespace
{
void
fill(QComboBox *box, const UI_StringList *list)
{
    box->clear();
    for (int i = 0; i < list->entries(); ++i)
        box->addItem(QString::fromUtf8((*list)(i).c_str()));
    // An index past the last entry leaves the box with nothing selected.
    box->setCurrentIndex(list->getInt() < list->entries() ? list->getInt() : -1);
}
} // namespace

void
UI_ChoiceMenu::redraw()
{
    QComboBox *box = qobject_cast<QComboBox *>(peekWidget());
    if (!box || !myList)
        return;
    myFilling = true;
    fill(box, myList);
    myFilling = false;
}

QWidget *
UI_ChoiceMenu::makeWidget(QWidget *parent)
{
    QComboBox *box = new QComboBox(parent);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    if (myList)
    {
        myFilling = true;
        fill(box, myList);
        myFilling = false;
    }
    // Qt sends activated for user picks, not for setCurrentIndex, so a refill announces nothing.
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), [this](int i) { choose(i); });
    return box;
}
