/*
 * Turns camera-space triangles into row fragments and cuts away the parts of wires that lie behind
 * them. addToRenderer() and addAsLinePart() run prepare(), which clips a triangle into a list
 * linked by myPrepared, projects the pieces and sets them up. scanRow() then makes sample masks
 * and depth ranges from a piece, and hideWire() shortens or splits a wire it covers; both read
 * projected vertices, so prepare() has to come first. After projection a vertex's third coordinate
 * is the reciprocal of its depth.
 */
#include "OSTIK_Poly.h"

#include "OSTIK_FragmentRow.h"
#include "OSTIK_PSFile.h"
#include "OSTIK_RenderContext.h"
#include "OSTIK_Renderer.h"
#include "OSTIK_Wire.h"

#include "GB_RecordPool.h"
#include "UT_MemoryErrorHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Copied into a triangle when it is built, so a later change leaves existing triangles alone.
// theWire is instead read when edge wires are made or an outline array is first allocated.
static float theFill[4] = {0, 0, 0, 1};
static float theWire[4] = {1, 1, 1, 1};

// Built at the first hideWire() call and not refreshed, so the projected vertices must stay as
// they are from then on.
struct OSTIK_Poly::HideCache
{
    // An affine map from image x, y to weights: u = m[0]x + m[1]y + m[4] and v = m[2]x + m[3]y +
    // m[5]. Vertex 0 maps to (0,0), vertex 1 to (1,0) and vertex 2 to (0,1).
    double m[6];
    float box[4];
};

void
OSTIK_Poly::setDefaultFillColor(float r, float g, float b, float a)
{
    theFill[0] = r, theFill[1] = g, theFill[2] = b, theFill[3] = a;
}

void
OSTIK_Poly::setDefaultWireColor(float r, float g, float b, float a)
{
    theWire[0] = r, theWire[1] = g, theWire[2] = b, theWire[3] = a;
}

const float *OSTIK_Poly::getDefaultFillColor() { return theFill; }
const float *OSTIK_Poly::getDefaultWireColor() { return theWire; }

OSTIK_Poly::OSTIK_Poly(uint32 flags, const float *p0, const float *p1, const float *p2,
                       const float *plane)
    : OSTIK_Poly(flags, p0, p1, p2, -1.0f, -1.0f, -1.0f, plane)
{
}

OSTIK_Poly::OSTIK_Poly(uint32 flags, const float *p0, const float *p1, const float *p2,
                       float w0, float w1, float w2, const float *plane)
    : myPrepared(nullptr), myFlags(flags), myOutline(nullptr), myCache(nullptr)
{
    std::memcpy(myColor, theFill, sizeof myColor);
    setVertex(0, p0);
    setVertex(1, p1);
    setVertex(2, p2);
    myWidth[0] = w0, myWidth[1] = w1, myWidth[2] = w2;
    for (int i = 0; i < 4; ++i)
        myPlane[i] = plane[i];
    std::memset(myEdge, 0, sizeof myEdge);
    std::memset(myDepth, 0, sizeof myDepth);
    std::memset(myVRow, 0, sizeof myVRow);
}

// Clipping uses this to split a triangle. The link and the hide cache start empty because the copy
// gets other vertices, and the outline array is duplicated since each destructor deletes its own.
OSTIK_Poly::OSTIK_Poly(const OSTIK_Poly &src)
    : OSTIK_ClipObject(), myPrepared(nullptr), myFlags(src.myFlags), myOutline(nullptr),
      myCache(nullptr)
{
    std::memcpy(myColor, src.myColor, sizeof myColor);
    std::memcpy(myV, src.myV, sizeof myV);
    std::memcpy(myWidth, src.myWidth, sizeof myWidth);
    std::memcpy(myPlane, src.myPlane, sizeof myPlane);
    std::memcpy(myEdge, src.myEdge, sizeof myEdge);
    std::memcpy(myDepth, src.myDepth, sizeof myDepth);
    std::memcpy(myVRow, src.myVRow, sizeof myVRow);
    if (src.myOutline)
    {
        myOutline = new float[24];
        std::memcpy(myOutline, src.myOutline, 24 * sizeof(float));
    }
}

OSTIK_Poly::~OSTIK_Poly()
{
    delete[] myOutline;
    delete myCache;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OSTIK_POLY_PLAIN_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OSTIK_POLY_PLAIN_NEW 1
#endif
#endif

#ifndef OSTIK_POLY_PLAIN_NEW
static GB_RecordPool &
polyPool()
{
    // never destroyed: a triangle may outlive the static objects
    static GB_RecordPool *pool = new GB_RecordPool(sizeof(OSTIK_Poly));
    return *pool;
}
#endif

void *
OSTIK_Poly::operator new(size_t size)
{
#ifndef OSTIK_POLY_PLAIN_NEW
    // A derived object of another size goes to the global heap. operator delete makes the same
    // test, so a block returns to where it came from; the base's virtual destructor supplies the
    // real size there.
    if (size == sizeof(OSTIK_Poly))
    {
        void *p = polyPool().alloc();
        if (!p)
        {
            // reported as every failed allocation is
            UT_MemoryErrorHandler::memoryError();
            std::abort();
        }
        return p;
    }
#endif
    return ::operator new(size);
}

void
OSTIK_Poly::operator delete(void *p, size_t size)
{
    if (!p)
        return;
#ifndef OSTIK_POLY_PLAIN_NEW
    if (size == sizeof(OSTIK_Poly))
    {
        polyPool().free(p);
        return;
    }
#else
    (void)size;
#endif
    // the unsized form pairs with ::operator new(size) on every compiler
    ::operator delete(p);
}

// The arguments come as 01, 20, 12, but edges are numbered 0 = 01, 1 = 12, 2 = 20. The values 1
// and 2 go to separate groups of three flag bits: e01 = 1 and e20 = 2 give 0x40000000 | 0x02000000
// = 0x42000000.
uint32
OSTIK_Poly::packEdgeFlags(int e01, int e20, int e12)
{
    uint32 f = 0;
    const int v[3] = {e01, e12, e20};
    for (int e = 0; e < 3; ++e)
    {
        if (v[e] & 1)
            f |= 0x40000000u >> e;
        if (v[e] & 2)
            f |= 0x08000000u >> e;
    }
    return f;
}

void
OSTIK_Poly::setVertex(int i, const float *p)
{
    myV[i][0] = p[0], myV[i][1] = p[1], myV[i][2] = p[2];
}

void
OSTIK_Poly::setColor(const float *c)
{
    std::memcpy(myColor, c, sizeof myColor);
}

// Slots 0 to 2 are the edges 01, 12, 02 and slots 3 to 5 the vertices. The first call fills the
// six with the default wire colour, so slots left unset have a defined value.
void
OSTIK_Poly::setOutlineColor(int i, const float *c)
{
    if (!myOutline)
    {
        myOutline = new float[24];
        for (int k = 0; k < 6; ++k)
            std::memcpy(myOutline + 4 * k, theWire, 4 * sizeof(float));
    }
    std::memcpy(myOutline + 4 * i, c, 4 * sizeof(float));
}

OSTIK_Wire *
OSTIK_Poly::makeEdgeWires() const
{
    static const int ends[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    OSTIK_Wire *head = nullptr, *tail = nullptr;
    for (int e = 0; e < 3; ++e)
    {
        if (!(myFlags & edgeBits(e)))
            continue;
        const int a = ends[e][0], b = ends[e][1];
        OSTIK_Wire *w = new OSTIK_Wire(myV[a], myV[b], myWidth[a], myWidth[b],
                                       myOutline ? myOutline + 4 * e : theWire);
        if (myOutline)
            w->setEndColors(myOutline + 4 * (3 + a), myOutline + 4 * (3 + b));
        if (tail)
            tail->myNext = w;
        else
            head = w;
        tail = w;
    }
    return head;
}

// Where segment a-b meets the plane (plane values da, db).
static void
clipSegment(const float *a, const float *b, float da, float db, float *out)
{
    // Values 2 and -2 give t = 0.5. If rounding pushes t out of range an end point is taken, and a
    // NaN falls to a.
    const float t = da / (da - db);
    if (t >= 1)
        std::memcpy(out, b, 3 * sizeof(float));
    else if (!(t >= 0))
        std::memcpy(out, a, 3 * sizeof(float));
    else
        for (int i = 0; i < 3; ++i)
            out[i] = a[i] * (1 - t) + b[i] * t;
}

// Keeps the part of each listed triangle where the plane value is negative. It takes over the
// list: triangles outside are deleted, others are cut in place, and split-off copies go to the
// front. Callers must go on with the returned head, which is null when nothing is left.
OSTIK_Poly *
OSTIK_Poly::clipToPlane(OSTIK_Poly *list, const float *pl)
{
    OSTIK_Poly *copies = nullptr;
    OSTIK_Poly *keptHead = nullptr, *keptTail = nullptr;
    for (OSTIK_Poly *p = list; p;)
    {
        OSTIK_Poly *next = p->myPrepared;
        p->myPrepared = nullptr;
        float s[3];
        int in = 0, mask = 0;
        for (int i = 0; i < 3; ++i)
        {
            s[i] = pl[0] * p->myV[i][0] + pl[1] * p->myV[i][1] + pl[2] * p->myV[i][2] + pl[3];
            // Strict, so a vertex on the plane or with a NaN value counts as outside, and a
            // triangle that touches the plane from outside is dropped.
            if (s[i] < 0)
            {
                ++in;
                mask |= 1 << i;
            }
        }
        if (in == 0)
        {
            delete p;
            p = next;
            continue;
        }
        if (in == 1)
        {
            const int k = (mask & 1) ? 0 : (mask & 2) ? 1 : 2;
            for (int i = 0; i < 3; ++i)
                if (i != k)
                {
                    float x[3];
                    clipSegment(p->myV[i], p->myV[k], s[i], s[k], x);
                    p->setVertex(i, x);
                }
            // the edge opposite k now lies on the plane
            p->myFlags &= ~edgeBits((k + 1) % 3);
        }
        else if (in == 2)
        {
            // m is the one vertex outside. Cutting it off leaves a four-sided shape, split into
            // this triangle and a copy; X[i] is the cut on the edge from m to i.
            const int m = (~mask & 1) ? 0 : (~mask & 2) ? 1 : 2;
            float X[3][3];
            for (int i = 0; i < 3; ++i)
                if (i != m)
                    clipSegment(p->myV[m], p->myV[i], s[m], s[i], X[i]);
            OSTIK_Poly *c = new OSTIK_Poly(*p);
            // With m = 2 the pieces are (v0, X1, X0) and (v0, v1, X1). The diagonal v0-X1 and the
            // cut X1-X0 lose their edge flags, so they get no wire, while what remains of the
            // original edges keeps its flags. The other two cases follow the same pattern.
            if (m == 2)
            {
                p->setVertex(1, X[1]);
                p->setVertex(2, X[0]);
                c->setVertex(2, X[1]);
                p->myFlags &= ~(edgeBits(0) | edgeBits(1));
                c->myFlags &= ~edgeBits(2);
            }
            else if (m == 1)
            {
                p->setVertex(0, X[0]);
                p->setVertex(1, X[2]);
                c->setVertex(1, X[0]);
                p->myFlags &= ~(edgeBits(0) | edgeBits(2));
                c->myFlags &= ~edgeBits(1);
            }
            else
            {
                p->setVertex(0, X[1]);
                p->setVertex(2, X[2]);
                c->setVertex(0, X[2]);
                p->myFlags &= ~(edgeBits(1) | edgeBits(2));
                c->myFlags &= ~edgeBits(0);
            }
            c->myPrepared = copies;
            copies = c;
        }
        if (keptTail)
            keptTail->myPrepared = p;
        else
            keptHead = p;
        keptTail = p;
        p = next;
    }
    if (!copies)
        return keptHead;
    OSTIK_Poly *last = copies;
    while (last->myPrepared)
        last = last->myPrepared;
    last->myPrepared = keptHead;
    return copies;
}

void
OSTIK_Poly::project(const OSTIK_RenderContext &ctx)
{
    for (auto &v : myV)
        ctx.project(v);
}

void
OSTIK_Poly::unproject(const OSTIK_RenderContext &ctx)
{
    for (auto &v : myV)
        ctx.unproject(v);
}

static int
pairIndex(int a, int b)
{
    const int lo = std::min(a, b), hi = std::max(a, b);
    return (lo == 0 && hi == 1) ? 0 : (lo == 1 && hi == 2) ? 1 : 2;
}

// Line through A and B, signed so that the third corner C, and with it the interior, comes out
// negative. For A (0,0), B (1,0), C (0,1) the raw value at C is 1, so the signs flip and the line
// becomes -y.
static void
edgeEquation(const float *A, const float *B, const float *C, float *e)
{
    float a = A[1] - B[1], b = B[0] - A[0];
    float c = -(b * A[1] + a * A[0]);
    if (a * C[0] + b * C[1] + c > 0)
        a = -a, b = -b, c = -c;
    e[0] = a, e[1] = b, e[2] = c;
}

// Derives what scanRow() needs from the projected vertices. False for a triangle without area or
// with coordinates that are not finite; projectList() then deletes it.
bool
OSTIK_Poly::setupTriangle(const OSTIK_RenderContext &ctx)
{
    // sort by y; among equal heights the later vertex first
    int perm[3] = {0, 1, 2};
    auto before = [&](int i, int j) {
        return myV[i][1] < myV[j][1] || (myV[i][1] == myV[j][1] && i > j);
    };
    std::sort(perm, perm + 3, before);
    // Two matching entries imply the third. When the order changes, widths, edge flags and outline
    // colours must move along with their vertices, or an edge would take on another's.
    if (perm[0] != 0 || perm[1] != 1)
    {
        float v[3][3], w[3];
        std::memcpy(v, myV, sizeof v);
        std::memcpy(w, myWidth, sizeof w);
        uint32 bits = 0;
        float oc[24];
        if (myOutline)
            std::memcpy(oc, myOutline, sizeof oc);
        static const int slot[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (int i = 0; i < 3; ++i)
        {
            std::memcpy(myV[i], v[perm[i]], sizeof myV[i]);
            myWidth[i] = w[perm[i]];
            // New edge i joins the new corners slot[i], and perm gives their old numbers. With
            // perm {2, 0, 1}, new edge 0 joins old 2 and 0, so it takes over old edge 2.
            const int old = pairIndex(perm[slot[i][0]], perm[slot[i][1]]);
            if (myFlags & (0x40000000u >> old))
                bits |= 0x40000000u >> i;
            if (myFlags & (0x08000000u >> old))
                bits |= 0x08000000u >> i;
            if (myOutline)
            {
                std::memcpy(myOutline + 4 * i, oc + 4 * old, 4 * sizeof(float));
                std::memcpy(myOutline + 4 * (3 + i), oc + 4 * (3 + perm[i]), 4 * sizeof(float));
            }
        }
        myFlags = (myFlags & ~uint32(OSTIK_EDGE_BITS)) | bits;
    }
    edgeEquation(myV[0], myV[1], myV[2], myEdge[0]);
    edgeEquation(myV[0], myV[2], myV[1], myEdge[1]);
    edgeEquation(myV[1], myV[2], myV[0], myEdge[2]);
    for (int i = 0; i < 3; ++i)
        myVRow[i] = ostikTrunc((myV[i][1] - ctx.myYmin) / ctx.myDy);
    const float h = 0.5f * ctx.myLineWidth;
    const float xl = std::min(myV[0][0], std::min(myV[1][0], myV[2][0]));
    const float xh = std::max(myV[0][0], std::max(myV[1][0], myV[2][0]));
    myFirstRow = ostikFloor((myV[0][1] - h - ctx.myYmin) / ctx.myDy);
    myLastRow = ostikCeil((myV[2][1] + h - ctx.myYmin) / ctx.myDy);
    myFirstCol = ostikFloor((xl - h - ctx.myXmin) / ctx.myDx);
    myLastCol = ostikCeil((xh + h - ctx.myXmin) / ctx.myDx);

    const double x0 = myV[0][0], y0 = myV[0][1], w0 = myV[0][2];
    const double x1 = myV[1][0] - x0, y1 = myV[1][1] - y0, w1 = myV[1][2] - w0;
    const double x2 = myV[2][0] - x0, y2 = myV[2][1] - y0, w2 = myV[2][2] - w0;
    // D is twice the signed area, and Cramer's rule fits a plane a*x + b*y + c to the third
    // coordinates. Corners (0,0), (1,0), (0,1) with 0.5, 0.25, 0.5 give D = 1, a = -0.25, b = 0, c
    // = 0.5.
    const double D = x1 * y2 - x2 * y1;
    if (D == 0 || !std::isfinite(D))
        return false;
    const double a = (w1 * y2 - w2 * y1) / D;
    const double b = (x1 * w2 - x2 * w1) / D;
    const double c = w0 - a * x0 - b * y0;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
        return false;
    myDepth[0] = float(a), myDepth[1] = float(b), myDepth[2] = float(c);
    return true;
}

OSTIK_Poly *
OSTIK_Poly::projectList(OSTIK_Poly *list, const OSTIK_RenderContext &ctx, OSTIK_Wire **wires)
{
    OSTIK_Poly *head = nullptr, *tail = nullptr;
    for (OSTIK_Poly *p = list; p;)
    {
        OSTIK_Poly *next = p->myPrepared;
        p->myPrepared = nullptr;
        if (wires && (p->myFlags & OSTIK_EDGE_BITS))
        {
            // Done while the vertices are still in camera space, and before setup can reject the
            // triangle: one seen edge-on is deleted but still leaves its wires.
            OSTIK_Wire *chain = p->makeEdgeWires();
            if (chain)
            {
                OSTIK_Object *last = chain;
                while (last->myNext)
                    last = last->myNext;
                last->myNext = *wires;
                *wires = chain;
            }
        }
        p->project(ctx);
        if (!p->setupTriangle(ctx))
            delete p;
        else
        {
            if (tail)
                tail->myPrepared = p;
            else
                head = p;
            tail = p;
        }
        p = next;
    }
    return head;
}

// Returns the visible pieces linked by myPrepared, or null. The steps may delete this very object,
// so a caller must not touch it afterwards except through the list.
OSTIK_Poly *
OSTIK_Poly::prepare(OSTIK_RenderContext &ctx, OSTIK_Wire **wires, int clipNear)
{
    myPrepared = nullptr;
    OSTIK_Poly *list = this;
    const float nearPl[4] = {0, 0, -1, ctx.myNear};
    const float farPl[4] = {0, 0, 1, -ctx.myFar};
    if (clipNear && !(list = clipToPlane(list, nearPl)))
        return nullptr;
    // Wires are taken after the near clip but before the far and side clips, so those clips cost
    // them no edge. The triangles then go back to camera space, where the remaining clips work.
    if (wires)
    {
        if (!(list = projectList(list, ctx, wires)))
            return nullptr;
        for (OSTIK_Poly *p = list; p; p = p->myPrepared)
            p->unproject(ctx);
        // The trip to the image plane and back rounds, so a vertex cut to the near plane may have
        // slipped across it.
        if (clipNear && !(list = clipToPlane(list, nearPl)))
            return nullptr;
    }
    if (!(list = clipToPlane(list, farPl)))
        return nullptr;
    // The view is widened by a hundredth of a pixel, which puts the cut edges just outside the
    // picture's border.
    const float mx = 0.01f * ctx.myDx, my = 0.01f * ctx.myDy;
    float sides[4][4];
    if (ctx.myOrtho)
    {
        const float s[4][4] = {{-1, 0, 0, ctx.myXmin - mx},
                               {1, 0, 0, -ctx.myXmax - mx},
                               {0, 1, 0, -ctx.myYmax - my},
                               {0, -1, 0, ctx.myYmin - my}};
        std::memcpy(sides, s, sizeof sides);
    }
    else
    {
        // Perspective limits grow with depth: x/z < xmax is written x - xmax*z < 0, for positive
        // z. Leaving the margin aside, xmax = 1 with x = 3 at z = 2 gives 1, so the point is cut
        // off.
        const float s[4][4] = {{-1, 0, ctx.myXmin - mx, 0},
                               {1, 0, -ctx.myXmax - mx, 0},
                               {0, 1, -ctx.myYmax - my, 0},
                               {0, -1, ctx.myYmin - my, 0}};
        std::memcpy(sides, s, sizeof sides);
    }
    for (int i = 0; i < 4; ++i)
        if (!(list = clipToPlane(list, sides[i])))
            return nullptr;
    return projectList(list, ctx, nullptr);
}

int
OSTIK_Poly::addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx)
{
    OSTIK_Wire *wires = nullptr;
    for (OSTIK_Poly *p = prepare(ctx, &wires, 1); p;)
    {
        OSTIK_Poly *next = p->myPrepared;
        r.addPolygon(p);
        p = next;
    }
    while (wires)
    {
        OSTIK_Wire *next = static_cast<OSTIK_Wire *>(wires->myNext);
        wires->myNext = nullptr;
        wires->addToRenderer(r, ctx);
        wires = next;
    }
    return 1;
}

void
OSTIK_Poly::addAsLinePart(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, const float *color,
                          int clipNear)
{
    // Set before prepare(), so that pieces split off by clipping copy this colour.
    setColor(color);
    for (OSTIK_Poly *p = prepare(ctx, nullptr, clipNear); p;)
    {
        OSTIK_Poly *next = p->myPrepared;
        r.addLine(p);
        p = next;
    }
}

#ifdef __SSE2__
namespace
{
// All lanes set where the four bits of the index are.
alignas(16) const int32 theLaneMasks[16][4] = {
    {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},
    {0, 0, -1, 0},  {-1, 0, -1, 0},  {0, -1, -1, 0},  {-1, -1, -1, 0},
    {0, 0, 0, -1},  {-1, 0, 0, -1},  {0, -1, 0, -1},  {-1, -1, 0, -1},
    {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

inline __m128
laneMask(uint32 m)
{
    return _mm_load_ps(reinterpret_cast<const float *>(theLaneMasks[m]));
}
} // namespace
#endif

uint32
OSTIK_Poly::edgeMask(const float *e, float x, float y, const float *s)
{
    const float lim = -(e[0] * x + e[1] * y + e[2]);
    uint32 m = 0;
#ifdef __SSE2__
    // Four samples at a time, each as the loop below computes it.
    const __m128 e0 = _mm_set1_ps(e[0]), e1 = _mm_set1_ps(e[1]), l = _mm_set1_ps(lim);
    for (int k = 0; k < 32; k += 4)
    {
        const __m128 xs = _mm_loadu_ps(s + k), ys = _mm_loadu_ps(s + 32 + k);
        const __m128 v = _mm_add_ps(_mm_mul_ps(e0, xs), _mm_mul_ps(e1, ys));
        m |= uint32(_mm_movemask_ps(_mm_cmplt_ps(v, l))) << k;
    }
#else
    for (int k = 0; k < 32; ++k)
        if (e[0] * s[k] + e[1] * s[32 + k] < lim)
            m |= 1u << k;
#endif
    return m;
}

// Least and greatest value of the depth plane over the samples in mask. The others are left out
// because the plane runs on beyond the triangle, to values its surface does not have. An empty
// mask gives back the starting values, with lo above hi.
void
OSTIK_Poly::depthRange(uint32 mask, float x, float y, const float *s, float &lo, float &hi) const
{
    hi = -1.0f;
    lo = 1e10f;
#ifdef __SSE2__
    // Four samples at a time: the same sums, the least and greatest of the
    // covered ones.
    const __m128 d0 = _mm_set1_ps(myDepth[0]), d1 = _mm_set1_ps(myDepth[1]),
                 d2 = _mm_set1_ps(myDepth[2]), vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
    __m128 h = _mm_set1_ps(hi), l = _mm_set1_ps(lo);
    for (int k = 0; k < 32; k += 4)
    {
        const uint32 bits = mask >> k & 15u;
        if (!bits)
            continue;
        const __m128 xs = _mm_loadu_ps(s + k), ys = _mm_loadu_ps(s + 32 + k);
        const __m128 w = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(d0, _mm_add_ps(vx, xs)), _mm_mul_ps(d1, _mm_add_ps(vy, ys))),
            d2);
        const __m128 on = laneMask(bits);
        // max(w, h) keeps h where w is NaN, as std::max(h, w) does.
        h = _mm_max_ps(_mm_or_ps(_mm_and_ps(on, w), _mm_andnot_ps(on, h)), h);
        l = _mm_min_ps(_mm_or_ps(_mm_and_ps(on, w), _mm_andnot_ps(on, l)), l);
    }
    float hs[4], ls[4];
    _mm_storeu_ps(hs, h);
    _mm_storeu_ps(ls, l);
    for (int i = 0; i < 4; ++i)
    {
        hi = std::max(hi, hs[i]);
        lo = std::min(lo, ls[i]);
    }
#else
    for (int k = 0; k < 32; ++k)
        if (mask >> k & 1)
        {
            const float w =
                myDepth[0] * (x + s[k]) + myDepth[1] * (y + s[32 + k]) + myDepth[2];
            hi = std::max(hi, w);
            lo = std::min(lo, w);
        }
#endif
}

namespace
{
// A column interval of one edge.
struct Span
{
    // Starts empty, with lo above hi, so has() is false until add() is called.
    int lo = 1000000000, hi = -1000000000;
    void add(int c)
    {
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    void widen()
    {
        --lo;
        ++hi;
    }
    bool has(int c) const { return c >= lo && c <= hi; }
};
} // namespace

// Finds the columns where each edge passes through the row and tests samples against an edge only
// there; in the columns between, the mask stays full. Returns 1 once the row of the last vertex,
// R2, is done or passed.
int
OSTIK_Poly::scanRow(OSTIK_Renderer &, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &frow, int row,
                    int width)
{
    const int R0 = myVRow[0], R1 = myVRow[1], R2 = myVRow[2];
    if (row > R2)
        return 1;
    if (row < myFirstRow)
        return 0;
    const float *P0 = myV[0], *P1 = myV[1], *P2 = myV[2];
    const float *A = myEdge[0], *B = myEdge[1], *C = myEdge[2];
    const float Y = ctx.rowPos(row), Y1 = ctx.rowPos(row + 1);
    auto col = [&](float x) { return ostikTrunc((x - ctx.myXmin) / ctx.myDx); };
    // The column where an edge reaches height y; a horizontal edge has no
    // such point, so its whole extent (ends p, q) is taken instead.
    auto at = [&](Span &s, const float *e, float y, const float *p, const float *q) {
        if (e[0] == 0)
        {
            s.add(col(p[0]));
            s.add(col(q[0]));
        }
        else
            s.add(col(-(e[1] * y + e[2]) / e[0]));
    };
    Span sa, sb, sc, span;
    if (row < R1)
    {
        // The row ends before the first vertex, which can happen as myFirstRow is widened by half
        // a line width. That vertex's column alone is tried.
        if (P0[1] > Y1)
        {
            sa.add(col(P0[0]));
            sb = span = sa;
        }
        else
        {
            at(sa, A, Y1, P0, P1);
            at(sb, B, Y1, P0, P2);
            if (P0[1] < Y)
            {
                at(sa, A, Y, P0, P1);
                at(sb, B, Y, P0, P2);
            }
            else
            {
                sa.add(col(P0[0]));
                sb.add(col(P0[0]));
            }
            // One spare column each way makes up for truncation and rounding; a column missed here
            // would go untested or be left out.
            sa.widen();
            sb.widen();
            span.add(sa.lo), span.add(sa.hi), span.add(sb.lo), span.add(sb.hi);
        }
    }
    else if (row == R1)
    {
        // The middle vertex lies in this row, so edges 01 and 12 meet here while the long edge 02
        // runs beside them, and the three are tested.
        sa.add(col(P1[0]));
        sc.add(col(P1[0]));
        if (row == R0 || Y <= P0[1])
        {
            sa.add(col(P0[0]));
            sb.add(col(P0[0]));
        }
        else
        {
            at(sa, A, Y, P0, P1);
            at(sb, B, Y, P0, P2);
        }
        if (row == R2 || P2[1] <= Y1)
        {
            sb.add(col(P2[0]));
            sc.add(col(P2[0]));
        }
        else
        {
            at(sb, B, Y1, P0, P2);
            at(sc, C, Y1, P1, P2);
        }
        sa.widen();
        sb.widen();
        sc.widen();
        for (const Span *s : {&sa, &sb, &sc})
            span.add(s->lo), span.add(s->hi);
    }
    else
    {
        // Past the middle vertex, edges 02 and 12 are left, closing on vertex 2.
        if (P1[1] < Y)
        {
            at(sb, B, Y, P0, P2);
            at(sc, C, Y, P1, P2);
            if (Y1 <= P2[1])
            {
                at(sb, B, Y1, P0, P2);
                at(sc, C, Y1, P1, P2);
            }
            else
            {
                sb.add(col(P2[0]));
                sc.add(col(P2[0]));
            }
            sb.widen();
            sc.widen();
            span.add(sb.lo), span.add(sb.hi), span.add(sc.lo), span.add(sc.hi);
        }
        else
        {
            sb.add(col(P2[0]));
            sc = span = sb;
        }
    }
    const int c0 = std::max(0, span.lo), c1 = std::min(width - 1, span.hi);
    const bool useA = row <= R1, useC = row >= R1;
    for (int c = c0; c <= c1; ++c)
    {
        const float *smp = ctx.planarSamples(c, row);
        const float x = ctx.colPos(c);
        uint32 mask = 0xFFFFFFFFu;
        if (useA && sa.has(c))
            mask &= edgeMask(A, x, Y, smp);
        if (mask && sb.has(c))
            mask &= edgeMask(B, x, Y, smp);
        if (mask && useC && sc.has(c))
            mask &= edgeMask(C, x, Y, smp);
        if (!mask)
            continue;
        float hi, lo;
        depthRange(mask, x, Y, smp, lo, hi);
#ifdef __SSE2__
        // both quotients in one division, each rounded as alone
        float q[4];
        // The plane holds reciprocal depth, so the greatest value is the nearest: hi 0.5 and lo
        // 0.25 become depths 2 and 4.
        _mm_storeu_ps(q, _mm_div_ps(_mm_set1_ps(1.0f), _mm_setr_ps(hi, lo, 1.0f, 1.0f)));
        OSTIK_Fragment *f = frow.insert(c, q[0], q[1]);
#else
        OSTIK_Fragment *f = frow.insert(c, 1.0f / hi, 1.0f / lo);
#endif
        if (f)
        {
            f->myMask = mask;
            f->myPoly = this;
        }
    }
    return row == R2;
}

void
OSTIK_Poly::writePostScript(OSTIK_Renderer &r, OSTIK_RenderContext &, OSTIK_PSFile &ps)
{
    if (r.myPostScriptPolys)
        ps.tri(myV[0][0], myV[0][1], myV[1][0], myV[1][1], myV[2][0], myV[2][1]);
}

// ---- hidden-line removal of wires ----

static const float theEps = 0.00001f;

// The distance is squared, so points up to 0.001 apart in x and y count as one; the third
// coordinate plays no part.
static bool
coincide(const float *p, const float *q)
{
    const float dx = p[0] - q[0], dy = p[1] - q[1];
    return dx * dx + dy * dy <= 0.000001f;
}

// Crossing of the image-plane segments s0-s1 (the wire) and q0-q1: the
// parameters t along s and u along q.
static bool
intersectSegments(const float *s0, const float *s1, const float *q0, const float *q1, float &t,
                  float &u)
{
    const float dsx = s1[0] - s0[0], dsy = s1[1] - s0[1];
    const float dqx = q1[0] - q0[0], dqy = q1[1] - q0[1];
    const float den = dsy * dqx - dsx * dqy;
    if (den == 0)
        return false;
    // Wire (0,0)-(4,0) against edge (1,-1)-(1,3): den is -16 and u = -4 / -16 = 0.25, then t = 1 /
    // 4 = 0.25, so they cross at (1,0). Below, t is solved along the wire's longer axis, which
    // gives the larger divisor.
    u = ((q0[1] - s0[1]) * dsx - (q0[0] - s0[0]) * dsy) / den;
    if (std::fabs(dsy) >= std::fabs(dsx))
    {
        if (dsy == 0)
            return false;
        t = (u * dqy + q0[1] - s0[1]) / dsy;
    }
    else
        t = (u * dqx + q0[0] - s0[0]) / dsx;
    return u >= -theEps && u <= 1 + theEps && t >= -theEps && t <= 1 + theEps;
}

// The wire's point, width and end colour at parameter t.
struct WirePoint
{
    float p[3];
    float width;
    float color[4];
};

static WirePoint
wireAt(OSTIK_Wire &w, float t)
{
    WirePoint r;
    for (int i = 0; i < 3; ++i)
        r.p[i] = (1 - t) * w.myA[i] + t * w.myB[i];
    r.width = (1 - t) * w.myWidthA + t * w.myWidthB;
    if (w.hasEndColors())
        for (int i = 0; i < 4; ++i)
            r.color[i] = (1 - t) * w.endColor(0)[i] + t * w.endColor(1)[i];
    return r;
}

static void
setEnd(OSTIK_Wire &w, int end, const WirePoint &p)
{
    float *dst = end ? w.myB : w.myA;
    std::memcpy(dst, p.p, sizeof p.p);
    (end ? w.myWidthB : w.myWidthA) = p.width;
    if (w.hasEndColors())
        std::memcpy(w.endColor(end), p.color, sizeof p.color);
}

// A new wire from p to q (both projected), with the wire's colour.
static OSTIK_Wire *
newPiece(OSTIK_Wire &w, const WirePoint &p, const WirePoint &q)
{
    OSTIK_Wire *n = new OSTIK_Wire(p.p, q.p, p.width, q.width, w.myColor);
    if (w.hasEndColors())
        n->setEndColors(p.color, q.color);
    return n;
}

// Tests the weights from the cached map, which hideWire() must have built. The strict form stays
// theEps clear of the border and the other reaches theEps past it: u = 0.5 with v = 0.5 lies on
// the border and passes only the second.
bool
OSTIK_Poly::inside(const float *p, bool strict) const
{
    const double *m = myCache->m;
    const double u = m[0] * p[0] + m[1] * p[1] + m[4];
    const double v = m[2] * p[0] + m[3] * p[1] + m[5];
    if (strict)
        return u > theEps && u < 1 - theEps && v > theEps && u + v < 1 - theEps;
    return u >= -theEps && u <= 1 + theEps && v >= -theEps && u + v <= 1 + theEps;
}

// Moves one end of the wire to where the wire crosses the border. The first crossing in edge order
// is taken, which suits a wire with one end inside, as it leaves through a single edge. Without a
// crossing the wire is unchanged.
void
OSTIK_Poly::clipWireEnd(OSTIK_Wire &w, int end) const
{
    static const int edges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto &e : edges)
    {
        float t, u;
        if (intersectSegments(w.myA, w.myB, myV[e[0]], myV[e[1]], t, u))
        {
            setEnd(w, end, wireAt(w, t));
            return;
        }
    }
}

// Finds where the camera-space wire passes through the triangle's interior. As d points from cb to
// ca, t runs from 0 at ca to -1 at cb, and tw = -t is the share from A to B. For the plane z = 2
// and ends at depths 1 and 3, nd = -2, t = -0.5 and tw = 0.5.
bool
OSTIK_Poly::pierce(const float *ca, const float *cb, const OSTIK_RenderContext &ctx, float *pt,
                   float &tw) const
{
    const float d[3] = {ca[0] - cb[0], ca[1] - cb[1], ca[2] - cb[2]};
    const float nd = myPlane[0] * d[0] + myPlane[1] * d[1] + myPlane[2] * d[2];
    if (nd == 0)
        return false;
    const float t =
        -(myPlane[0] * ca[0] + myPlane[1] * ca[1] + myPlane[2] * ca[2] + myPlane[3]) / nd;
    if (!(t > -1 + theEps && t < -theEps))
        return false;
    const float c[3] = {ca[0] + t * d[0], ca[1] + t * d[1], ca[2] + t * d[2]};
    const float w = 1.0f / c[2];
    pt[0] = ctx.myOrtho ? c[0] : c[0] * w;
    pt[1] = ctx.myOrtho ? c[1] : c[1] * w;
    pt[2] = w;
    tw = -t;
    return inside(pt, true);
}

bool
OSTIK_Poly::hideBox(float box[4]) const
{
    box[0] = std::min(myV[0][0], std::min(myV[1][0], myV[2][0]));
    box[1] = std::min(myV[0][1], std::min(myV[1][1], myV[2][1]));
    box[2] = std::max(myV[0][0], std::max(myV[1][0], myV[2][0]));
    box[3] = std::max(myV[0][1], std::max(myV[1][1], myV[2][1]));
    return true;
}

// Removes from w what this triangle hides. Returns 0 when nothing of w is left, and does not
// delete it. If a middle part is hidden, w keeps one side and the other becomes a new wire linked
// right after it, so a caller must read w.myNext after the call, even when 0 came back.
int
OSTIK_Poly::hideWire(OSTIK_Wire &w, OSTIK_RenderContext &ctx)
{
    if (!myCache)
    {
        myCache = new HideCache;
        const double x0 = myV[0][0], y0 = myV[0][1];
        const double x1 = myV[1][0] - x0, y1 = myV[1][1] - y0;
        const double x2 = myV[2][0] - x0, y2 = myV[2][1] - y0;
        const double D = x1 * y2 - x2 * y1;
        const double k = std::fabs(D) >= 1e-12 ? 1 / D : 1e12;
        double *m = myCache->m;
        m[0] = y2 * k;
        m[1] = -x2 * k;
        m[2] = -y1 * k;
        m[3] = x1 * k;
        m[4] = (x2 * y0 - y2 * x0) * k;
        m[5] = (y1 * x0 - x1 * y0) * k;
        hideBox(myCache->box);
    }
    if (boxesApart(myCache->box, w.myBox))
        return 1;
    const float d = myPlane[3];
    // This is the plane's value at the camera origin. Near zero the plane passes through the
    // origin, no side can be called the front, and nothing is hidden.
    if (std::fabs(d) <= theEps)
        return 1;
    auto side = [&](const float *c) {
        return myPlane[0] * c[0] + myPlane[1] * c[1] + myPlane[2] * c[2] + d;
    };
    const float sA = side(w.myCamA), sB = side(w.myCamB);
    const bool onA = std::fabs(sA) <= theEps, onB = std::fabs(sB) <= theEps;
    // In front means on the plane or on the camera origin's side of it. For the plane z = 2, d is
    // -2: an end at depth 1 gives -1 and is in front, one at depth 3 gives 1 and is behind.
    const bool frontA = onA || (sA > theEps && d > theEps) || (sA < -theEps && d < -theEps);
    const bool frontB = onB || (sB > theEps && d > theEps) || (sB < -theEps && d < -theEps);
    if (frontA && frontB)
        return 1;
    const bool inA = inside(w.myA, false), inB = inside(w.myB, false);
    // A triangle is convex, so with both ends behind it and within its outline, the whole wire is
    // covered.
    if (!frontA && !frontB && inA && inB)
        return 0;

    OSTIK_Wire *piece = nullptr;
    float P[3], t;
    if (pierce(w.myCamA, w.myCamB, ctx, P, t))
    {
        WirePoint wp = wireAt(w, t);
        // The share t was measured in camera space, so it suits width and colour but not the
        // projected position. Halfway between depths 1 and 3 the reciprocal is 0.5, which lies
        // three quarters of the way from 1 to 1/3.
        std::memcpy(wp.p, P, sizeof P);
        // A is in front and B behind: A to P stays visible, P to the border is hidden, and beyond
        // the border the wire shows again.
        if (frontA)
        {
            // The wire starts on the surface, so it has no front part: it is hidden entirely if B
            // is inside, and otherwise kept from the border on.
            if (coincide(P, w.myA))
            {
                if (inB)
                    return 0;
                setEnd(w, 0, wp);
                clipWireEnd(w, 0);
            }
            else
            {
                if (!inB)
                {
                    // Built before setEnd() moves B, because wireAt(w, 1) reads that end.
                    piece = newPiece(w, wp, wireAt(w, 1));
                    clipWireEnd(*piece, 0);
                }
                setEnd(w, 1, wp);
            }
        }
        else
        {
            if (coincide(P, w.myB))
            {
                if (inA)
                    return 0;
                setEnd(w, 1, wp);
                clipWireEnd(w, 1);
            }
            else
            {
                if (!inA)
                {
                    piece = newPiece(w, wireAt(w, 0), wp);
                    clipWireEnd(*piece, 1);
                }
                setEnd(w, 0, wp);
            }
        }
    }
    else if (inA && inB)
        return 0;
    else if (inside(w.myA, true))
    {
        // A is inside the outline and B is not. If A is behind the plane, or on it with B behind,
        // the stretch from A to the border is hidden.
        if (!(frontA && (!onA || frontB)))
            clipWireEnd(w, 0);
    }
    else if (inside(w.myB, true))
    {
        if (!(frontB && (!onB || frontA)))
            clipWireEnd(w, 1);
    }
    else
    {
        // crossings of the triangle's border
        static const int edges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
        float ts[3], ws[3];
        int n = 0;
        for (const auto &e : edges)
        {
            float tt, u;
            if (!intersectSegments(w.myA, w.myB, myV[e[0]], myV[e[1]], tt, u))
                continue;
            // A wire through a corner meets two edges at the same t, which must count as one
            // crossing.
            if (n > 0 && std::fabs(tt - ts[n - 1]) <= theEps)
                continue;
            ts[n] = tt;
            ws[n] = myV[e[0]][2] + (myV[e[1]][2] - myV[e[0]][2]) * u;
            ++n;
        }
        if (n >= 2)
        {
            // Reciprocal depth again: a value at or above the triangle's means the wire is at or
            // before the surface there.
            auto W = [&](float tt) { return w.myA[2] + (w.myB[2] - w.myA[2]) * tt; };
            if (inA)
            {
                // A lies on the border and may itself be a crossing with t near 0; k then picks
                // the other one.
                const int k = std::fabs(ts[0]) <= theEps ? 1 : 0;
                if (!(W(ts[k]) - ws[k] >= -theEps && frontA))
                {
                    if (std::fabs(ts[k] - 1) <= theEps)
                        return 0;
                    setEnd(w, 0, wireAt(w, ts[k]));
                }
            }
            else if (inB)
            {
                const int k = std::fabs(ts[0] - 1) <= theEps ? 1 : 0;
                if (!(W(ts[k]) - ws[k] >= -theEps && frontB))
                {
                    if (std::fabs(ts[k]) <= theEps)
                        return 0;
                    setEnd(w, 1, wireAt(w, ts[k]));
                }
            }
            else if (!(W(ts[0]) - ws[0] >= -theEps && W(ts[1]) - ws[1] >= -theEps))
            {
                // Crossings come in edge order, not in order along the wire. With 0.25 and 0.75, w
                // keeps 0 to 0.25 and the piece gets 0.75 to 1; if the first falls on A, w itself
                // takes the later part.
                const float ta = std::min(ts[0], ts[1]), tb2 = std::max(ts[0], ts[1]);
                const WirePoint pa = wireAt(w, ta), pb = wireAt(w, tb2);
                if (coincide(pa.p, w.myA))
                    setEnd(w, 0, pb);
                else
                {
                    piece = newPiece(w, pb, wireAt(w, 1));
                    setEnd(w, 1, pa);
                }
            }
        }
    }
    if (piece)
    {
        if (piece->isPoint())
            delete piece;
        else
        {
            piece->computeBounds(ctx);
            piece->myNext = w.myNext;
            w.myNext = piece;
        }
    }
    if (w.isPoint())
        return 0;
    // The ends may have moved, so the bounds are renewed before another triangle's box test reads
    // them.
    w.computeBounds(ctx);
    return 1;
}
