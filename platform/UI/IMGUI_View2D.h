#ifndef IMGUI_VIEW2D_H
#define IMGUI_VIEW2D_H

// The 2D view of a viewer: draws the image of the current frame centred
// at the zoom factor over black.  It shows the chosen plane ("A" the
// alpha as grey, any other the colour) and, with a component chosen,
// that component alone as grey.  With the difference display on, the
// image is combined with the compare image of the same frame (see
// DiffMode).  When the setting CORVANE_TIVRO_FRAMELOG
// names a file, every frame drawn appends "frame seconds" to it (seconds
// since the process started, on the monotonic clock).

#include "IMGUI_Viewport2D.h"
#include "UI_Look.h"

#include <functional>
#include <memory>
#include <string>

class PXL_Raster;

class IMGUI_View2D : public UI_Look
{
public:
    // The image to draw (null: none) and the frame number it shows.
    typedef std::function<std::shared_ptr<const PXL_Raster>(int &frame)> ImageFn;

    IMGUI_View2D();
    const char *className() const override { return "IMGUI_View2D"; }

    enum { MAX_VIEWPORTS = 16 };

    void setImageFunction(ImageFn fn) { myImage = std::move(fn); }
    // The background image at a frame (null: none); drawn under the
    // image of a viewport with transparency on.
    typedef std::function<std::shared_ptr<const PXL_Raster>(IMGUI_Viewport2D *port, int frame)>
        BackgroundFn;
    void setBackgroundFunction(BackgroundFn fn) { myBackgroundFn = std::move(fn); }
    // Where the user presses (or drags) on the image: its pixel, row 0 the
    // top row.
    typedef std::function<void(int x, int y)> MouseFn;
    void setMouseFunction(MouseFn fn) { myMouseFn = std::move(fn); }
    void mouseEvent(int x, int y, int width, int height) override;
    // Viewport i (null beyond the ones that exist: this view has one).
    IMGUI_Viewport2D *getViewport(int i) { return i == 0 ? &myPort : nullptr; }
    // The part of the image picked (in 0-1 units, or in pixels).
    void setSelectionRegion(float x1, float y1, float x2, float y2, bool inPixels);
    bool getSelectionRegion(float region[4], bool &inPixels) const;
    void setZoomFactor(float zoom) { myZoom = zoom > 0 ? zoom : 1.0f; }
    float getZoomFactor() const { return myZoom; }
    void setGamma(float gamma) { myGamma = gamma; }
    float getGamma() const { return myGamma; }
    void setPixelAspectDisplay(bool on) { myAspectDisplay = on; }
    // The component of the plane shown alone (0 red .. 3 alpha, -1 all);
    // kept for the viewer, which redraws after planeSelectChanged.
    void setPlaneComponent(int component) { myComponent = component >= -1 && component <= 3 ? component : -1; }
    int getPlaneComponent() const { return myComponent; }
    void planeSelectChanged() {}
    // The plane shown (null or empty: the colour).
    void setDisplayPlane(const char *name) { myPlane = name ? name : ""; }

    // The difference display.  A is the image, B the compare image:
    // COMPARE |A - B|, SUBTRACT A - B (at least 0), SPLIT_H A left of
    // the column at factor x width and B from there, SPLIT_V A above the
    // row at factor x height and B below, BLEND A + (B - A) x factor,
    // HIGHLIGHT A with the pixels where some component differs by more
    // than factor x 255 in red.  Pixels beyond B are transparent black.
    enum DiffMode { COMPARE, SUBTRACT, SPLIT_H, SPLIT_V, BLEND, HIGHLIGHT };
    typedef std::function<std::shared_ptr<const PXL_Raster>(int frame)> CompareFn;
    void setCompareFunction(CompareFn fn) { myCompareFn = std::move(fn); }
    void setDiff(bool on, int mode, float factor);
    bool getDiffEnable() const { return myDiffOn; }
    // The shown image made from A and B (both RGBA8; out takes A's size).
    static void combine(const PXL_Raster &a, const PXL_Raster &b, int mode, float factor,
                        PXL_Raster &out);

    // Fit: the zoom that shows the whole image in the view's area,
    // keeping its aspect (done at the next draw when no area is known
    // yet).  Home: 1:1, centred; with extents, zoomed out to fit when the
    // image is larger than the area.
    void fit();
    void home(bool extents);

    void getPreferredSizes(int &minw, int &minh, int &prefw, int &maxw, int &prefh,
                           int &maxh) override;
    void render(RE_Render *r, short x, short y, short width, short height, void *data) override;

    // Draws the view at the size of its image into out (row 0 the top);
    // false when there is no image.  Not a frame shown: nothing is logged.
    bool renderRaster(PXL_Raster &out);

    // Appends one line to the frame log (when set).
    static void logFrame(int frame);

private:
    // The pixels to draw for the image: difference, plane, component.
    const PXL_Raster *prepare(const PXL_Raster *img, int frame, std::unique_ptr<PXL_Raster> &keep);
    void fitPending(int imgW, int imgH);

    void draw(RE_Render *r, short x, short y, short width, short height,
              const std::shared_ptr<const PXL_Raster> &img, int frame);

    ImageFn myImage;
    BackgroundFn myBackgroundFn;
    MouseFn myMouseFn;
    int myShownW = 0;
    int myShownH = 0;
    IMGUI_Viewport2D myPort;
    float myRegion[4];
    bool myRegionSet;
    bool myRegionInPixels;
    float myZoom;
    float myGamma;
    bool myAspectDisplay;
    int myComponent = -1;
    std::string myPlane;
    CompareFn myCompareFn;
    bool myDiffOn = false;
    int myDiffMode = COMPARE;
    float myDiffFactor = 0.5f;
    // The last area drawn into, and a fit or home waiting for an area.
    int myAreaW = 0;
    int myAreaH = 0;
    enum { NONE, FIT, HOME_EXTENTS } myPending = NONE;
};

#endif
