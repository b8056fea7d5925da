#ifndef SI_FILECHOOSER_H
#define SI_FILECHOOSER_H

// A file name typed into a line: Enter (or setPath) sets the bound text
// value and announces the change.  The filter mask says which kinds of
// file the chooser offers (1 images, 64 audio); this stand-in keeps it.

#include "UI_Feel.h"

#include <string>

class SI_FileChooser : public UI_Feel
{
public:
    SI_FileChooser(int width = 8, const char *label = nullptr, int flags = 1);
    const char *className() const override { return "SI_FileChooser"; }

    void setFilterMask(int mask) { myMask = mask; }
    int getFilterMask() const { return myMask; }
    // Sets the path (and the bound value, announced).
    void setPath(const char *path);
    const std::string &getPath() const { return myPath; }
    void valueChanged(UI_Value *value) override;

protected:
    QWidget *makeWidget(QWidget *parent) override;
    bool takesFocus() const override { return true; }

private:
    std::string myPath;
    std::string myLabel;
    int myMask;
};

#endif
