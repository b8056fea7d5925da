/*
 * Takes the plain text label that UI_Text makes and styles it with two constant colours, centred
 * text and an optional border.
 */
#include "UI_Label.h"

#include "RE_Render.h"

#include <QLabel>

UI_Label::UI_Label(const char *text, int fgcolor, int bgcolor, bool border)
    : UI_Text(text), myFg(fgcolor), myBg(bgcolor), myBorder(border)
{
}

QWidget *
UI_Label::makeWidget(QWidget *parent)
{
    // Relies on UI_Text::makeWidget returning a QLabel; the cast is not checked.
    QLabel *l = static_cast<QLabel *>(UI_Text::makeWidget(parent));
    auto css = [](int index) {
        float r, g, b;
        RE_Render::getConstantColor(index).getRGB(&r, &g, &b);
        // name() gives the "#rrggbb" form that style sheets read.
        return QColor::fromRgbF(r, g, b).name();
    };
    l->setStyleSheet(QString("QLabel { color: %1; background: %2; %3 }")
                         .arg(css(myFg), css(myBg), myBorder ? "border: 1px solid;" : ""));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(60);
    return l;
}
