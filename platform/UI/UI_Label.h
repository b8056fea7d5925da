#ifndef UI_LABEL_H
#define UI_LABEL_H

// A text cell with its own colours (the interface's constant colours) and
// an optional border.

#include "UI_Text.h"

class UI_Label : public UI_Text
{
public:
    UI_Label(const char *text = "", int fgcolor = 11, int bgcolor = 23, bool border = false);
    const char *className() const override { return "UI_Label"; }

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    int myFg;
    int myBg;
    bool myBorder;
};

#endif
