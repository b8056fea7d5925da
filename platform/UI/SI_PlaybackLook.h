#ifndef SI_PLAYBACKLOOK_H
#define SI_PLAYBACKLOOK_H

// How a dope sheet under a playback bar draws: a strip of frame ticks on
// top, then one band per row with a cell on every frame that holds a key
// of the row's channels.  Selected cells (shifted by a drag in progress)
// and the underlay frames of kind 2 are drawn in their own colours, the
// current frame as a line across.  Rows whose editable bit is off, or
// all rows while key editing is off, are drawn grey.  Heights are in
// interface units.

#include "UI_Look.h"

#include <cstddef>
#include <vector>

class CH_MultiChannel;
class SI_ChannelDopeSheet;

class SI_PlaybackLook : public UI_Look
{
public:
    // Kinds of underlay frames: 2 keys to be marked, 3 every key frame.
    enum { UNDERLAY_MARKED = 2, UNDERLAY_KEYS = 3 };

    explicit SI_PlaybackLook(SI_ChannelDopeSheet *sheet);
    ~SI_PlaybackLook() override;
    const char *className() const override { return "SI_PlaybackLook"; }

    SI_ChannelDopeSheet *getSheet() const { return mySheet; }

    // The rows (not owned) and whether each may be edited.
    void setRows(const std::vector<CH_MultiChannel *> &rows, const std::vector<bool> &editable);
    int getNumRows() const { return int(myRows.size()); }
    CH_MultiChannel *getRow(int i) const { return myRows[size_t(i)]; }
    bool isRowEditable(int i) const;
    void setKeyEditing(bool on) { myKeyEditing = on; }
    bool getKeyEditing() const { return myKeyEditing; }

    void setPreferredCellHeight(double units) { myCellHeight = units; }
    void setPreferredTickHeight(double units) { myTickHeight = units; }
    int getCellPixels() const;
    int getTickPixels() const;
    void setMode(int mode) { myMode = mode; }
    int getMode() const { return myMode; }

    // Frames of a kind between first and last (inclusive) for the rows
    // from row on (all rows: -1).  Kind 3: every key's frame; other kinds:
    // none.
    virtual void getUnderlayKeyFrames(std::vector<float> &frames, float first, float last, int row,
                                      int kind);

    // The row at a height from the top (-1: the tick strip or below the
    // rows).
    int rowAt(int yFromTop) const;

    void render(RE_Render *r, short x, short y, short width, short height, void *data) override;
    void getPreferredSizes(int &minw, int &minh, int &prefw, int &maxw, int &prefh, int &maxh) override;

    // Cell colours (0-255 RGB), for whoever reads the screen.
    static const unsigned char theKeyColor[3];
    static const unsigned char theSelectedColor[3];
    static const unsigned char theMarkedColor[3];
    static const unsigned char theLockedColor[3];

private:
    SI_ChannelDopeSheet *mySheet;
    std::vector<CH_MultiChannel *> myRows;
    std::vector<bool> myEditable;
    double myCellHeight;
    double myTickHeight;
    int myMode;
    bool myKeyEditing;
};

#endif
