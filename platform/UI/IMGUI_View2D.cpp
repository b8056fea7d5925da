/*
 * Draws the viewer's image centred and zoomed, with an optional comparison, single-channel view,
 * gamma and background. render() for the screen and renderRaster() for a raster both fetch the
 * image from a callback and meet in draw(), which runs it through prepare() and the gamma table.
 * The fetched image is not altered: the first step that changes pixels makes a raster of its own,
 * and later steps reuse it. render() records the area's size for fit() and home(), and draw()
 * records the image's size for mouseEvent(), so those rely on an earlier draw.
 */
#include "IMGUI_View2D.h"

#include "IMG_Raster.h"
#include "PXL_Raster.h"
#include "RE_Render.h"
#include "TIL_CompOptions.h"

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <algorithm>

namespace
{
// Set as the program starts, so the logged times are seconds since then on a clock that does not
// jump.
const std::chrono::steady_clock::time_point theStart = std::chrono::steady_clock::now();
} // namespace

IMGUI_View2D::IMGUI_View2D()
    : myPort(this, "port0", 0, 0), myRegion{-1, -1, -1, -1}, myRegionSet(false),
      myRegionInPixels(false), myZoom(1.0f), myGamma(1.0f), myAspectDisplay(false)
{
}

void
IMGUI_View2D::setSelectionRegion(float x1, float y1, float x2, float y2, bool inPixels)
{
    myRegion[0] = x1;
    myRegion[1] = y1;
    myRegion[2] = x2;
    myRegion[3] = y2;
    myRegionInPixels = inPixels;
    myRegionSet = true;
}

bool
IMGUI_View2D::getSelectionRegion(float region[4], bool &inPixels) const
{
    for (int i = 0; i < 4; ++i)
        region[i] = myRegion[i];
    inPixels = myRegionInPixels;
    // The corners are copied out even when no region was set, so the result must be checked before
    // they are used.
    return myRegionSet;
}

void
IMGUI_View2D::getPreferredSizes(int &minw, int &minh, int &prefw, int &, int &prefh, int &)
{
    minw = minh = 64;
    int frame = 0;
    std::shared_ptr<const PXL_Raster> img = myImage ? myImage(frame) : nullptr;
    // The wish follows the zoom but not below 64: a width of 1920 at zoom 0.5 asks for 960, and
    // 100 asks for 64.
    prefw = img ? std::max(64, int(img->getXres() * myZoom)) : 320;
    prefh = img ? std::max(64, int(img->getYres() * myZoom)) : 240;
}

void
IMGUI_View2D::logFrame(int frame)
{
    const char *path = std::getenv("CORVANE_TIVRO_FRAMELOG");
    if (!path || !*path)
        return;
    static FILE *log = nullptr;
    static std::string open;
    // The variable is read on each call, so a new path takes effect at the next frame; a failed
    // open is tried again then too.
    if (!log || open != path)
    {
        if (log)
            std::fclose(log);
        log = std::fopen(path, "a");
        open = path;
        if (!log)
            return;
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - theStart).count();
    std::fprintf(log, "%d %.6f\n", frame, s);
    // Flushed per frame so that the log can be read while the viewer runs.
    std::fflush(log);
}

void
IMGUI_View2D::setDiff(bool on, int mode, float factor)
{
    myDiffOn = on;
    myDiffMode = mode >= COMPARE && mode <= HIGHLIGHT ? mode : COMPARE;
    myDiffFactor = std::isfinite(factor) ? std::min(1.0f, std::max(0.0f, factor)) : 0.5f;
}

void
IMGUI_View2D::combine(const PXL_Raster &a, const PXL_Raster &b, int mode, float factor,
                      PXL_Raster &out)
{
    const int w = a.getXres(), h = a.getYres();
    out.init(w, h);
    int x1, y1, x2, y2;
    a.getDataWindow(x1, y1, x2, y2);
    out.setDataWindow(x1, y1, x2, y2);
    static const uint8 none[4] = {0, 0, 0, 0};
    // A width of 200 with factor 0.25 splits at 50: columns 0 to 49 come from a and the rest from
    // b.
    const int splitX = int(std::floor(factor * w + 0.5f)), splitY = int(std::floor(factor * h + 0.5f));
    // The factor as a step of the 8-bit range: 0.2 gives 51, so a difference of 52 is marked, and
    // 0 marks any difference.
    const int threshold = int(std::floor(factor * 255.0f + 0.5f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8 *pa = a.getPixel(x, y);
            // The result has a's size; where b is smaller, its missing pixels count as transparent
            // black.
            const uint8 *pb = x < b.getXres() && y < b.getYres() ? b.getPixel(x, y) : none;
            uint8 *po = out.getPixel(x, y);
            switch (mode)
            {
            case COMPARE:
                for (int c = 0; c < 3; ++c)
                    po[c] = uint8(std::abs(int(pa[c]) - int(pb[c])));
                // Alpha is made opaque, since the difference of two equal alphas would be 0 and
                // hide the result over a background.
                po[3] = 255;
                break;
            case SUBTRACT:
                // Negative results stop at 0: 50 minus 80 gives 0 here, where COMPARE gives 30.
                for (int c = 0; c < 3; ++c)
                    po[c] = uint8(std::max(0, int(pa[c]) - int(pb[c])));
                po[3] = 255;
                break;
            case SPLIT_H:
                std::memcpy(po, x < splitX ? pa : pb, 4);
                break;
            case SPLIT_V:
                std::memcpy(po, y < splitY ? pa : pb, 4);
                break;
            case BLEND:
                for (int c = 0; c < 4; ++c)
                    po[c] = uint8(std::floor(pa[c] + (int(pb[c]) - int(pa[c])) * factor + 0.5f));
                break;
            // HIGHLIGHT comes here: the largest difference of the four channels decides, so a
            // change in alpha alone can mark a pixel.
            default:
            {
                int most = 0;
                for (int c = 0; c < 4; ++c)
                    most = std::max(most, std::abs(int(pa[c]) - int(pb[c])));
                static const uint8 red[4] = {255, 0, 0, 255};
                std::memcpy(po, most > threshold ? red : pa, 4);
                break;
            }
            }
        }
}

// The result points either at img or into keep, so both must outlive its use. The grey step works
// on the comparison when there is one, and copies img otherwise.
const PXL_Raster *
IMGUI_View2D::prepare(const PXL_Raster *img, int frame, std::unique_ptr<PXL_Raster> &keep)
{
    if (!img)
        return nullptr;
    const PXL_Raster *shown = img;
    if (myDiffOn && myCompareFn)
        if (std::shared_ptr<const PXL_Raster> b = myCompareFn(frame))
        {
            keep.reset(new PXL_Raster);
            combine(*img, *b, myDiffMode, myDiffFactor, *keep);
            shown = keep.get();
        }
    // One channel as grey: the alpha plane, or the chosen component.
    int grey = myComponent;
    // The alpha plane wins over a chosen component.
    if (myPlane == TIL_CompOptions::getAlphaName())
        grey = 3;
    if (grey >= 0)
    {
        if (!keep)
            keep.reset(new PXL_Raster(*img));
        uint8 *p = keep->getPixels();
        for (size_t i = 0; i < keep->getSize(); i += 4)
        {
            // The chosen channel is read before the three are written, and alpha is overwritten
            // afterwards because it may be the channel chosen.
            p[i] = p[i + 1] = p[i + 2] = p[i + size_t(grey)];
            p[i + 3] = 255;
        }
        shown = keep.get();
    }
    return shown;
}

void
IMGUI_View2D::fitPending(int imgW, int imgH)
{
    // The request stays pending until both the image and the area have a size; render() tries
    // again at each draw.
    if (myPending == NONE || imgW <= 0 || imgH <= 0 || myAreaW <= 0 || myAreaH <= 0)
        return;
    // The tighter side decides: an image of 1600 by 900 in an area of 800 by 600 gives 0.5, not
    // 0.67.
    const float fitZoom = std::min(myAreaW / float(imgW), myAreaH / float(imgH));
    // FIT may also enlarge, while HOME_EXTENTS just shrinks: in that area an image of 400 by 300
    // goes to zoom 2 with FIT but stays at 1 with HOME_EXTENTS.
    if (myPending == FIT || fitZoom < 1.0f)
        myZoom = fitZoom;
    myPending = NONE;
}

void
IMGUI_View2D::fit()
{
    myPending = FIT;
    int frame = 0;
    std::shared_ptr<const PXL_Raster> img = myImage && myAreaW > 0 ? myImage(frame) : nullptr;
    if (img)
        fitPending(img->getXres(), img->getYres());
}

void
IMGUI_View2D::home(bool extents)
{
    myZoom = 1.0f;
    myPending = NONE;
    if (!extents)
        return;
    myPending = HOME_EXTENTS;
    int frame = 0;
    std::shared_ptr<const PXL_Raster> img = myImage && myAreaW > 0 ? myImage(frame) : nullptr;
    if (img)
        fitPending(img->getXres(), img->getYres());
}

void
IMGUI_View2D::render(RE_Render *r, short x, short y, short width, short height, void *)
{
    int frame = 0;
    std::shared_ptr<const PXL_Raster> img = myImage ? myImage(frame) : nullptr;
    // The area must be stored before fitPending(), which divides it by the image's size.
    myAreaW = width;
    myAreaH = height;
    if (img)
        fitPending(img->getXres(), img->getYres());
    draw(r, x, y, width, height, img, frame);
    if (frame > 0 || img)
        logFrame(frame);
}

bool
IMGUI_View2D::renderRaster(PXL_Raster &out)
{
    int frame = 0;
    std::shared_ptr<const PXL_Raster> img = myImage ? myImage(frame) : nullptr;
    if (!img || img->getXres() <= 0 || img->getYres() <= 0)
        return false;
    const int w = int(img->getXres() * myZoom + 0.5), h = int(img->getYres() * myZoom + 0.5);
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536)
        return false;
    QImage target(w, h, QImage::Format_RGBA8888);
    {
        // The painter is scoped so that it has finished with the image before its rows are copied
        // out.
        QPainter p(&target);
        RE_Render r(&p, w, h);
        draw(&r, 0, 0, short(w), short(h), img, frame);
    }
    out.init(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.getPixel(0, y), target.constScanLine(y), size_t(w) * 4);
    return true;
}

void
IMGUI_View2D::draw(RE_Render *r, short x, short y, short width, short height,
                   const std::shared_ptr<const PXL_Raster> &img, int frame)
{
    r->setColor(0, 0, 0, 1);
    r->rectf(x, y, x + width, y + height);
    std::shared_ptr<const PXL_Raster> bg;
    if (myPort.getTransparency() && myPort.getBackground() && myBackgroundFn)
        bg = myBackgroundFn(&myPort, frame);
    // Without an image the background sets the size, so it can be shown alone.
    const PXL_Raster *size = img ? img.get() : bg.get();
    if (!size || size->getXres() <= 0 || size->getYres() <= 0)
        return;
    const int w = int(size->getXres() * myZoom + 0.5), h = int(size->getYres() * myZoom + 0.5);
    myShownW = size->getXres();
    myShownH = size->getYres();
    // The background is drawn over the image's place; the image's alpha
    // lets it through.
    // The display gamma brightens (above 1) or darkens the colour.
    std::unique_ptr<PXL_Raster> corrected;
    const PXL_Raster *shown = prepare(img.get(), frame, corrected);
    if (shown && myGamma > 0 && myGamma != 1.0f)
    {
        uint8 table[256];
        // The ends 0 and 255 stay put while the middle moves: with gamma 2, 64 becomes 128.
        for (int v = 0; v < 256; ++v)
            table[v] = uint8(std::floor(255.0 * std::pow(v / 255.0, 1.0 / myGamma) + 0.5));
        // If prepare() already made a raster it is corrected in place; otherwise the image is
        // copied first.
        if (!corrected)
            corrected.reset(new PXL_Raster(*img));
        uint8 *p = corrected->getPixels();
        for (size_t i = 0; i < corrected->getSize(); i += 4)
            for (int c = 0; c < 3; ++c)
                p[i + size_t(c)] = table[p[i + size_t(c)]];
        shown = corrected.get();
    }
    for (const PXL_Raster *layer : {bg.get(), shown})
    {
        if (!layer || layer->getXres() <= 0 || layer->getYres() <= 0)
            continue;
        IMG_Raster wrap;
        wrap.setNewRaster(reinterpret_cast<const UT_RGBA *>(layer->getPixels()), layer->getXres(),
                          layer->getYres());
        // The background goes down first and unblended. The image is blended just when there is
        // one beneath it, and both are scaled to the same rectangle.
        r->blend(layer == shown && bg);
        r->displayRaster(wrap, x + (width - w) / 2, y + (height - h) / 2, w, h);
        wrap.setNewRaster(nullptr);
    }
    r->blend(false);
}

void
IMGUI_View2D::mouseEvent(int x, int y, int width, int height)
{
    if (!myMouseFn || myShownW <= 0 || myShownH <= 0)
        return;
    // The size and centring must match draw(), or clicks would land on other pixels than those
    // shown. In an area 640 wide, an image of 320 at zoom 1.5 is 480 wide and starts at 80, so x
    // 230 is pixel 100.
    const int w = int(myShownW * myZoom + 0.5), h = int(myShownH * myZoom + 0.5);
    // floor() keeps a point just left of the image negative: x 79 there gives -1 and is refused,
    // where cutting the fraction would give pixel 0.
    const int px = int(std::floor((x - (width - w) / 2) / double(myZoom)));
    const int py = int(std::floor((y - (height - h) / 2) / double(myZoom)));
    if (px >= 0 && py >= 0 && px < myShownW && py < myShownH)
        myMouseFn(px, py);
}
