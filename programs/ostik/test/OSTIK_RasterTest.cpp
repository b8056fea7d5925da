#include "OSTIK_FragmentRow.h"
#include "OSTIK_Poly.h"
#include "OSTIK_RenderContext.h"
#include "OSTIK_Renderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// An orthographic 10 x 10 view with one unit per pixel: pixel (c, r)
// covers x in [c - 5, c - 4], y in [r - 5, r - 4].
struct UnitView
{
    OSTIK_RenderContext ctx;
    explicit UnitView(float jitter = 0)
    {
        ctx.setJitter(jitter);
        ctx.setup(10, 10, 1.0f, 1.0f, 1, 10.0f);
    }
};

const float thePlane[4] = {0, 0, 1, -1};

OSTIK_Poly *
ready(OSTIK_RenderContext &ctx, float x0, float y0, float x1, float y1, float x2, float y2,
      float z = 1)
{
    const float p0[3] = {x0, y0, z}, p1[3] = {x1, y1, z}, p2[3] = {x2, y2, z};
    OSTIK_Poly *p = new OSTIK_Poly(0, p0, p1, p2, thePlane);
    return p->prepare(ctx, nullptr, 0);
}

uint32
maskAt(OSTIK_FragmentRow &row, int col)
{
    uint32 m = 0;
    for (OSTIK_Fragment *f = row.head(col); f; f = f->myNext)
        m |= f->myMask;
    return m;
}
} // namespace

TEST(OSTIK_Scan, CoverageMasks)
{
    UnitView v;
    OSTIK_Renderer r;
    OSTIK_FragmentRow row(10, &v.ctx);
    std::unique_ptr<OSTIK_Poly> big(ready(v.ctx, -5, -5, 5, -5, 0, 5));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->preparedNext(), nullptr);
    // rows before the first give nothing and are not finished
    EXPECT_EQ(big->scanRow(r, v.ctx, row, -3, 10), 0);
    EXPECT_EQ(big->scanRow(r, v.ctx, row, 2, 10), 0);
    // pixel (5, 2) lies wholly inside
    EXPECT_EQ(maskAt(row, 5), 0xFFFFFFFFu);
    EXPECT_EQ(row.head(0), nullptr);

    // two triangles sharing the diagonal of the square [0,10]^2 minus 5:
    // no sample is claimed twice, and the sample on the edge (the lower
    // left corner of each pixel on the diagonal) by neither
    OSTIK_FragmentRow row2(10, &v.ctx);
    std::unique_ptr<OSTIK_Poly> lo(ready(v.ctx, -5, -5, 5, -5, 5, 5));
    std::unique_ptr<OSTIK_Poly> hi(ready(v.ctx, -5, -5, 5, 5, -5, 5));
    for (int r2 = 1; r2 < 10; ++r2)
    {
        row2.clear();
        lo->scanRow(r, v.ctx, row2, r2, 10);
        const uint32 a = maskAt(row2, r2);
        row2.clear();
        hi->scanRow(r, v.ctx, row2, r2, 10);
        const uint32 b = maskAt(row2, r2);
        EXPECT_EQ(a & b, 0u) << r2;
        // the one sample at the pixel's corner (bit 0 or, in windows that
        // start half-way into a pattern, bit 16) is on the edge
        const float *s = v.ctx.samples(r2, r2);
        uint32 corner = 0;
        for (int k = 0; k < 32; ++k)
            if (s[2 * k] == 0 && s[2 * k + 1] == 0)
                corner |= 1u << k;
        EXPECT_TRUE(corner == 1u || corner == 0x10000u) << r2;
        EXPECT_EQ(a | b, ~corner) << r2;
    }
    // the call for the top row finishes the triangle, later ones at once
    OSTIK_FragmentRow row3(10, &v.ctx);
    std::unique_ptr<OSTIK_Poly> low(ready(v.ctx, -5, -5, 5, -5, 0, 3.5f));
    EXPECT_EQ(low->vertexRow(2), 8);
    EXPECT_EQ(low->scanRow(r, v.ctx, row3, 7, 10), 0);
    EXPECT_EQ(low->scanRow(r, v.ctx, row3, 8, 10), 1);
    EXPECT_EQ(low->scanRow(r, v.ctx, row3, 9, 10), 1);
}

TEST(OSTIK_Scan, AnalyticCoverage)
{
    // with jitter the samples stay one per cell of a 8 x 4 grid, so the
    // coverage of a half-plane is within a cell row of the exact area
    UnitView v(1.0f);
    OSTIK_Renderer r;
    OSTIK_FragmentRow row(10, &v.ctx);
    // x from -5 to 5, y from -5 to 0.3: row 5 is covered up to 0.3 of its height
    std::unique_ptr<OSTIK_Poly> a(ready(v.ctx, -5, -5, 5, -5, 5, 0.3f));
    std::unique_ptr<OSTIK_Poly> b(ready(v.ctx, -5, -5, 5, 0.3f, -5, 0.3f));
    a->scanRow(r, v.ctx, row, 5, 10);
    b->scanRow(r, v.ctx, row, 5, 10);
    for (int c = 1; c < 9; ++c)
        EXPECT_NEAR(OSTIK_FragmentRow::coverage(maskAt(row, c)), 0.3, 0.25 + 1e-6) << c;
}

TEST(OSTIK_Scan, HorizontalEdgeOnRowBoundary)
{
    // the bottom edge lies exactly on the lower boundary of row 3; no
    // division by zero, and the coverage rule still holds
    UnitView v;
    OSTIK_Renderer r;
    OSTIK_FragmentRow row(10, &v.ctx);
    std::unique_ptr<OSTIK_Poly> t(ready(v.ctx, -4, -2, 4, -2, 0, 4));
    ASSERT_TRUE(t);
    t->scanRow(r, v.ctx, row, 3, 10);
    // the samples on y = -2 lie on the edge and are not inside
    EXPECT_EQ(maskAt(row, 5), 0xFFFFFF00u);
}

TEST(OSTIK_FragmentRowTest, InsertAndResolve)
{
    UnitView v;
    const float white[4] = {1, 1, 1, 1};
    std::unique_ptr<OSTIK_Poly> w(ready(v.ctx, -5, -5, 5, -5, 0, 5));
    w->setColor(white);
    OSTIK_FragmentRow row(4, &v.ctx);
    uint8 px[16];
    row.writeRow(0, px);
    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0);

    OSTIK_Fragment *f = row.insert(0, 1, 1);
    f->myMask = 0xFFFFFFFFu;
    f->myPoly = w.get();
    OSTIK_Fragment *h = row.insert(1, 1, 1);
    h->myMask = 0x0000FFFFu;
    h->myPoly = w.get();
    row.writeRow(0, px);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(px[i], 255);
        EXPECT_EQ(px[4 + i], 127); // 127.5 truncated
    }
    EXPECT_EQ(row.insert(-1, 1, 1), nullptr);
    EXPECT_EQ(row.insert(4, 1, 1), nullptr);

    // behind nearer fragments that cover everything: refused; 31: taken
    row.clear();
    for (uint32 m : {0x0000FFFFu, 0xFFFF0000u})
    {
        OSTIK_Fragment *g = row.insert(2, 1, 2);
        g->myMask = m;
        g->myPoly = w.get();
    }
    EXPECT_EQ(row.insert(2, 3, 4), nullptr);
    row.head(2)->myMask = 0x00007FFFu;
    OSTIK_Fragment *back = row.insert(2, 3, 4);
    ASSERT_NE(back, nullptr);
    back->myMask = 0;
    back->myPoly = w.get();
    // equal near depth: the new one goes first
    OSTIK_Fragment *eq = row.insert(2, 1, 5);
    EXPECT_EQ(row.head(2), eq);
    eq->myMask = 0;
    eq->myPoly = w.get();

    // channels clamp to 0..255
    const float over[4] = {2, -1, 0.5f, 1};
    w->setColor(over);
    row.clear();
    OSTIK_Fragment *o = row.insert(0, 1, 1);
    o->myMask = 0xFFFFFFFFu;
    o->myPoly = w.get();
    row.writeRow(0, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 127);
}

TEST(OSTIK_FragmentRowTest, PerSampleDepth)
{
    UnitView v;
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    // two full squares, one tilted through the other: in the pixel of
    // column 5 (x from 0 to 1) the tilted one is nearer where x > 0.5
    std::unique_ptr<OSTIK_Poly> flat(ready(v.ctx, -5, -5, 5, -5, 0, 5, 2.0f));
    // tilted: 1/z = 0.5 + 0.2 (x - 0.5)
    std::unique_ptr<OSTIK_Poly> tilt(ready(v.ctx, -5, -5, 5, -5, 0, 5, 2.0f));
    ASSERT_TRUE(flat && tilt);
    flat->setColor(red);
    tilt->setColor(blue);
    const_cast<float *>(tilt->depthPlane())[0] = 0.2f;
    const_cast<float *>(tilt->depthPlane())[2] = 0.5f - 0.2f * 0.5f;
    OSTIK_FragmentRow row(10, &v.ctx);
    OSTIK_Fragment *f1 = row.insert(5, 1.9f, 2.1f);
    f1->myMask = 0xFFFFFFFFu;
    f1->myPoly = flat.get();
    OSTIK_Fragment *f2 = row.insert(5, 1.95f, 2.05f);
    f2->myMask = 0xFFFFFFFFu;
    f2->myPoly = tilt.get();
    float rgba[4];
    row.resolvePixel(5, 5, rgba);
    // columns x = 5/9 .. 7/9 are nearer on the tilted square (3 of 8);
    // x = 4/9 < 0.5 and the rest stay red; none ties
    EXPECT_NEAR(rgba[2], 12.0f / 32, 1e-6);
    EXPECT_NEAR(rgba[0], 20.0f / 32, 1e-6);

    // equal depth at every sample: the one earlier in the list keeps it
    OSTIK_FragmentRow row2(10, &v.ctx);
    OSTIK_Fragment *g1 = row2.insert(5, 2, 2);
    g1->myMask = 0xFFFFFFFFu;
    g1->myPoly = flat.get();
    OSTIK_Fragment *g2 = row2.insert(5, 2, 2);
    g2->myMask = 0xFFFFFFFFu;
    std::unique_ptr<OSTIK_Poly> flat2(ready(v.ctx, -5, -5, 5, -5, 0, 5, 2.0f));
    flat2->setColor(blue);
    g2->myPoly = flat2.get();
    ASSERT_EQ(row2.head(5), g2);
    row2.resolvePixel(5, 5, rgba);
    EXPECT_FLOAT_EQ(rgba[2], 1);
    EXPECT_FLOAT_EQ(rgba[0], 0);
}

TEST(OSTIK_FragmentRowTest, LongCoincidentListResolves)
{
    // every fragment covers the same one sample over overlapping depths:
    // resolving steps once per fragment, which must not grow the stack
    UnitView v;
    const float white[4] = {1, 1, 1, 1};
    std::unique_ptr<OSTIK_Poly> w(ready(v.ctx, -5, -5, 5, -5, 0, 5));
    w->setColor(white);
    OSTIK_FragmentRow row(1, &v.ctx);
    const int n = 300000;
    for (int i = 0; i < n; ++i)
    {
        // each new one is nearer, so it goes to the head at once
        OSTIK_Fragment *f = row.insert(0, 10.0f - 1e-5f * float(i), 10.0f);
        ASSERT_NE(f, nullptr);
        f->myMask = 1u;
        f->myPoly = w.get();
    }
    float rgba[4];
    row.resolvePixel(0, 0, rgba);
    EXPECT_NEAR(rgba[0], 1.0f / 32, 1e-6);
}

TEST(OSTIK_FragmentRowTest, RowsOfManyFragmentsAreReused)
{
    // more fragments in a row than one block of storage holds, the row
    // cleared and filled again: every list keeps all its fragments in depth
    // order, and no two fragments share storage
    UnitView v;
    std::unique_ptr<OSTIK_Poly> w(ready(v.ctx, -5, -5, 5, -5, 0, 5));
    OSTIK_FragmentRow row(3, &v.ctx);
    const int n = 3000;
    for (int round = 0; round < 3; ++round)
    {
        row.clear();
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(row.head(c), nullptr);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
            {
                // alternately nearer than all and behind all
                const float d = i % 2 ? 100.0f + float(i) : 100.0f - float(i);
                OSTIK_Fragment *f = row.insert(c, d, d);
                ASSERT_NE(f, nullptr);
                f->myMask = 0;
                f->myPoly = w.get();
            }
        for (int c = 0; c < 3; ++c)
        {
            int count = 0;
            float last = -1e30f;
            for (OSTIK_Fragment *f = row.head(c); f && count <= n; f = f->myNext, ++count)
            {
                EXPECT_GE(f->myNear, last);
                last = f->myNear;
            }
            EXPECT_EQ(count, n) << "round " << round << " column " << c;
        }
    }
}

TEST(OSTIK_Clip, NearPlaneAndSetup)
{
    OSTIK_RenderContext ctx;
    ctx.setup(100, 100, 1.20711f, 1.0f, 0, 1.0f);
    const float nearPl[4] = {0, 0, -1, ctx.myNear};
    const float p0[3] = {0, 0, 1}, p1[3] = {1, 0, 1}, p2[3] = {0, 1, -1};
    const float behind[3][3] = {{0, 0, -1}, {1, 0, -2}, {0, 1, -1}};
    const uint32 all = OSTIK_EDGE_BITS;
    // wholly behind: nothing, no wires
    {
        OSTIK_Poly *p = new OSTIK_Poly(all, behind[0], behind[1], behind[2], thePlane);
        OSTIK_Wire *wires = nullptr;
        EXPECT_EQ(p->prepare(ctx, &wires, 1), nullptr);
        EXPECT_EQ(wires, nullptr);
    }
    // vertex 2 behind: the triangle (P0, X1, X0) keeps edge 2-0, the copy
    // (P0, P1, X1) at the head keeps 0-1 and 1-2
    OSTIK_Poly *p = new OSTIK_Poly(all, p0, p1, p2, thePlane);
    OSTIK_Poly *list = OSTIK_Poly::clipToPlane(p, nearPl);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->preparedNext(), nullptr);
    OSTIK_Poly *copy = list, *self = list->preparedNext();
    EXPECT_EQ(self, p);
    EXPECT_EQ(self->preparedNext(), nullptr);
    EXPECT_EQ(copy->getFlags() & all, uint32(OSTIK_EDGE01_OUTLINE | OSTIK_EDGE01_CREASE |
                                             OSTIK_EDGE12_OUTLINE | OSTIK_EDGE12_CREASE));
    EXPECT_EQ(self->getFlags() & all, uint32(OSTIK_EDGE20_OUTLINE | OSTIK_EDGE20_CREASE));
    // X1 on edge 2-1 and X0 on edge 2-0 at z = near
    EXPECT_NEAR(self->vertex(1)[2], ctx.myNear, 1e-6);
    EXPECT_NEAR(self->vertex(2)[2], ctx.myNear, 1e-6);
    EXPECT_NEAR(self->vertex(2)[0], 0, 1e-6);
    EXPECT_NEAR(copy->vertex(2)[0], self->vertex(1)[0], 1e-7);
    delete copy;
    delete self;

    // equal heights: the later vertex comes first; edge bits follow
    OSTIK_RenderContext o;
    o.setup(10, 10, 1.0f, 1.0f, 1, 10.0f);
    const float a[3] = {0, 0, 1}, b[3] = {1, 0, 1}, c[3] = {0.5f, 1, 1};
    OSTIK_Poly t(OSTIK_Poly::packEdgeFlags(1, 0, 0), a, b, c, thePlane);
    ASSERT_TRUE(t.setupTriangle(o));
    EXPECT_FLOAT_EQ(t.vertex(0)[0], 1);
    EXPECT_FLOAT_EQ(t.vertex(1)[0], 0);
    EXPECT_EQ(t.getFlags() & all, uint32(OSTIK_EDGE01_OUTLINE));
    // collinear after projection: set-up fails
    const float d[3] = {2, 0, 1};
    OSTIK_Poly line(0, a, b, d, thePlane);
    EXPECT_FALSE(line.setupTriangle(o));
    EXPECT_EQ(OSTIK_Poly::packEdgeFlags(3, 3, 3), uint32(OSTIK_EDGE_BITS));
    EXPECT_EQ(OSTIK_Poly::packEdgeFlags(2, 1, 0),
              uint32(OSTIK_EDGE01_CREASE | OSTIK_EDGE20_OUTLINE));
}
