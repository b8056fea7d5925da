/*
 * Draws a segment as flat triangles: a quad as wide as the line, plus a wedge that fills the outer
 * corner where a chained segment follows. join() links the segments, addToRenderer() projects the
 * ends and sets the row range, and the first scanRow() makes the triangles. Since that call reads
 * the next segment's end and colour, myPending keeps the next one from reporting itself finished
 * until then.
 */
#include "OSTIK_Line.h"

#include "OSTIK_PSFile.h"
#include "OSTIK_Poly.h"
#include "OSTIK_RenderContext.h"
#include "OSTIK_Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

OSTIK_Line::OSTIK_Line(const float *e1, const float *e2, float w1, float w2, const float *color)
    : myW1(w1), myW2(w2)
{
    std::memcpy(myE1, e1, sizeof myE1);
    std::memcpy(myE2, e2, sizeof myE2);
    if (color)
    {
        std::memcpy(myColor, color, 3 * sizeof(float));
        myColor[3] = 1.0f;
    }
    else
        std::memcpy(myColor, OSTIK_Poly::getDefaultWireColor(), sizeof myColor);
}

void
OSTIK_Line::join(OSTIK_Line *a, OSTIK_Line *b)
{
    a->myChain = b;
    ++b->myPending;
}

int
OSTIK_Line::addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx)
{
    if (!clipToView(ctx, myE1, myE2, nullptr, nullptr))
    {
        // The segment deletes itself, so it must come from new and not be touched after being
        // rejected here.
        delete this;
        return 0;
    }
    ctx.project(myE1);
    ctx.project(myE2);
    // Half the width is added at each end before rounding outwards: with myYmin 0, myDy 1, ends at
    // 10 and 12.5 and width 2, the rows are 9 to 14.
    myFirstRow = ostikFloor(
        (std::min(myE1[1] - 0.5f * myW1, myE2[1] - 0.5f * myW2) - ctx.myYmin) / ctx.myDy);
    myLastRow = ostikCeil(
        (std::max(myE1[1] + 0.5f * myW1, myE2[1] + 0.5f * myW2) - ctx.myYmin) / ctx.myDy);
    return r.addLine(this) ? 1 : 0;
}

// A projected point (x', y', w) back in camera space.
static void
toCamera(const OSTIK_RenderContext &ctx, float x, float y, float w, float *out)
{
    ctx.cameraAt(x, y, 1.0f / w, out);
}

static void
triangle(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, const float *a, const float *b,
         const float *c, const float *color)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The normal is u x v, and the offset makes the plane zero at a.
    float pl[4] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0],
                   0};
    pl[3] = -(pl[0] * a[0] + pl[1] * a[1] + pl[2] * a[2]);
    (new OSTIK_Poly(0, a, b, c, pl))->addAsLinePart(r, ctx, color, 1);
}

int
OSTIK_Line::scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &, int, int)
{
    // Later calls draw nothing and only report whether the previous segment still needs this one.
    if (myDone)
        return myPending == 0;
    const float dx = myE2[0] - myE1[0], dy = myE2[1] - myE1[1];
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0))
    {
        myDone = 1;
        // the join into the next segment is never drawn: it no longer waits
        if (myChain)
            --myChain->myPending;
        return myPending == 0;
    }
    // Offsets at right angles, half the width long: from (0, 0) to (10, 0) with width 2 they are
    // (0, 1), which puts A at (0, 1), B at (10, -1), C at (10, 1) and D at (0, -1).
    const float o1[2] = {0.5f * myW1 * -dy / len, 0.5f * myW1 * dx / len};
    const float o2[2] = {0.5f * myW2 * -dy / len, 0.5f * myW2 * dx / len};
    float A[3], B[3], C[3], D[3];
    toCamera(ctx, myE1[0] + o1[0], myE1[1] + o1[1], myE1[2], A);
    toCamera(ctx, myE2[0] - o2[0], myE2[1] - o2[1], myE2[2], B);
    toCamera(ctx, myE2[0] + o2[0], myE2[1] + o2[1], myE2[2], C);
    toCamera(ctx, myE1[0] - o1[0], myE1[1] - o1[1], myE1[2], D);
    triangle(r, ctx, A, B, C, myColor);
    if (myChain)
    {
        // The next segment's end must already be projected, as it is measured against this one's.
        const float *P = myE2, *N = myChain->myE2;
        const float ndx = N[0] - P[0], ndy = N[1] - P[1];
        const float nlen = std::sqrt(ndx * ndx + ndy * ndy);
        if (nlen > 0)
        {
            float n[2] = {0.5f * myW2 * -ndy / nlen, 0.5f * myW2 * ndx / nlen};
            float b[2] = {o2[0] + n[0], o2[1] + n[1]};
            const float bl = std::sqrt(b[0] * b[0] + b[1] * b[1]);
            if (bl > 0)
            {
                b[0] *= 0.5f * myW2 / bl;
                b[1] *= 0.5f * myW2 / bl;
            }
            const float *corner = C;
            // A positive cross product means the bisector points to the inside of the turn. Going
            // (0, 0), (10, 0), (10, 10) with width 2, n is (-1, 0) and b about (-0.7, 0.7); both
            // are reversed and the wedge starts at B, (10, -1).
            if (o1[0] * b[1] - o1[1] * b[0] > 0)
            {
                n[0] = -n[0], n[1] = -n[1], b[0] = -b[0], b[1] = -b[1];
                corner = B;
            }
            float pb[3], pc[3], pn[3];
            toCamera(ctx, P[0] + b[0], P[1] + b[1], P[2], pb);
            toCamera(ctx, P[0], P[1], P[2], pc);
            toCamera(ctx, P[0] + n[0], P[1] + n[1], P[2], pn);
            triangle(r, ctx, pb, corner, pc, myColor);
            triangle(r, ctx, pb, pc, pn, myChain->myColor);
        }
        // a skipped join still releases the next segment
        --myChain->myPending;
    }
    triangle(r, ctx, A, D, B, myColor);
    myDone = 1;
    return myPending == 0;
}

void
OSTIK_Line::writePostScript(OSTIK_Renderer &, OSTIK_RenderContext &, OSTIK_PSFile &ps)
{
    // Only the end points are handed over; widths, colour and joins are not.
    ps.line(myE1[0], myE1[1], myE2[0], myE2[1]);
}
