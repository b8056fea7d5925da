#ifndef TIVRO_VIEWERMANAGER_H
#define TIVRO_VIEWERMANAGER_H

// One window of the flipbook viewer: its 2D view and playback bar, the
// title and sequence menu, the frame range and rate of the sources, and
// the rule that every window shows the same sources.

#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_StringList.h"
#include "UI_Value.h"

#include <memory>
#include <string>

class AP_Interface;
class IMGUI_FileDialog;
class IMGUI_Viewport2D;
class SI_FileChooser;
class PXL_Raster;
class SI_FileHistoryMenu;
class SI_MainMenu;
class SI_StowBar;
class TIVRO_AudioPanel;
class TIVRO_ImageSource;
class TIVRO_LoadFile;
class TIVRO_Playback;
class TIVRO_SavePreview;
class TIVRO_SourceFile;
class UI_Manager;
class UI_Menu;
class UI_Window;

class TIVRO_ViewerManager : public IMGUI_ViewerManager, public TIVRO_WindowContext
{
public:
    // The interface file, found along the general path.
    static const char *const theUIFile;

    // A window on the command line's settings record, or on settings.
    TIVRO_ViewerManager();
    explicit TIVRO_ViewerManager(TIVRO_SettingsRecord &settings);
    ~TIVRO_ViewerManager() override;
    const char *className() const override { return "TIVRO_ViewerManager"; }

    // The window's side of TIVRO_WindowContext.
    IMGUI_ViewerManager &manager() override { return *this; }
    const IMGUI_ViewerManager &manager() const override { return *this; }
    TIVRO_SettingsRecord &settings() override { return mySettings; }
    TIVRO_SourceFile *backgroundSource() const override { return getBackgroundSource(); }
    TIVRO_WindowContext *openAnotherWindow(UI_Manager *uims) override;
    void setStatus(const char *text) override;

    // Creates, builds and opens a window (argc 0: not the first).  Null
    // when the window could not be built (reported).
    static TIVRO_ViewerManager *createViewer(UI_Manager *uims, int argc, const char **argv);
    static TIVRO_ViewerManager *createViewer(UI_Manager *uims, int argc, const char **argv,
                                             TIVRO_SettingsRecord &settings);
    // The window was closed: the program ends with the last one.
    void removeViewer();
    // Whether the first window's start-up ended the program (status).
    static bool startupEnded(int &status);

    void initApplication(UI_Manager *uims, int argc, const char **argv) override;
    void open(int state);
    bool isBuilt() const override { return myWindow != nullptr; }

    // The load-file dialog (made on first use), opened in open (true) or
    // merge mode.
    void openLoadDialog(bool openMode) override;
    TIVRO_LoadFile *getLoadDialog() override;
    // At start-up: asks for files when the window shows none and does not
    // listen for images.
    void openLoadDialogWhenEmpty();
    // Loads the file chosen in the recent-files menu.
    void openRecentFile();
    SI_MainMenu *getMainMenu() const { return myMainMenu.get(); }
    // The custom menu entries go into menu.
    void addCustomMenuItems(UI_Menu *menu);
    // The save-preview dialog, made on first use.
    TIVRO_SavePreview *getSavePreview() override;
    SI_FileHistoryMenu *getRecentFilesMenu() const override { return myRecentFiles.get(); }
    // Adds to (removes from) every window.
    void addSource(std::shared_ptr<TIL_ImageSource> source) override;
    void removeSource(int index) override;
    // A source's images changed: the bar follows it, and the view redraws
    // once per change of what it shows.
    void sourceUpdated(TIVRO_ImageSource *source, bool adjust) override;
    void setTemplateSourceByName(const char *name);
    void getSourceNames(std::vector<std::string> &names) const;
    // The process background image: a file source of the background file
    // (looked up on the picture path), made again at every load; none
    // when the file is empty.
    void loadBackground() override;
    static TIVRO_SourceFile *getBackgroundSource();
    // The background at a frame for a viewport whose background is on.
    std::shared_ptr<const PXL_Raster> getBackgroundImage(IMGUI_Viewport2D *port, int frame);
    // The background file value changed.
    void backgroundChanged() override;
    // The view as the user sees it, written to file (replaced safely);
    // false, reported, when there is no image or the file cannot be
    // written.
    bool saveViewportImage(const char *file) override;
    void refresh(bool viewsOnly) override;
    void gotoTime(float t) override;
    void frameRangeChanged(float first, float last) override;
    void sourcesChanged() override { updateSequenceMenu(); }
    void updateFrameRange(int frame) override;
    void setBarRange(int first, int last) override;
    void setFrameRate(float rate) override;
    void syncRateValues() override;

    // Hides (shows) the menu bar and the playback bar around the view.
    void toggleInterface() override;
    bool isInterfaceHidden() const { return myHidden; }
    // "tivro.fullscreen" changed: the view alone covers the screen.
    void fullScreenChanged();
    UI_Value &getFullScreenValue() { return myFullScreen; }
    UI_Value &getToggleUIValue() { return myToggleUI; }
    UI_Value &getTopmostValue() override { return myTopmost; }
    // Every window's "status.val".
    static void setStatusText(const char *text);
    // The play mode (0 loop, 1 once, 2 zigzag) into "loop.val"; other
    // modes are ignored.
    void setLoopValue(int mode) override;
    const UI_StringList &getLoopValue() const { return myLoop; }
    const UI_Value &getStatusValue() const { return myStatus; }
    void updateSequenceMenu() override;
    // The user chose an entry of "seq.val": the view shows that source.
    void sequenceChosen();
    // Source n (clamped) into the view.
    void selectSequence(int ignored, int n);
    void updateTitle(TIL_ImageSource *source);
    // "Tivro", or "Tivro - " and the source's name with its frame number
    // as "*".
    static std::string titleFor(TIL_ImageSource *source);
    UI_Window *getMainWindow() const override { return myWindow; }
    UI_Feel *getViewFeel() const override { return myViewFeel; }
    const UI_StringList &getSequenceMenu() const { return mySeq; }
    TIVRO_Playback *getPlaybar() const override { return myBar; }
    int getMissingFrameMode() const override { return myMissingMode; }
    void setMissingFrameMode(int mode) override { myMissingMode = mode; }
    // The image the view shows now and its frame (null: none).
    std::shared_ptr<const PXL_Raster> currentImage(int &frame);
    // Runs a script file through the command manager as one quoted word.
    static bool runScript(const std::string &path);
    // "source <path>", the path one quoted word.
    static std::string sourceCommand(const std::string &path);

    // The audio panel (made on first use), shown with the stored audio
    // settings.
    void openAudioPanel() override;
    TIVRO_AudioPanel *getAudioPanel() const { return myAudioPanel.get(); }
    // "audiofile.val", "audioframe.val", "audiotime.val", "volume.val" or
    // "mute.val" changed: the audio settings take them.
    void applyAudioValues();
    // The audio settings changed: the values show them.
    void showAudioValues();
    // The port whose source the save dialog takes (the viewer shows one
    // port, 0).
    int getSavingPort() const override { return mySavingPort; }
    void setSavingPort(int port) override { mySavingPort = port; }
    // The save dialog (made on first use) on the saving port's source: its
    // frame at the current time, or its sequence.  False when the port
    // shows no source.
    bool saveFrame() override;
    bool saveSequence() override;
    IMGUI_FileDialog *getFileDialog();
    // "bgload.val" = 1 shows the background file chooser; its pick becomes
    // the background file ("bgfile.val") and closes it.
    SI_FileChooser *getBackgroundChooser() const { return myBgChooser; }
    // "addcomment.val" = 1 shows the comment editor ("commentedit.gad",
    // its text in getCommentText); "applycomment.val" applies it.
    UI_Value &getCommentText() override { return myCommentText; }
    void applyComment();
    // The value of a hotkey symbol sent by the menu ("keypress").
    UI_Value &getKeypressValue() { return myKeypress; }
    // The gadgets "tivro.setcorvaneframe.gad" and "tivro.exportblocking.gad".
    void enableHostFrameGadget(bool on) override;
    void enableExportBlockingGadget(bool on) override;
    // "tivro.togglehelp" changed: the process's popup help follows it.
    void helpToggled();
    // The base's bars, then the menu, play and audio bars' stow bars
    // ("menubar", "playbar", "audiobar"): at state 2 a stowed bar is out
    // of sight.
    void setLayout(int menubar, int mainbar, int toolbar, int displaybar, int controlbar, int inspectbar,
                   int diffbar, int playbar, int audiobar) override;

private:
    // The first window reads the command line and makes its sources: false
    // when that ended the program.
    bool readCommandLine(UI_Manager *uims, int argc, const char **argv);
    void buildWindow(UI_Manager *uims, UI_Feel *menuBar);
    void addInterests();

    // The bar, owned here until the window takes it.
    std::unique_ptr<TIVRO_Playback> myOwnBar;
    TIVRO_Playback *myBar;
    std::unique_ptr<TIVRO_SourceFile> myTemplate;
    std::unique_ptr<TIVRO_LoadFile> myLoadDialog;
    std::unique_ptr<SI_MainMenu> myMainMenu;
    std::unique_ptr<UI_Menu> myCustomMenu;
    std::unique_ptr<TIVRO_SavePreview> mySavePreview;
    std::unique_ptr<SI_FileHistoryMenu> myRecentFiles;
    UI_Manager *myManager;
    UI_Window *myWindow;
    UI_Feel *myViewFeel;
    UI_Value myOpenState;
    UI_Value myFps;
    UI_Value myRealTime;
    UI_Value myStatus;
    UI_Value myBackgroundFile;
    UI_StringList mySeq;
    UI_StringList myLoop;
    UI_Value myDoubleBuffer;
    UI_Value myToggleUI;
    UI_Value myTopmost;
    UI_Value myFullScreen;
    UI_Value myHelp;
    std::unique_ptr<TIVRO_AudioPanel> myAudioPanel;
    UI_Value myAudioFile;
    UI_Value myAudioFrame;
    UI_Value myAudioTime;
    UI_Value myVolume;
    UI_Value myMute;
    UI_Value myKeypress;
    int mySavingPort = 0;
    std::unique_ptr<IMGUI_FileDialog> myFileDialog;
    UI_Value myBgLoad{0.0};
    // The chooser, owned here until its window takes it.
    std::unique_ptr<SI_FileChooser> myOwnBgChooser;
    SI_FileChooser *myBgChooser = nullptr;
    UI_Window *myBgWindow = nullptr;
    UI_Value myAddComment{0.0};
    UI_Value myApplyComment{0.0};
    UI_Value myCommentText{""};
    UI_Window *myCommentWindow = nullptr;
    bool myShowingAudio = false;
    UI_Value myHostFrameGadget;
    UI_Value myExportBlockingGadget;
    SI_StowBar *myMenuBar;
    SI_StowBar *myAudioStow = nullptr;
    SI_StowBar *myPlayStow = nullptr;
    UI_Value myAudioOptions{0.0};
    UI_Feel *mySeqMenu;
    bool myHidden;
    TIVRO_SettingsRecord &mySettings;
    int myMissingMode;
    int myNumber;
};

#endif
