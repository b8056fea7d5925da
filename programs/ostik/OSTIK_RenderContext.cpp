/*
 * Turns camera settings into the pixel grid of one render and places camera-space boxes on it. The
 * setters store window, crop, jitter and line width, and setup() then derives from them the
 * image-plane extents, pixel edges, sample patterns and scene line width, so they must run first.
 * projectBounds() and pixelsToScene() read those results. The random state is static, shared by
 * all contexts.
 */
#include "OSTIK_RenderContext.h"

#include "UT_BoundingBox.h"

#include <algorithm>
#include <cstring>

static int32 theSeed = -1965;

static float
clamp01(float v)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(v > 0))
        return 0;
    return v > 1 ? 1 : v;
}

void
OSTIK_RenderContext::setLineWidth(float w)
{
    const float v = (w > 0.01f) ? w : 0.01f;
    myLineWidth = v;
    // The pixel value is kept apart because setup() overwrites myLineWidth with a scene length.
    myLineWidthPixels = v;
}

void
OSTIK_RenderContext::setJitter(float j)
{
    myJitter = clamp01(j);
}

void
OSTIK_RenderContext::setWindow(float x0, float x1, float y0, float y1)
{
    myWx0 = x0;
    myWx1 = x1;
    myWy0 = y0;
    myWy1 = y1;
}

void
OSTIK_RenderContext::setCrop(float a, float b, float c, float d)
{
    a = clamp01(a);
    b = clamp01(b);
    c = clamp01(c);
    d = clamp01(d);
    // Corners may come in either order; sorting them keeps myCols and myRows at least 1 in
    // setup().
    myCx0 = std::min(a, b);
    myCx1 = std::max(a, b);
    myCy0 = std::min(c, d);
    myCy1 = std::max(c, d);
}

void
OSTIK_RenderContext::setSeed(float frame)
{
    theSeed = ostikTrunc(double(1024.0f * frame));
}

int32
OSTIK_RenderContext::getSeed()
{
    return theSeed;
}

void
OSTIK_RenderContext::computeCrop(int width, int height)
{
    // Both ends are inclusive pixel indices: width 100 with crop 0.25 to 0.75 gives 25 and 74, so
    // 50 columns.
    myPx0 = ostikTrunc(myCx0 * float(width - 1) + 0.5f);
    myPx1 = ostikTrunc(myCx1 * float(width - 1) + 0.5f);
    myPy0 = ostikTrunc(myCy0 * float(height - 1) + 0.5f);
    myPy1 = ostikTrunc(myCy1 * float(height - 1) + 0.5f);
}

static float
uniform(uint32 &state)
{
    state = state * 1664525u + 1013904223u;
    // These are the exponent bits of 1.0f with 23 random mantissa bits, a float in [1, 2);
    // subtracting 1 gives [0, 1).
    const uint32 bits = 0x3F800000u | (state & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

void
OSTIK_RenderContext::setup(int width, int height, float zoom, float aspect, int ortho,
                           float orthoWidth)
{
    myWidth = width;
    myHeight = height;
    myOrtho = ortho;
    float hx = 0.5f / zoom;
    if (ortho)
        hx *= orthoWidth;
    // With aspect 1 pixels are square: at zoom 1, 200 x 100 gives hx 0.5 and hy 0.25, so both
    // steps are 0.005.
    const float hy = hx / (aspect * float(width) / float(height));
    myXmin = hx * (2 * myWx0 - 1);
    myXmax = hx * (2 * myWx1 - 1);
    myYmin = hy * (2 * myWy0 - 1);
    myYmax = hy * (2 * myWy1 - 1);
    computeCrop(width, height);
    // Taken before the crop trims the extents, so cropping leaves the pixel size unchanged.
    myDx = (myXmax - myXmin) / float(width);
    myDy = (myYmax - myYmin) / float(height);
    if (myPx0 != 0)
        myXmin += float(myPx0) * myDx;
    if (myPx1 != width - 1)
        myXmax -= float(width - myPx1 - 1) * myDx;
    if (myPy0 != 0)
        myYmin += float(myPy0) * myDy;
    if (myPy1 != height - 1)
        myYmax -= float(height - myPy1 - 1) * myDy;
    myCols = myPx1 - myPx0 + 1;
    myRows = myPy1 - myPy0 + 1;
    // One entry more than pixels, for the far edge of the last one.
    myColPos.resize(size_t(myCols) + 1);
    myRowPos.resize(size_t(myRows) + 1);
    for (int i = 0; i <= myCols; ++i)
        myColPos[size_t(i)] = myXmin + float(i) * myDx;
    for (int i = 0; i <= myRows; ++i)
        myRowPos[size_t(i)] = myYmin + float(i) * myDy;

    const float sx = myDx / 9, sy = myDy / 5, j = myJitter;
    myPatterns.resize(8192);
    uint32 state = uint32(theSeed);
    float *out = myPatterns.data();
    for (int p = 0; p < 128; ++p)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c)
            {
                const float u1 = uniform(state);
                const float u2 = uniform(state);
                *out++ = float(c) * sx + j * sx * u1;
                *out++ = float(r) * sy + j * sy * u2;
            }
    // The next setup() continues the sequence unless setSeed() comes between.
    theSeed = int32(state);
    myPlanar.resize(128 * 64);
    for (int p = 0; p < 128; ++p)
        for (int k = 0; k < 32; ++k)
        {
            // Window p starts at float 32 * p, as in samples(), so neighbouring windows share 16
            // samples; the two strides must stay equal.
            myPlanar[size_t(64 * p + k)] = myPatterns[size_t(32 * p + 2 * k)];
            myPlanar[size_t(64 * p + 32 + k)] = myPatterns[size_t(32 * p + 2 * k + 1)];
        }

    const float w = myLineWidthPixels;
    myLineWidthX = w * myDx;
    myLineWidthY = w * myDy;
    myLineWidth = std::sqrt(myLineWidthX * myLineWidthX + myLineWidthY * myLineWidthY);
}

float
OSTIK_RenderContext::pixelsToScene(float w) const
{
    const float x = w * myDx, y = w * myDy;
    return std::sqrt(x * x + y * y);
}

int
OSTIK_RenderContext::projectBounds(const UT_BoundingBox &box, float margin, int &firstCol,
                                   int &lastCol) const
{
    // Lies past the last row, so a caller comparing with myRows drops the object; the column
    // outputs stay unset.
    const int culled = myHeight + 10000;
    if (box.zmax() < myNear || box.zmin() > myFar || !(box.zmax() == box.zmax()))
        return culled;
    float xl, xh, yl, yh;
    if (myOrtho)
    {
        xl = box.xmin();
        xh = box.xmax();
        yl = box.ymin();
        yh = box.ymax();
    }
    else
    {
        // An edge's extreme may lie at either depth, depending on its sign: over depths 2 to 4, x
        // = 1 peaks at 0.5 but x = -1 at -0.25.
        const float d0 = std::max(myNear, box.zmin()), d1 = std::min(myFar, box.zmax());
        const float xs[4] = {box.xmin() / d0, box.xmax() / d0, box.xmin() / d1, box.xmax() / d1};
        const float ys[4] = {box.ymin() / d0, box.ymax() / d0, box.ymin() / d1, box.ymax() / d1};
        xl = *std::min_element(xs, xs + 4);
        xh = *std::max_element(xs, xs + 4);
        yl = *std::min_element(ys, ys + 4);
        yh = *std::max_element(ys, ys + 4);
    }
    if (xl > myXmax || xh < myXmin || yl > myYmax || yh < myYmin)
        return culled;
    firstCol = ostikTrunc((xl - margin - myXmin) / myDx);
    lastCol = ostikTrunc((xh + margin - myXmin) / myDx);
    return ostikTrunc((yl - margin - myYmin) / myDy);
}
