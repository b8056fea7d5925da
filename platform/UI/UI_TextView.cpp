/*
 * Holds a long text and shows it read-only; setText works before the widget exists, as makeWidget
 * fills it from myText.
 */
#include "UI_TextView.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

UI_TextView::UI_TextView(const char *text) : myText(text ? text : "") {}

void
UI_TextView::setText(const std::string &text)
{
    myText = text;
    // Passing the length keeps text that follows a zero byte.
    if (QPlainTextEdit *e = qobject_cast<QPlainTextEdit *>(peekWidget()))
        e->setPlainText(QString::fromUtf8(myText.data(), int(myText.size())));
}

QWidget *
UI_TextView::makeWidget(QWidget *parent)
{
    QPlainTextEdit *e = new QPlainTextEdit(parent);
    e->setReadOnly(true);
    // Unwrapped lines in a fixed-width font keep columns aligned.
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    e->setMinimumSize(480, 360);
    e->setPlainText(QString::fromUtf8(myText.data(), int(myText.size())));
    return e;
}
