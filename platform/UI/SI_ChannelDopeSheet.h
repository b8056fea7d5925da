#ifndef SI_CHANNELDOPESHEET_H
#define SI_CHANNELDOPESHEET_H

// A dope sheet over channel rows: each key of a row's channels is a cell
// on the frame of its time (frame = time x rate + 1).  The selection is a
// row and a span of frames; its cells are the keys in the span.  A left
// press on a cell of an editable row selects it (shift extends the span,
// a drag widens it); a press inside the selection and a drag shifts its
// cells by whole frames (with ctrl: stretches them, the selection's first
// frame staying), made on release: saveUndoState, the keys move,
// channelChanged.  A move that would put two keys of a channel on one
// frame is refused.  Elsewhere the
// left button scrubs: frameChanged with reason 2 while it moves and 3 on
// release.  Rows come from the look; editing needs key editing on and the
// row's editable bit.

#include "OP_MultiChannel.h"
#include "SI_DopeSheet.h"

#include <functional>
#include <vector>

class CH_Channel;

class SI_ChannelDopeSheet : public SI_DopeSheet
{
public:
    explicit SI_ChannelDopeSheet(void *errorManager = nullptr);
    ~SI_ChannelDopeSheet() override;
    const char *className() const override { return "SI_ChannelDopeSheet"; }

    // The channel groups edited (the subclass fills them).
    std::vector<OP_MultiChannel> &getRows() { return myRows; }

    // Frames per second of the keys (the channel manager's).
    virtual double getFrameRate() const;

    // Key editing on or off.
    void changeEditKeyState(bool on);
    bool getEditKeyState() const { return myEditKeys; }

    // The selection: a row, the span of frames and whether it is on.
    void setSelection(int row, double first, double last);
    bool hasSelection() const { return mySelecting; }
    int getSelectedRow() const { return mySelectedRow; }
    double getSelectionFirst() const { return mySelFirst; }
    double getSelectionLast() const { return mySelLast; }
    // Frames of the selected keys (with the drag's shift).
    void getSelectedKeyFrames(std::vector<double> &frames) const;
    // Frames the drag in progress moves by (0: none); whether it
    // stretches.
    int getDragShift() const { return myDragShift; }
    bool isStretching() const { return myDrag == STRETCH; }
    // Whether row may be edited now.
    bool isRowEditable(int row) const;

    // Moves the selected keys by whole frames (as a drag does); false
    // when nothing moved.
    bool shiftSelection(int frames);
    // Moves the selection's last frame by frames, the keys between spread
    // in proportion from its first frame (to whole frames).
    bool stretchSelection(int frames);
    // The whole selected row (row 0 when none is) becomes the selection.
    void selectAll();
    void clearSelection();
    // The display range becomes the selection's span.
    void homeToSelection();
    // The selection's span shrinks to the first and last key within it.
    void snapSelection();

    // Called before the keys change, and after.
    virtual void saveUndoState() {}
    virtual void channelChanged() {}
    // After the selection changed: the subclass may clear it.
    virtual void validateSelection() {}
    // The frame the user scrubbed to (reason 2 dragging, 3 released).
    virtual void frameChanged(double frame, int reason) { setCurrentFrame(frame, reason); }

    void mousePress(double frame, int row, int modifiers) override;
    void mouseDrag(double frame, int row, int modifiers) override;
    void mouseRelease(double frame, int row, int modifiers) override;

protected:
    // Resets the selection state without a redraw.
    void clearPendingSelection();

private:
    bool moveSelection(const std::function<double(double)> &to, double newFirst, double newLast);
    CH_Channel *rowChannel(int row, int i) const;
    int rowChannels(int row) const;
    double keyFrame(const CH_Channel *c, int k) const;

    enum Drag
    {
        NONE,
        SCRUB,
        SELECT,
        SHIFT,
        STRETCH
    };
    std::vector<OP_MultiChannel> myRows;
    double mySelFirst;
    double mySelLast;
    double myAnchor;
    double myDragFrom;
    int mySelectedRow;
    int myDragShift;
    Drag myDrag;
    bool mySelecting;
    bool myEditKeys;
};

#endif
