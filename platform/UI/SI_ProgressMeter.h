#ifndef SI_PROGRESSMETER_H
#define SI_PROGRESSMETER_H

// A progress bar with a line of text over it.  The progress value is a
// fraction (drawn clamped to 0..1); the text value is shown as it is.

#include "UI_Feel.h"

class SI_ProgressMeter : public UI_Feel
{
public:
    SI_ProgressMeter(UI_Value *progress, UI_Value *text, int borderType = 2, int color = 7);
    ~SI_ProgressMeter() override;
    const char *className() const override { return "SI_ProgressMeter"; }

    UI_Value *getProgressValue() const { return myProgress; }
    UI_Value *getTextValue() const { return myText; }
    int getColor() const { return myColor; }
    int getBorderType() const { return myBorder; }

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    UI_Value *myProgress;
    UI_Value *myText;
    int myBorder;
    int myColor;
};

#endif
