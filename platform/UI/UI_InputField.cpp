/*
 * Edits a bound value through a line of text. text() formats the value by kind for the widget, and
 * editingFinished sends the typed line to enter, which parses it, stores it and announces the
 * change. redraw goes the other way and puts the value's text back into the line.
 */
#include "UI_InputField.h"

#include "UI_Value.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

UI_InputField::UI_InputField(const char *label, UI_Value *value, Kind kind)
    : myLabel(label ? label : ""), myKind(kind)
{
    setValue(value);
}

std::string
UI_InputField::text() const
{
    const UI_Value *v = getValue();
    if (!v)
        return "";
    if (myKind == TEXT)
        return v->getString();
    char buf[64];
    if (myKind == INTEGER)
        std::snprintf(buf, sizeof(buf), "%d", v->getInt());
    else
        std::snprintf(buf, sizeof(buf), "%g", v->getFloat());
    return buf;
}

bool
UI_InputField::enter(const char *text)
{
    UI_Value *v = getValue();
    if (!v || !text)
        return false;
    if (myKind == TEXT)
        v->setValue(text);
    else
    {
        // The whole entry must be a number, apart from trailing blanks: "12 " passes, "12x" stops
        // at the x and is refused, and "1e999" is refused through ERANGE.
        char *end = nullptr;
        errno = 0;
        const double d = std::strtod(text, &end);
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        if (end == text || (end && *end) || errno == ERANGE || !std::isfinite(d) ||
            (myKind == INTEGER && (d < -2147483648.0 || d > 2147483647.0)))
        {
            // The value is unchanged, so this replaces the refused entry with its text.
            redraw();
            return false;
        }
        // Whole numbers are cut towards zero: 3.7 becomes 3 and -3.7 becomes -3.
        v->setValue(myKind == INTEGER ? std::trunc(d) : d);
    }
    v->changed();
    return true;
}

void
UI_InputField::redraw()
{
    if (QWidget *w = peekWidget())
        if (QLineEdit *e = w->findChild<QLineEdit *>("field"))
            e->setText(QString::fromUtf8(text().c_str()));
}

QWidget *
UI_InputField::makeWidget(QWidget *parent)
{
    QWidget *w = new QWidget(parent);
    QHBoxLayout *box = new QHBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    if (!myLabel.empty())
        box->addWidget(new QLabel(QString::fromUtf8(myLabel.c_str()), w));
    QLineEdit *e = new QLineEdit(QString::fromUtf8(text().c_str()), w);
    // redraw finds the line by this name, so the two must change together.
    e->setObjectName("field");
    e->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the outer widget lands in the line.
    w->setFocusProxy(e);
    QObject::connect(e, &QLineEdit::editingFinished, [this, e] { enter(e->text().toUtf8().constData()); });
    box->addWidget(e, 1);
    return w;
}
