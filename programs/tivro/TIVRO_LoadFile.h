#ifndef TIVRO_LOADFILE_H
#define TIVRO_LOADFILE_H

// The dialog that loads one image file or one file sequence into a viewer:
// the name typed into its chooser is looked at (frame range, resolution),
// and "load" builds a file source and places it by mode: 0 open (replace
// every source), 1 merge, 2 insert before and 3 append to a sequence (the
// sequence becomes a compound of both).  loadFile does the same
// without showing the dialog.

#include "AP_Interface.h"
#include "TIL_Sequence.h"
#include "UI_StringList.h"
#include "UI_Value.h"

#include <memory>
#include <string>

class SI_FileChooser;
class TIL_ImageSource;
class TIVRO_SourceFile;
class TIVRO_WindowContext;
class UI_Window;

class TIVRO_LoadFile : public AP_Interface
{
public:
    static const char *const theUIFile;

    explicit TIVRO_LoadFile(TIVRO_WindowContext *viewer);
    ~TIVRO_LoadFile() override;
    const char *className() const override { return "TIVRO_LoadFile"; }
    void initApplication(UI_Manager *, int, const char **) override {}

    void openDialog(int mode, TIL_ImageSource *target);
    bool isOpen() const { return myOpenState.getInt() != 0; }
    // Loads path as the user would; false (reported) when nothing loads.
    bool loadFile(const char *path, int mode, TIL_ImageSource *target, bool buffered,
                  bool setRange, int start, int end);

    // The name with its first "$F" (and its digits) replaced by frame,
    // zero-filled to the digits' width.
    static std::string singleImageName(const std::string &path, int frame);
    // Every frame variable replaced by 1 zero-filled to its width.
    static std::string firstFrameName(const std::string &path);
    // The size of a resolution-menu entry.
    static float resolutionScale(int entry);

    UI_Value &value(const char *name);
    SI_FileChooser *getChooser() const { return myChooser; }
    UI_Window *getWindow() const { return myWindow; }
    bool cannotLoad() const { return myCannotLoad; }

private:
    // Appends (mode 3) or inserts (2) src into the target sequence, made
    // a compound; false when there is no target.
    bool joinSequence(const std::shared_ptr<TIVRO_SourceFile> &src);
    void analyseName();
    bool load();
    void setResolutionFields(bool asFloats);

    TIVRO_WindowContext *myViewer;
    UI_Window *myWindow;
    SI_FileChooser *myChooser;
    UI_Value myOpenState, myLoad, myCancel, myStart, myEnd, myStep, myRangeLock, mySizeLock;
    UI_Value myXres, myYres, myFlip, myBuffered, myPath;
    UI_StringList myRangeMenu, myResMenu;
    TIL_Sequence myPreview;
    TIL_ImageSource *myTarget;
    int myMode;
    bool myOpenedByProgram;
    bool myCannotLoad;
};

#endif
