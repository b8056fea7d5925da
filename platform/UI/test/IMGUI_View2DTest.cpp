// What the 2D view draws: the chosen plane and component, the difference
// display of two images, and the zoom of fit and home, read back from the
// pixels drawn.

#include "IMGUI_DiffDialog.h"
#include "IMGUI_View2D.h"
#include "PXL_Raster.h"
#include "RE_Render.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>
#include <memory>

namespace
{
typedef std::array<int, 4> Rgba;

std::shared_ptr<PXL_Raster>
filled(int w, int h, Rgba c)
{
    auto r = std::make_shared<PXL_Raster>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < 4; ++i)
                r->getPixel(x, y)[i] = uint8(c[size_t(i)]);
    return r;
}

Rgba
at(const PXL_Raster &r, int x, int y)
{
    const uint8 *p = r.getPixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

Rgba
at(const QImage &img, int x, int y)
{
    const uchar *p = img.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

void
showImage(IMGUI_View2D &view, std::shared_ptr<PXL_Raster> img)
{
    view.setImageFunction([img](int &frame) -> std::shared_ptr<const PXL_Raster> {
        frame = 1;
        return img;
    });
}

// The view drawn into an area of w x h (row 0 the top).
QImage
drawInto(IMGUI_View2D &view, int w, int h)
{
    QImage target(w, h, QImage::Format_RGBA8888);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        RE_Render r(&p, w, h);
        view.render(&r, 0, 0, short(w), short(h), nullptr);
    }
    return target;
}
} // namespace

TEST(IMGUI_View2D, DrawsThePlaneAndComponent)
{
    IMGUI_View2D view;
    showImage(view, filled(2, 2, {10, 20, 30, 40}));
    const struct
    {
        const char *plane;
        int component;
        Rgba shown;
    } cases[] = {
        {"C", -1, {10, 20, 30, 40}},  {"C", 0, {10, 10, 10, 255}}, {"C", 1, {20, 20, 20, 255}},
        {"C", 2, {30, 30, 30, 255}},  {"C", 3, {40, 40, 40, 255}}, {"A", -1, {40, 40, 40, 255}},
        {"A", 1, {40, 40, 40, 255}},  {"", 1, {20, 20, 20, 255}},
    };
    for (const auto &c : cases)
    {
        view.setDisplayPlane(c.plane);
        view.setPlaneComponent(c.component);
        PXL_Raster out;
        ASSERT_TRUE(view.renderRaster(out));
        EXPECT_EQ(at(out, 1, 1), c.shown) << c.plane << " " << c.component;
    }
}

TEST(IMGUI_View2D, DifferenceDisplayOfTwoImages)
{
    // A is (200, 100, 50) everywhere; B is (100, 150, 50) but equals A in
    // column 3.
    auto a = filled(4, 2, {200, 100, 50, 255});
    auto b = filled(4, 2, {100, 150, 50, 255});
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 4; ++i)
            b->getPixel(3, y)[i] = a->getPixel(3, y)[i];
    IMGUI_View2D view;
    showImage(view, a);
    view.setCompareFunction([b](int frame) -> std::shared_ptr<const PXL_Raster> {
        EXPECT_EQ(frame, 1);
        return b;
    });
    const Rgba A{200, 100, 50, 255}, B{100, 150, 50, 255}, red{255, 0, 0, 255};
    const struct
    {
        int mode;
        float factor;
        int x, y;
        Rgba shown;
    } cases[] = {
        {IMGUI_View2D::COMPARE, 0.5f, 0, 0, {100, 50, 0, 255}},
        {IMGUI_View2D::COMPARE, 0.5f, 3, 0, {0, 0, 0, 255}},
        {IMGUI_View2D::SUBTRACT, 0.5f, 0, 0, {100, 0, 0, 255}},
        {IMGUI_View2D::SPLIT_H, 0.5f, 1, 1, A},
        {IMGUI_View2D::SPLIT_H, 0.5f, 2, 0, B},
        {IMGUI_View2D::SPLIT_H, 0.0f, 0, 0, B},
        {IMGUI_View2D::SPLIT_V, 0.5f, 0, 0, A},
        {IMGUI_View2D::SPLIT_V, 0.5f, 0, 1, B},
        {IMGUI_View2D::BLEND, 0.5f, 0, 0, {150, 125, 50, 255}},
        // 200 - 100 x 0.25 and 100 + 50 x 0.25 = 112.5, rounded up.
        {IMGUI_View2D::BLEND, 0.25f, 0, 0, {175, 113, 50, 255}},
        {IMGUI_View2D::BLEND, 1.0f, 0, 0, B},
        {IMGUI_View2D::HIGHLIGHT, 0.0f, 0, 0, red},
        {IMGUI_View2D::HIGHLIGHT, 0.0f, 3, 1, A},
        // The largest difference is 100, not above 0.5 x 255.
        {IMGUI_View2D::HIGHLIGHT, 0.5f, 0, 0, A},
    };
    for (const auto &c : cases)
    {
        view.setDiff(true, c.mode, c.factor);
        PXL_Raster out;
        ASSERT_TRUE(view.renderRaster(out));
        EXPECT_EQ(at(out, c.x, c.y), c.shown) << c.mode << " " << c.factor;
    }
    view.setDiff(false, IMGUI_View2D::COMPARE, 0.5f);
    PXL_Raster out;
    ASSERT_TRUE(view.renderRaster(out));
    EXPECT_EQ(at(out, 0, 0), A);

    // A compare image smaller than the image: beyond it, transparent black.
    PXL_Raster small;
    IMGUI_View2D::combine(*a, *filled(2, 2, {100, 150, 50, 255}), IMGUI_View2D::COMPARE, 0.5f,
                          small);
    EXPECT_EQ(small.getXres(), 4);
    EXPECT_EQ(at(small, 3, 0), (Rgba{200, 100, 50, 255}));
}

TEST(IMGUI_DiffDialog, SliderPositionsPerMethod)
{
    IMGUI_DiffDialog d(nullptr);
    EXPECT_EQ(d.getCurrentDiffMethod(), IMGUI_View2D::COMPARE);
    d.setCurrentDiffMethod(IMGUI_View2D::BLEND);
    EXPECT_FLOAT_EQ(d.getBlendFactor(), 0.5f);
    d.setBlendFactor(0.25f);
    d.setCurrentDiffMethod(IMGUI_View2D::HIGHLIGHT);
    EXPECT_FLOAT_EQ(d.getBlendFactor(), 0.0f);
    d.setBlendFactor(7.0f);
    EXPECT_FLOAT_EQ(d.getBlendFactor(), 1.0f);
    d.setCurrentDiffMethod(IMGUI_View2D::BLEND);
    EXPECT_FLOAT_EQ(d.getBlendFactor(), 0.25f);
    d.setCurrentDiffMethod(9);
    EXPECT_EQ(d.getCurrentDiffMethod(), IMGUI_View2D::COMPARE);
}

TEST(IMGUI_View2D, FitAndHome)
{
    const Rgba grey{90, 90, 90, 255}, black{0, 0, 0, 255};
    IMGUI_View2D view;
    showImage(view, filled(40, 20, grey));
    // Fit before anything was drawn: done at the first draw.  200 x 200
    // holds 40 x 20 at 5 (the width limits); 200 x 100 centred.
    view.fit();
    QImage shown = drawInto(view, 200, 200);
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 5.0f);
    EXPECT_EQ(at(shown, 100, 45), black);
    EXPECT_EQ(at(shown, 100, 55), grey);
    EXPECT_EQ(at(shown, 2, 145), grey);
    EXPECT_EQ(at(shown, 100, 155), black);

    // Home: 1:1, centred (columns 80..119, rows 90..109).
    view.home(false);
    shown = drawInto(view, 200, 200);
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 1.0f);
    EXPECT_EQ(at(shown, 81, 91), grey);
    EXPECT_EQ(at(shown, 118, 108), grey);
    EXPECT_EQ(at(shown, 78, 100), black);
    EXPECT_EQ(at(shown, 100, 111), black);
    // A small image stays 1:1 with extents too.
    view.home(true);
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 1.0f);

    // Once the area is known, fit is at once; the height limits here.
    view.setZoomFactor(3.0f);
    drawInto(view, 100, 20);
    view.fit();
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 1.0f);
    drawInto(view, 300, 50);
    view.fit();
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 2.5f);

    // An image larger than the area: home with extents zooms out to fit.
    showImage(view, filled(400, 100, grey));
    drawInto(view, 200, 200);
    view.home(true);
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 0.5f);
    view.home(false);
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 1.0f);
}
