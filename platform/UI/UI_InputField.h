#ifndef UI_INPUTFIELD_H
#define UI_INPUTFIELD_H

// A labelled line that edits a value: a number (whole numbers unless
// told otherwise) or a text.  Enter, or leaving the line, sets the value
// and announces it; a refresh of the value shows its new contents.

#include "UI_Feel.h"

#include <string>

class UI_InputField : public UI_Feel
{
public:
    enum Kind
    {
        INTEGER,
        FLOAT,
        TEXT
    };
    UI_InputField(const char *label, UI_Value *value, Kind kind = INTEGER);
    const char *className() const override { return "UI_InputField"; }

    // What the user's entry does (the widget calls it; tests may too):
    // false, leaving the value, for a number that does not read.
    bool enter(const char *text);
    void redraw() override;

protected:
    QWidget *makeWidget(QWidget *parent) override;
    bool takesFocus() const override { return true; }

private:
    std::string text() const;

    std::string myLabel;
    Kind myKind;
};

#endif
