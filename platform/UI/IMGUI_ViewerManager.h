#ifndef IMGUI_VIEWERMANAGER_H
#define IMGUI_VIEWERMANAGER_H

// One image-viewer window's model: the image sources it shows (shared
// with the process's other viewers through the subclass), the source of
// its viewport, its 2D view and a template source.  Every viewer of the
// process is in theManagers, in creation order; theImageCache is the one
// cache of decoded images.

#include "AP_Interface.h"
#include "IMGUI_DiffDialog.h"
#include "IMGUI_ProfileDialog.h"
#include "TIL_ImageCache.h"
#include "UI_Value.h"

#include <memory>
#include <string>
#include <vector>

class IMGUI_Histogram;
class IMGUI_View2D;
class TIL_ImageSource;

class IMGUI_ViewerManager : public AP_Interface
{
public:
    static std::vector<IMGUI_ViewerManager *> theManagers;
    static TIL_ImageCache theImageCache;

    explicit IMGUI_ViewerManager(const char *name);
    ~IMGUI_ViewerManager() override;
    const char *className() const override { return "IMGUI_ViewerManager"; }

    virtual void addSource(std::shared_ptr<TIL_ImageSource> source);
    virtual void removeSource(int index);
    // Sources a and b change places (nothing when either is out of range).
    void swapSources(int a, int b);
    int getNumSources() const { return int(mySources.size()); }
    TIL_ImageSource *getSource(int i) const { return mySources[size_t(i)].get(); }
    std::shared_ptr<TIL_ImageSource> getSourcePtr(int i) const { return mySources[size_t(i)]; }
    // The viewport's source (-1: none).
    int getCurrentSourceIndex() const { return myCurrent; }
    void setCurrentSourceIndex(int i);
    TIL_ImageSource *getCurrentSource() const;

    void setTemplateSource(TIL_ImageSource *source) { myTemplate = source; }
    TIL_ImageSource *getTemplateSource() const { return myTemplate; }

    IMGUI_View2D *getView2D() const { return myView.get(); }
    IMGUI_Histogram *getHistogram() const { return myHistogram.get(); }
    void setZoomFactor(float zoom);
    // The plane the view shows (its name and array index), redrawn when
    // asked.
    void setDisplayPlane(const char *name, int index, bool redraw);
    const std::string &getDisplayPlane() const { return myPlane; }
    int getDisplayPlaneIndex() const { return myPlaneIndex; }
    IMGUI_ProfileDialog &getProfileDialog() { return myProfileDialog; }
    // The 2D view fits its image to its area, keeping the aspect.
    void fitViewer(bool initial);
    // The difference display between the current source and the template
    // source, with the diff dialog's method and slider position.
    IMGUI_DiffDialog &getDiffDialog() { return myDiffDialog; }
    void setDiffEnable(bool on);
    bool getDiffEnable() const { return myDiffOn; }
    // The diff settings or the compared sources changed: the view takes
    // them and redraws.
    void compareChanged(void *originator);
    // The editor beside the view: 0 none, 1 the time line, 2 the graph.
    void setEditor(int editor) { myEditor = editor >= 0 && editor <= 2 ? editor : 0; }
    int getEditor() const { return myEditor; }
    static void clearImageCache();
    // The progress of the image being received, a fraction shown by the
    // window's progress bar (redrawn when asked).
    void setProgress(float fraction, bool redraw)
    {
        myProgress.setValue(double(fraction));
        if (redraw)
            myProgress.refresh();
    }
    float getProgress() const { return float(myProgress.getFloat()); }
    UI_Value &getProgressValue() { return myProgress; }

    // The bars around the view, each with its value "<name>barValue" (1
    // shown); a bar may have a feel of this viewer's window.
    enum Bar
    {
        BAR_MAIN,
        BAR_MENU,
        BAR_TOOL,
        BAR_DISPLAY,
        BAR_CONTROL,
        BAR_AUDIO,
        BAR_PLAY,
        BAR_INSPECT,
        BAR_DIFF,
        NUM_BARS
    };
    static const char *getBarValueName(int bar);
    UI_Value &getBarValue(int bar) { return myBarValues[size_t(bar)]; }
    void setBarFeel(int bar, UI_Feel *feel) { myBarFeels[size_t(bar)] = feel; }
    UI_Feel *getBarFeel(int bar) const { return myBarFeels[size_t(bar)]; }
    // The interface's unstow value of a bar (not owned; null lets go):
    // barOpenedClosed follows it.
    void holdUnstowValue(int bar, UI_Value *unstow);
    UI_Value *getUnstowValue(int bar) const { return myUnstow[size_t(bar)]; }
    // An unstow value changed: its bar's value takes it (announced when it
    // differs) and the bar's feel shows while it is 1.
    void barOpenedClosed(UI_Value *unstow);
    // Each bar's state: 1 shown, 0 stowed, 2 stowed out of sight.  A bar's
    // value and unstow value become (state == 1), announced when they
    // differ; its feel shows at 1.
    virtual void setLayout(int menubar, int mainbar, int toolbar, int displaybar, int controlbar,
                           int inspectbar, int diffbar, int playbar, int audiobar);

    virtual void gotoTime(float t) = 0;
    virtual void frameRangeChanged(float first, float last) = 0;
    virtual void refresh(bool viewsOnly) = 0;
    // The sources changed.
    virtual void sourcesChanged() {}
    // A frame of a source was taken out: the views show the change.
    virtual void removeFrame(TIL_ImageSource *, int) { refresh(false); }

private:
    void showBar(int bar, bool open);

    std::vector<std::shared_ptr<TIL_ImageSource>> mySources;
    std::unique_ptr<IMGUI_View2D> myView;
    std::unique_ptr<IMGUI_Histogram> myHistogram;
    TIL_ImageSource *myTemplate;
    int myCurrent;
    std::string myPlane = "C";
    int myPlaneIndex = 0;
    int myEditor = 0;
    IMGUI_ProfileDialog myProfileDialog;
    IMGUI_DiffDialog myDiffDialog{this};
    bool myDiffOn = false;
    UI_Value myProgress{0.0};
    UI_Value myBarValues[NUM_BARS] = {UI_Value(1.0), UI_Value(1.0), UI_Value(1.0), UI_Value(1.0), UI_Value(1.0),
                                      UI_Value(1.0), UI_Value(1.0), UI_Value(1.0), UI_Value(1.0)};
    UI_Feel *myBarFeels[NUM_BARS] = {};
    UI_Value *myUnstow[NUM_BARS] = {};
};

#endif
