#ifndef TIVRO_WINDOWCONTEXT_H
#define TIVRO_WINDOWCONTEXT_H

// What the sources, the dialogs, the playback bar and the command code need
// of the window they belong to.  The window implements it and hands itself
// to what it makes; nothing else needs the window's own class.

#include "TIVRO_SettingsRecord.h"

#include <vector>

class IMGUI_ViewerManager;
class SI_FileHistoryMenu;
class TIVRO_ImageSource;
class TIVRO_LoadFile;
class TIVRO_Playback;
class TIVRO_SavePreview;
class TIVRO_SourceFile;
class UI_Feel;
class UI_Manager;
class UI_Value;
class UI_Window;

class TIVRO_WindowContext
{
public:
    virtual ~TIVRO_WindowContext() = default;

    // The window as the interface framework sees it: its sources, view,
    // values and gadgets.
    virtual IMGUI_ViewerManager &manager() = 0;
    virtual const IMGUI_ViewerManager &manager() const = 0;
    // The settings record the window was made with.
    virtual TIVRO_SettingsRecord &settings() = 0;

    // Redraws the view (viewsOnly) or the view and the bars.
    virtual void refresh(bool viewsOnly) = 0;
    // A source's images changed: the bar follows it (adjust: its range too).
    virtual void sourceUpdated(TIVRO_ImageSource *source, bool adjust) = 0;
    // The sources' frame range into the bar, the current frame at frame
    // (-1 keeps it).
    virtual void updateFrameRange(int frame) = 0;
    // The bar's range and current frame, first to last.
    virtual void setBarRange(int first, int last) = 0;
    // The bar's rate (frames per second) and the rate values.
    virtual void setFrameRate(float rate) = 0;
    // The rate and real-time values follow the bar.
    virtual void syncRateValues() = 0;
    // The play mode (0 loop, 1 once, 2 zigzag) into the loop menu.
    virtual void setLoopValue(int mode) = 0;
    // The sequence menu and the title follow the sources.
    virtual void updateSequenceMenu() = 0;
    // The playback bar (null before the window has one).
    virtual TIVRO_Playback *getPlaybar() const = 0;
    // How a missing frame shows (0 closest, 1 previous, 2 next, 3 black).
    virtual int getMissingFrameMode() const = 0;
    virtual void setMissingFrameMode(int mode) = 0;

    // The process background: the file source (null: none), loaded again
    // from the background file, and the window's value of it changed.
    virtual TIVRO_SourceFile *backgroundSource() const = 0;
    virtual void loadBackground() = 0;
    virtual void backgroundChanged() = 0;
    // The view as the user sees it, written to file; false (reported) when
    // there is no image or the file cannot be written.
    virtual bool saveViewportImage(const char *file) = 0;
    virtual SI_FileHistoryMenu *getRecentFilesMenu() const = 0;
    // The gadgets "tivro.setcorvaneframe.gad" and "tivro.exportblocking.gad".
    virtual void enableHostFrameGadget(bool on) = 0;
    virtual void enableExportBlockingGadget(bool on) = 0;

    // Whether the window was built (an interface exists), its window and
    // the view's gadget.
    virtual bool isBuilt() const = 0;
    virtual UI_Window *getMainWindow() const = 0;
    virtual UI_Feel *getViewFeel() const = 0;
    // Another window on the same sources (null when it cannot be built).
    virtual TIVRO_WindowContext *openAnotherWindow(UI_Manager *uims) = 0;
    // The dialogs, made on first use: load (open or merge mode), save
    // preview, audio; the frame and sequence saves of the saving port
    // (false when it shows no source).
    virtual void openLoadDialog(bool openMode) = 0;
    virtual TIVRO_LoadFile *getLoadDialog() = 0;
    virtual TIVRO_SavePreview *getSavePreview() = 0;
    virtual void openAudioPanel() = 0;
    virtual int getSavingPort() const = 0;
    virtual void setSavingPort(int port) = 0;
    virtual bool saveFrame() = 0;
    virtual bool saveSequence() = 0;
    // The comment editor's text and the topmost value.
    virtual UI_Value &getCommentText() = 0;
    virtual UI_Value &getTopmostValue() = 0;
    // Hides (shows) the menu bar and the playback bar around the view.
    virtual void toggleInterface() = 0;
    // The status line ("status.val").
    virtual void setStatus(const char *text) = 0;

    // The viewer's windows, in the order they were made; the first (null:
    // none).
    static std::vector<TIVRO_WindowContext *> everyWindow();
    static TIVRO_WindowContext *firstWindow();
    // Every window's status line.
    static void setEveryStatus(const char *text);
    // A gadget on or off, redrawn when that changes.
    static void enableFeel(UI_Feel *feel, bool on);
    // The settings record of window, or the command line's when there is
    // no window (sources and panels made alone).
    static TIVRO_SettingsRecord &settingsOf(TIVRO_WindowContext *window);
};

#endif
