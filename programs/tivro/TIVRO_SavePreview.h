#ifndef TIVRO_SAVEPREVIEW_H
#define TIVRO_SAVEPREVIEW_H

// The save-preview dialog: writes what a viewer window shows to image
// files, the current frame or every frame of a range with a step, named
// from a pattern with a frame marker.  A message sums up the run.

#include "AP_Interface.h"
#include "UI_Value.h"

#include <string>

class TIVRO_WindowContext;
class UI_Window;

class TIVRO_SavePreview : public AP_Interface
{
public:
    static const char *const theUIFile;

    explicit TIVRO_SavePreview(TIVRO_WindowContext *viewer);
    ~TIVRO_SavePreview() override;
    const char *className() const override { return "TIVRO_SavePreview"; }
    void initApplication(UI_Manager *uims, int argc, const char **argv) override;

    // Takes the range of the window's source and shows the dialog.
    void open();
    bool isOpen() const { return myOpen.getInt() != 0; }
    // The save button.
    void save();

    UI_Value &fileName() { return myFileName; }
    UI_Value &useRange() { return myUseRange; }
    UI_Value &frameStart() { return myStart; }
    UI_Value &frameEnd() { return myEnd; }
    UI_Value &frameStep() { return myStep; }
    // The last summary ("" when none was shown).
    const std::string &getSummary() const { return mySummary; }

protected:
    // Writes the window's image to name.
    virtual bool writeImage(const char *name);

private:
    TIVRO_WindowContext *myViewer;
    UI_Window *myWindow;
    UI_Value myOpen, mySave, myUseRange, myStart, myEnd, myStep, myFileName;
    std::string mySummary;
};

#endif
