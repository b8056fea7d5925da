#ifndef UI_TEXT_H
#define UI_TEXT_H

// A cell showing one line of text.

#include "UI_Feel.h"

#include <string>

class UI_Text : public UI_Feel
{
public:
    explicit UI_Text(const char *text = "");
    const char *className() const override { return "UI_Text"; }

    void setText(const char *text);
    const std::string &getText() const { return myText; }
    // Shows the bound value's text when it changes.
    void valueChanged(UI_Value *value) override;

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    std::string myText;
};

#endif
