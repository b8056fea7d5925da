/*
 * Holds the text apart from its label, so it can be set before the widget exists; setText and
 * valueChanged then update both.
 */
#include "UI_Text.h"

#include "UI_Value.h"

#include <QLabel>

UI_Text::UI_Text(const char *text) : myText(text ? text : "") {}

void
UI_Text::setText(const char *text)
{
    myText = text ? text : "";
    if (QLabel *l = qobject_cast<QLabel *>(peekWidget()))
        l->setText(QString::fromUtf8(myText.c_str()));
}

void
UI_Text::valueChanged(UI_Value *value)
{
    setText(value->getString().c_str());
}

QWidget *
UI_Text::makeWidget(QWidget *parent)
{
    QLabel *l = new QLabel(QString::fromUtf8(myText.c_str()), parent);
    // Otherwise Qt might take text with tags for rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}
