#ifndef UI_TEXTVIEW_H
#define UI_TEXTVIEW_H

// A read-only view of a long plain text, scrolled, in one widget however
// many lines it has.

#include "UI_Feel.h"

#include <string>

class UI_TextView : public UI_Feel
{
public:
    explicit UI_TextView(const char *text = "");
    const char *className() const override { return "UI_TextView"; }

    void setText(const std::string &text);
    const std::string &getText() const { return myText; }

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    std::string myText;
};

#endif
