#ifndef TIVRO_SEQUENCEUI_H
#define TIVRO_SEQUENCEUI_H

// One row of the sequence list: the settings of one image source (or of
// one member of a compound, or of the background image) as values, and
// the handlers that put changed values back into the source.

#include "AP_Interface.h"
#include "UI_Value.h"

#include <memory>
#include <string>

class IMGUI_FileDialog;
class TIL_ImageSource;
class TIVRO_CompoundSource;
class TIVRO_ImageSource;
class TIVRO_SequenceList;
class UI_Feel;

class TIVRO_SequenceUI : public AP_Interface
{
public:
    static const char *const theUIFile;

    TIVRO_SequenceUI(TIVRO_SequenceList *owner, std::shared_ptr<TIL_ImageSource> source,
                     int index, bool background, bool member, int memberStart = 0);
    ~TIVRO_SequenceUI() override;
    const char *className() const override { return "TIVRO_SequenceUI"; }
    void initApplication(UI_Manager *, int, const char **) override {}

    // The values from the source (announced when notify).
    void loadFromSource(bool notify);
    // Lock and range, start override: the values into the source.
    void rangeChanged();
    void startChanged();
    // The source's frames become every window's play range.
    void assignFrameRange();
    void setCompare(bool on);
    void setCurrent(bool on);

    // Play range (first, last) of a sequence of length frames from start
    // at rate, in a viewer at viewerRate.
    static void rangeInViewer(float start, int length, float rate, float viewerRate, int &first,
                              int &last);

    TIVRO_ImageSource *getSource() const { return mySource; }
    int getIndex() const { return myIndex; }
    bool isBackground() const { return myBackground; }
    bool isMember() const { return myMember; }
    UI_Value &value(const char *name);

    TIVRO_SequenceList *getOwner() const { return myOwner; }
    // The combined sequence of a member row.
    void setParent(TIVRO_CompoundSource *parent) { myParent = parent; }

    // The row's gadgets, bound to its values (the caller takes them).
    // Gadgets a row may not use are greyed: a member's range, rate and
    // compare, the background's delete, move and save, the first row's
    // move, the refresh and flip of a source not read from files.
    UI_Feel *makeRowFeel();
    // Whether the row may use the gadget of a value.
    bool isGadgetEnabled(const char *name) const;
    // The save button: the save dialog (made for the first window on first
    // use) opened on the sequence.  False for the background row.
    bool saveSequence();
    IMGUI_FileDialog *getSaveDialog() const { return mySaveDialog.get(); }
    // The buttons: the sequence (or member) leaves every window; the
    // source reads its files again; the sequence moves up one place.
    // Each asks the dialog to rebuild.
    void deleteSequence();
    void refreshSequence();
    void moveUp();

private:
    TIVRO_SequenceList *myOwner;
    TIVRO_CompoundSource *myParent;
    std::shared_ptr<TIL_ImageSource> myHeld;
    TIVRO_ImageSource *mySource;
    int myIndex;
    bool myBackground;
    bool myMember;
    UI_Value mySequenceName, myLockRange, myStartFrame, myEndFrame, myFrameRate, myFrameStep,
        myOverrideStart, myRangeStart, myHoldFrame, myCompare, myCurrent, myChildFlag,
        myAspectRatio, myFlip, myDelete, myRefresh, myReorder, myAssign, mySave;
    std::unique_ptr<IMGUI_FileDialog> mySaveDialog;
};

#endif
