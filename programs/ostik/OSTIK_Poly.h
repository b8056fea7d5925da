#ifndef OSTIK_POLY_H
#define OSTIK_POLY_H

#include "OSTIK_ClipObject.h"
#include "SYS_Types.h"

class OSTIK_Wire;

// Edge bits of a triangle's flag word: outline (1) and crease (2) per edge.
enum
{
    OSTIK_EDGE01_OUTLINE = 0x40000000,
    OSTIK_EDGE12_OUTLINE = 0x20000000,
    OSTIK_EDGE20_OUTLINE = 0x10000000,
    OSTIK_EDGE01_CREASE = 0x08000000,
    OSTIK_EDGE12_CREASE = 0x04000000,
    OSTIK_EDGE20_CREASE = 0x02000000,
    OSTIK_EDGE_BITS = 0x7E000000,
    OSTIK_BACKFACING = 0x01000000
};

// The renderer's filled primitive: a camera-space triangle with colour,
// edge flags, per-vertex line widths, optional outline colours and its
// plane.  Preparation clips it, projects it and sets up its edge equations
// and depth plane for scan conversion.
class OSTIK_Poly : public OSTIK_ClipObject
{
public:
    OSTIK_Poly(uint32 flags, const float *p0, const float *p1, const float *p2,
               const float *plane);
    OSTIK_Poly(uint32 flags, const float *p0, const float *p1, const float *p2, float w0,
               float w1, float w2, const float *plane);
    OSTIK_Poly(const OSTIK_Poly &src);
    ~OSTIK_Poly() override;

    // Triangles come by the million: they take records of a pool kept for
    // the process, next to each other on large pages (plain allocations
    // under the sanitizers, which watch each block).
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);

    // Edge bits from three 2-bit values (1 outline, 2 crease).
    static uint32 packEdgeFlags(int e01, int e20, int e12);
    // Bits of edge e (0: 0-1, 1: 1-2, 2: 2-0).
    static uint32 edgeBits(int e) { return uint32(0x48000000u >> e); }

    static void setDefaultFillColor(float r, float g, float b, float a);
    static void setDefaultWireColor(float r, float g, float b, float a);
    static const float *getDefaultFillColor();
    static const float *getDefaultWireColor();

    void setColor(const float *c);
    const float *color() const { return myColor; }
    // Outline colour slot i (0-2 edges 0-1, 1-2, 2-0; 3-5 vertices).
    void setOutlineColor(int i, const float *c);
    const float *outlineColor(int i) const
    {
        return myOutline ? myOutline + 4 * i : nullptr;
    }

    uint32 getFlags() const { return myFlags; }
    const float *vertex(int i) const { return myV[i]; }
    float lineWidth(int i) const { return myWidth[i]; }
    const float *plane() const { return myPlane; }
    const float *edge(int i) const { return myEdge[i]; }
    const float *depthPlane() const { return myDepth; }
    int vertexRow(int i) const { return myVRow[i]; }

    OSTIK_Wire *makeEdgeWires() const;
    // The ready triangles, linked through preparedNext(); this triangle may
    // be deleted or be one of them.  With wires, the edge wires are put in
    // front of *wires.
    OSTIK_Poly *prepare(OSTIK_RenderContext &ctx, OSTIK_Wire **wires, int clipNear);
    OSTIK_Poly *preparedNext() const { return myPrepared; }

    int addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx) override;
    void addAsLinePart(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, const float *color,
                       int clipNear);
    int scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &frow, int row,
                int width) override;
    void writePostScript(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_PSFile &ps) override;
    bool isOccluder(OSTIK_Renderer &) override { return true; }
    int hideWire(OSTIK_Wire &wire, OSTIK_RenderContext &ctx) override;
    // The image-plane box of the triangle.
    bool hideBox(float box[4]) const override;
    // Whether the triangle's box tb lies apart from a wire's box wb, so
    // that hideWire keeps the wire as it is.
    static bool boxesApart(const float *tb, const float *wb)
    {
        const float eps = 0.00001f;
        return tb[0] - wb[2] > eps || tb[2] - wb[0] < -eps || tb[1] - wb[3] > eps ||
               tb[3] - wb[1] < -eps;
    }

    // Mask of the samples of a window at (x, y) strictly inside the edge;
    // the samples are planar (32 x offsets, then 32 y offsets).
    static uint32 edgeMask(const float *edge, float x, float y, const float *samples);
    // The least and greatest 1/z of the masked samples of the window at
    // (x, y) (1e10 and -1 when none); planar samples as above.
    void depthRange(uint32 mask, float x, float y, const float *samples, float &lo,
                    float &hi) const;

    // Pieces: clipping and set-up, exposed for tests.
    static OSTIK_Poly *clipToPlane(OSTIK_Poly *list, const float *plane);
    bool setupTriangle(const OSTIK_RenderContext &ctx);

private:
    struct HideCache;
    void setVertex(int i, const float *p);
    void project(const OSTIK_RenderContext &ctx);
    void unproject(const OSTIK_RenderContext &ctx);
    static OSTIK_Poly *projectList(OSTIK_Poly *list, const OSTIK_RenderContext &ctx,
                                   OSTIK_Wire **wires);
    void clipWireEnd(OSTIK_Wire &wire, int end) const;
    bool pierce(const float *ca, const float *cb, const OSTIK_RenderContext &ctx, float *pt,
                float &t) const;
    bool inside(const float *p, bool strict) const;

    OSTIK_Poly *myPrepared;
    float myColor[4];
    uint32 myFlags;
    float myV[3][3];
    float myWidth[3];
    float *myOutline; // 6 colours of 4 floats
    float myPlane[4];
    float myEdge[3][3];
    float myDepth[3];
    int myVRow[3];
    HideCache *myCache;
};

#endif
