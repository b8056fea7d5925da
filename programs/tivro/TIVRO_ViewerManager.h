#ifndef TIVRO_VIEWERMANAGER_H
#define TIVRO_VIEWERMANAGER_H

// One window of the flipbook viewer: its 2D view and playback bar, the
// title and sequence menu, the frame range and rate of the sources, and
// the rule that every window shows the same sources.

#include "IMGUI_ViewerManager.h"
#include "UI_StringList.h"
#include "UI_Value.h"

#include <memory>
#include <string>

class PXL_Raster;
class TIVRO_ImageSource;
class TIVRO_Playback;
class TIVRO_SourceFile;
class UI_Manager;
class UI_Window;

class TIVRO_ViewerManager : public IMGUI_ViewerManager
{
public:
    // The interface file, found along the general path.
    static const char *const theUIFile;

    TIVRO_ViewerManager();
    ~TIVRO_ViewerManager() override;
    const char *className() const override { return "TIVRO_ViewerManager"; }

    // Creates, builds and opens a window (argc 0: not the first).  Null
    // when the window could not be built (reported).
    static TIVRO_ViewerManager *createViewer(UI_Manager *uims, int argc, const char **argv);
    // The window was closed: the program ends with the last one.
    void removeViewer();
    // Whether the first window's start-up ended the program (status).
    static bool startupEnded(int &status);

    void initApplication(UI_Manager *uims, int argc, const char **argv) override;
    void open(int state);
    bool isBuilt() const { return myWindow != nullptr; }

    // Adds to (removes from) every window.
    void addSource(std::shared_ptr<TIL_ImageSource> source) override;
    void removeSource(int index) override;
    void setTemplateSourceByName(const char *name);
    void getSourceNames(std::vector<std::string> &names) const;
    // The view as the user sees it, written to file (replaced safely);
    // false, reported, when there is no image or the file cannot be
    // written.
    bool saveViewportImage(const char *file);
    void refresh(bool viewsOnly) override;
    void gotoTime(float t) override;
    void frameRangeChanged(float first, float last) override;
    void sourcesChanged() override { updateSequenceMenu(); }
    void updateFrameRange(int frame);
    void setBarRange(int first, int last);
    void setFrameRate(float rate);
    void syncRateValues();

    void updateSequenceMenu();
    void updateTitle(TIL_ImageSource *source);
    // "Tivro", or "Tivro - " and the source's name with its frame number
    // as "*".
    static std::string titleFor(TIL_ImageSource *source);
    UI_Window *getMainWindow() const { return myWindow; }
    UI_Feel *getViewFeel() const { return myViewFeel; }
    const UI_StringList &getSequenceMenu() const { return mySeq; }
    TIVRO_Playback *getPlaybar() const { return myBar; }
    int getMissingFrameMode() const { return myMissingMode; }
    void setMissingFrameMode(int mode) { myMissingMode = mode; }
    // The image the view shows now and its frame (null: none).
    std::shared_ptr<const PXL_Raster> currentImage(int &frame);
    // Runs a script file through the command manager as one quoted word.
    static bool runScript(const std::string &path);
    // "source <path>", the path one quoted word.
    static std::string sourceCommand(const std::string &path);

private:
    bool findUIFile(std::string &path) const;

    // The bar, owned here until the window takes it.
    std::unique_ptr<TIVRO_Playback> myOwnBar;
    TIVRO_Playback *myBar;
    std::unique_ptr<TIVRO_SourceFile> myTemplate;
    UI_Manager *myManager;
    UI_Window *myWindow;
    UI_Feel *myViewFeel;
    UI_Value myOpenState;
    UI_Value myFps;
    UI_Value myRealTime;
    UI_Value myStatus;
    UI_StringList mySeq;
    int myMissingMode;
    int myNumber;
};

#endif
