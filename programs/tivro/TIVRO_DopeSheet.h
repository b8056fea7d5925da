#ifndef TIVRO_DOPESHEET_H
#define TIVRO_DOPESHEET_H

// The dope sheet under a playback bar: one row holding the bar's "frames"
// channel, a cell on every frame that has an image.  Moving cells re-times
// the source (its applyBlocking); each move is one step of the process's
// undo history.  The right-button menu and the hotkeys snap, select the
// row, clear the selection and home the view to the selection, to all the
// keys or to the bar's frame range; "h.undo" and "h.redo" step the undo
// history.

#include "SI_ChannelDopeSheet.h"
#include "UI_Value.h"

#include <string>

class CH_Channel;
class TIVRO_DopeSheetLook;
class TIVRO_ImageSource;
class TIVRO_Playback;
class TIVRO_WindowContext;

class TIVRO_DopeSheet : public SI_ChannelDopeSheet
{
public:
    // The interface file, found along the general path or beside the
    // program: the menu's values by name.
    static const char *const theUIFile;

    TIVRO_DopeSheet(TIVRO_Playback *bar, TIVRO_WindowContext *viewer);
    ~TIVRO_DopeSheet() override;
    const char *className() const override { return "TIVRO_DopeSheet"; }

    // The source and channel shown (either may be null).
    void setChannel(TIVRO_ImageSource *source, CH_Channel *channel);
    TIVRO_ImageSource *getSource() const { return mySource; }
    CH_Channel *getChannel() const { return myChannel; }
    TIVRO_Playback *getPlaybar() const { return myBar; }
    TIVRO_WindowContext *getViewer() const { return myViewer; }
    TIVRO_DopeSheetLook *getDopeLook();

    // The display range: every key, or the bar's start to end time.
    void homeAll();
    void homeFrameRange();

    double getFrameRate() const override;
    void doRender(RE_Render *r, int width, int height) override;
    void saveUndoState() override;
    void validateSelection() override;
    void frameChanged(double frame, int reason) override;
    // 1 when the hotkey symbol is one of the sheet's, else 0.
    int handleHotkey(const std::string &symbol);
    void snapSelectionToKeys();
    void channelChanged() override;

    // Sets the menu's values from an interface script (unknown names are
    // skipped); false, with the reason, when the file cannot be read or
    // does not parse.
    bool loadInterface(const std::string &path, std::string &error);
    // The menu's value of a name (null when none).
    UI_Value *getMenuValue(const std::string &name);

    // Whether the sheet still exists (its undo records ask).
    static bool isAlive(const TIVRO_DopeSheet *sheet);

private:
    // A menu value was picked.
    void menuPicked(UI_Value *value);

    TIVRO_Playback *myBar;
    TIVRO_WindowContext *myViewer;
    TIVRO_ImageSource *mySource;
    CH_Channel *myChannel;
    UI_Value myHomeSelection;
    UI_Value myHomeAll;
    UI_Value myHomeRange;
    UI_Value mySelectRow;
    UI_Value mySnap;
    UI_Value myClearSelection;
};

#endif
