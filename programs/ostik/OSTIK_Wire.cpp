/*
 * Takes one segment from camera space to drawable pieces. addToRenderer clips and projects the
 * ends in place, derives the bounds from them and hands the wire to the renderer. When the wire is
 * scanned, scanRow replaces it with flat triangles at the near distance, adding half-disc caps
 * under smoothing, and feeds those to the same renderer. writePostScript writes the bare segment
 * instead, without its width.
 */
#include "OSTIK_Wire.h"

#include "OSTIK_PSFile.h"
#include "OSTIK_Poly.h"
#include "OSTIK_RenderContext.h"
#include "OSTIK_Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

OSTIK_Wire::OSTIK_Wire(const float *a, const float *b, float wa, float wb, const float *color)
    : myWidthA(wa), myWidthB(wb), myEndColors(nullptr)
{
    std::memcpy(myA, a, sizeof myA);
    std::memcpy(myB, b, sizeof myB);
    std::memcpy(myColor, color, sizeof myColor);
}

OSTIK_Wire::~OSTIK_Wire()
{
    delete[] myEndColors;
}

void
OSTIK_Wire::setEndColors(const float *ca, const float *cb)
{
    // One block of eight floats holds both colours, A's four first; a later call overwrites it in
    // place.
    if (!myEndColors)
        myEndColors = new float[8];
    std::memcpy(myEndColors, ca, 4 * sizeof(float));
    std::memcpy(myEndColors + 4, cb, 4 * sizeof(float));
}

void
OSTIK_Wire::computeBounds(const OSTIK_RenderContext &ctx)
{
    // Both ends must be projected by now, because unproject recovers the camera ends from these
    // copies.
    std::memcpy(myCamA, myA, sizeof myCamA);
    std::memcpy(myCamB, myB, sizeof myCamB);
    ctx.unproject(myCamA);
    ctx.unproject(myCamB);
    myBox[0] = std::min(myA[0], myB[0]);
    myBox[1] = std::min(myA[1], myB[1]);
    myBox[2] = std::max(myA[0], myB[0]);
    myBox[3] = std::max(myA[1], myB[1]);
    const float h = 0.5f * std::max(myWidthA, myWidthB);
    myFirstCol = ostikFloor((myBox[0] - h - ctx.myXmin) / ctx.myDx);
    myLastCol = ostikCeil((myBox[2] + h - ctx.myXmin) / ctx.myDx);
    myFirstRow = ostikFloor((myBox[1] - h - ctx.myYmin) / ctx.myDy);
    myLastRowWidth = ostikCeil((myBox[3] + h - ctx.myYmin) / ctx.myDy);
    // Leaves out the half width that myLastRowWidth includes: with the upper end at y 1, width
    // 0.5, myYmin 0 and myDy 0.25, this is 4 and the other 5.
    myLastRow = ostikCeil((myBox[3] - ctx.myYmin) / ctx.myDy);
}

bool
OSTIK_Wire::isPoint() const
{
    const float dx = myB[0] - myA[0], dy = myB[1] - myA[1];
    // The negated test makes a NaN length count as a point too.
    return !(dx * dx + dy * dy > 0.000001f);
}

int
OSTIK_Wire::addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx)
{
    // Clipping must precede project, which overwrites the ends. A wire clipped away deletes
    // itself, so the caller must not use it after a 0.
    if (!clipToView(ctx, myA, myB, &myWidthA, &myWidthB))
    {
        delete this;
        return 0;
    }
    ctx.project(myA);
    ctx.project(myB);
    computeBounds(ctx);
    return r.addWire(this) ? 1 : 0;
}

static const float theCapPlane[4] = {0, 0, 1, 0};

void
OSTIK_Wire::roundCap(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, const float *c, float radius,
                     float dx, float dy, const float *color)
{
    const float z = ctx.myNear - 0.000001f;
    float centre[3];
    ctx.cameraAt(c[0], c[1], z, centre);
    // the cap keeps the line's width on the image plane in either view
    const float rad = ctx.myOrtho ? radius : radius * z;
    // Starting a quarter turn before the direction, four 45-degree slices cover the outward half
    // disc: for (1, 0), from -90 to +90 degrees.
    const float start = std::atan2(dy, dx) - 1.5707963f;
    for (int i = 0; i < 4; ++i)
    {
        const float a0 = start + 0.7853982f * float(i), a1 = a0 + 0.7853982f;
        const float p1[3] = {centre[0] + rad * std::cos(a0), centre[1] + rad * std::sin(a0), z};
        const float p2[3] = {centre[0] + rad * std::cos(a1), centre[1] + rad * std::sin(a1), z};
        OSTIK_Poly *t = new OSTIK_Poly(0, centre, p1, p2, theCapPlane);
        t->addAsLinePart(r, ctx, color, 0);
    }
}

int
OSTIK_Wire::scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &, int, int)
{
    const float dx = myB[0] - myA[0], dy = myB[1] - myA[1];
    const float len = std::sqrt(dx * dx + dy * dy);
    // A zero or NaN length has no direction to divide out below.
    if (!(len > 0))
        return 1;
    // Unit normal of the segment: ends (0, 0) and (3, 4) give (-0.8, 0.6).
    const float ox = -dy / len, oy = dx / len;
    const float ha = 0.5f * myWidthA, hb = 0.5f * myWidthB;
    const float z = ctx.myNear;
    if (ctx.mySmoothing)
    {
        roundCap(r, ctx, myA, ha, -dx, -dy, myEndColors ? myEndColors : myColor);
        roundCap(r, ctx, myB, hb, dx, dy, myEndColors ? myEndColors + 4 : myColor);
    }
    float a1[3], a2[3], b1[3], b2[3];
    ctx.cameraAt(myA[0] + ha * ox, myA[1] + ha * oy, z, a1);
    ctx.cameraAt(myA[0] - ha * ox, myA[1] - ha * oy, z, a2);
    ctx.cameraAt(myB[0] + hb * ox, myB[1] + hb * oy, z, b1);
    ctx.cameraAt(myB[0] - hb * ox, myB[1] - hb * oy, z, b2);
    // The plane z = myNear; the two triangles share the diagonal from a1 to b2.
    const float plane[4] = {0, 0, 1, -z};
    (new OSTIK_Poly(0, a1, b2, b1, plane))->addAsLinePart(r, ctx, myColor, 0);
    (new OSTIK_Poly(0, a1, a2, b2, plane))->addAsLinePart(r, ctx, myColor, 0);
    return 1;
}

void
OSTIK_Wire::writePostScript(OSTIK_Renderer &, OSTIK_RenderContext &, OSTIK_PSFile &ps)
{
    ps.line(myA[0], myA[1], myB[0], myB[1]);
}
