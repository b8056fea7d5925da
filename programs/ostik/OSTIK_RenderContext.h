#ifndef OSTIK_RENDERCONTEXT_H
#define OSTIK_RENDERCONTEXT_H

#include "SYS_Types.h"

#include <cmath>
#include <vector>

class UT_BoundingBox;

// Truncation toward zero kept inside the int range; NaN gives 0.
inline int
ostikTrunc(double v)
{
    if (!(v == v))
        return 0;
    if (v > 1e9)
        return 1000000000;
    if (v < -1e9)
        return -1000000000;
    return int(v);
}
inline int ostikFloor(double v) { return ostikTrunc(std::floor(v)); }
inline int ostikCeil(double v) { return ostikTrunc(std::ceil(v)); }

// Maps camera space onto the raster of one render: the window on the image
// plane, the crop, the pixel grid, clip distances, line widths and the
// jittered sample patterns (128 windows of 32 samples, found again from a
// pixel's column and row).
class OSTIK_RenderContext
{
public:
    OSTIK_RenderContext() = default;
    OSTIK_RenderContext(const OSTIK_RenderContext &) = delete;
    OSTIK_RenderContext &operator=(const OSTIK_RenderContext &) = delete;

    void setClipping(float n, float f)
    {
        myNear = n;
        myFar = f;
    }
    void setLineWidth(float w);
    void setJitter(float j);
    void setWindow(float x0, float x1, float y0, float y1);
    void setCrop(float a, float b, float c, float d);
    void setSmoothing(int v) { mySmoothing = v; }
    void setPostScript(int v) { myPostScript = v; }
    // The sample generator's state becomes int(1024 * frame).
    static void setSeed(float frame);
    static int32 getSeed();

    void setup(int width, int height, float zoom, float aspect, int ortho, float orthoWidth);
    void computeCrop(int width, int height);

    float pixelsToScene(float w) const;
    // First row of a camera-space box (height + 10000 when culled) and its
    // first and last column.
    int projectBounds(const UT_BoundingBox &box, float margin, int &firstCol, int &lastCol) const;

    // The 32 (x, y) sample offsets of a pixel.
    const float *samples(int col, int row) const
    {
        const uint32 p = ((uint32(col) ^ 0xFCFFEFEFu) * (uint32(row) ^ 0xBFF93CFFu)) & 127u;
        return myPatterns.data() + 32 * p;
    }
    // The same samples of a pixel as 32 x offsets followed by 32 y offsets.
    const float *planarSamples(int col, int row) const
    {
        const uint32 p = ((uint32(col) ^ 0xFCFFEFEFu) * (uint32(row) ^ 0xBFF93CFFu)) & 127u;
        return myPlanar.data() + 64 * p;
    }
    // Camera space (x, y, z) to the image plane (x', y', 1/z) in place,
    // and back.
    void project(float *p) const
    {
        const float w = 1.0f / p[2];
        p[2] = w;
        if (!myOrtho)
            p[0] *= w, p[1] *= w;
    }
    void unproject(float *p) const
    {
        const float z = 1.0f / p[2];
        p[2] = z;
        if (!myOrtho)
            p[0] *= z, p[1] *= z;
    }
    // The camera-space point at depth z that projects to (x', y').
    void cameraAt(float x, float y, float z, float *out) const
    {
        out[0] = myOrtho ? x : x * z;
        out[1] = myOrtho ? y : y * z;
        out[2] = z;
    }

    float colPos(int i) const { return myColPos[size_t(i)]; }
    float rowPos(int i) const { return myRowPos[size_t(i)]; }

    int mySmoothing = 1;
    int myOrtho = 0;
    float myXmin = 0, myXmax = 0, myDx = 0;
    float myYmin = 0, myYmax = 0, myDy = 0;
    float myNear = 0.0001f, myFar = 1000.0f;
    std::vector<float> myRowPos;
    std::vector<float> myColPos;
    std::vector<float> myPatterns;
    std::vector<float> myPlanar;
    int myWidth = 0, myHeight = 0;
    int myCols = 0, myRows = 0;
    float myLineWidth = 0.5f;
    float myLineWidthX = 0, myLineWidthY = 0;
    float myLineWidthPixels = 0.5f;
    float myJitter = 1.0f;
    float myWx0 = 0, myWx1 = 1, myWy0 = 0, myWy1 = 1;
    float myCx0 = 0, myCx1 = 1, myCy0 = 0, myCy1 = 1;
    int myPx0 = 0, myPx1 = 0, myPy0 = 0, myPy1 = 0;
    int myPostScript = 0;
};

#endif
