#ifndef IMGUI_FILEDIALOG_H
#define IMGUI_FILEDIALOG_H

// A dialog that writes a source's images to files: one frame (mode 1) or
// the frames of a range with a step (mode 2, the source's sequence when
// opened), named from a pattern whose frame marker takes each frame
// (TIL_FileIterator) and each replaced safely.  It asks before a file is
// overwritten and after a write failed, then hands the counts and the
// names not written to the completion function.  It keeps the source only
// while something else holds it.

#include "UI_Value.h"

#include <functional>
#include <memory>
#include <string>

class IMGUI_ViewerManager;
class PXL_Raster;
class TIL_ImageSource;
class UI_Window;

class IMGUI_FileDialog
{
public:
    typedef std::function<void(int written, int failed, const std::string &failedFiles)> Completed;
    enum { SAVE_FRAME = 1, SAVE_SEQUENCE = 2 };
    // Patterns are cut at this length.
    enum { MAX_PATTERN = 4096 };

    explicit IMGUI_FileDialog(IMGUI_ViewerManager *viewer);
    ~IMGUI_FileDialog();
    IMGUI_FileDialog(const IMGUI_FileDialog &) = delete;
    IMGUI_FileDialog &operator=(const IMGUI_FileDialog &) = delete;

    // Takes the source's frames (a sequence's whole range, or its first
    // frame) and shows the window titled title and the source's name.
    void open(const std::shared_ptr<TIL_ImageSource> &source, const char *title, int mode);
    void close();
    bool isOpen() const { return myOpen.getInt() != 0; }
    const std::string &getTitle() const { return myTitle; }
    IMGUI_ViewerManager *getViewer() const { return myViewer; }
    int getMode() const { return myMode; }
    void setCompleted(Completed fn) { myCompleted = std::move(fn); }

    // The save button: false when a file was not written.
    bool save();

    UI_Value &fileName() { return myFileName; }
    UI_Value &frameStart() { return myStart; }
    UI_Value &frameEnd() { return myEnd; }
    UI_Value &frameStep() { return myStep; }

    // Writes an RGBA raster to name, replaced safely (its extension picks
    // the format); error is the replacer's reason when it was not opened
    // or not committed.
    enum RasterWrite
    {
        RASTER_WRITTEN,
        RASTER_UNOPENED,
        RASTER_UNWRITTEN,
        RASTER_UNCOMMITTED
    };
    static RasterWrite writeRaster(const PXL_Raster &raster, const char *name, std::string &error);

private:
    bool writeFrame(TIL_ImageSource &source, int frame, const char *name);
    void buildWindow();

    IMGUI_ViewerManager *myViewer;
    std::weak_ptr<TIL_ImageSource> mySource;
    UI_Window *myWindow;
    UI_Value myOpen, mySave, myFileName, myStart, myEnd, myStep;
    Completed myCompleted;
    std::string myTitle;
    int myMode;
};

#endif
