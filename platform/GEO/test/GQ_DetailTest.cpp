#include "GEO_Point.h"
#include "GQ_Detail.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"

#include <gtest/gtest.h>

TEST(GQ_Detail, PairsSidesAndWalksRings)
{
    // Two triangles over the unit square, sharing the diagonal 0-2, and an
    // open polyline that takes no part.
    GU_Detail gdp;
    for (int i = 0; i < 4; ++i)
        gdp.insertPoint()->setPos(fpreal32(i == 1 || i == 2), fpreal32(i >= 2), 0);
    const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto &t : tri)
    {
        GU_PrimPoly *p = GU_PrimPoly::build(&gdp, 3, 0, 0);
        for (int k = 0; k < 3; ++k)
            p->getVertex(k).setPt(gdp.points()(t[k]));
    }
    GU_PrimPoly::build(&gdp, 2, 1);

    GQ_Detail gq(&gdp, nullptr, -1.0f);
    ASSERT_EQ(gq.getNumFaces(), 2);
    EXPECT_EQ(gq.getNumEdges(), 6 + 4); // four sides on the outside
    GQ_Face *f0 = gq.getFace(0);
    EXPECT_EQ(f0->getPrim(), gdp.primitives()(0));
    int ring = 0, boundary = 0;
    GQ_Edge *e = f0->getEdge();
    EXPECT_EQ(e->org(), gdp.points()(0));
    do
    {
        ++ring;
        boundary += e->isBoundary();
        EXPECT_EQ(e->dest(), e->lnext()->org());
        EXPECT_EQ(e->lnext()->lprev(), e);
        e = e->lnext();
    } while (e != f0->getEdge() && ring < 10);
    EXPECT_EQ(ring, 3);
    EXPECT_EQ(boundary, 2);

    // The shared diagonal: both faces, and the fan around point 0.
    GQ_Edge *diag = f0->getEdge()->lprev()->sym(); // 0 -> 2 in face 1
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(diag->lface(), gq.getFace(1));
    EXPECT_EQ(diag->rface(), f0);
    EXPECT_EQ(f0->getEdge()->onext(), diag);
    EXPECT_EQ(diag->oprev(), f0->getEdge());
    // Around the outside the four boundary halves form one ring.
    GQ_Edge *out = f0->getEdge()->sym();
    EXPECT_EQ(out->lface(), nullptr);
    int hole = 0;
    for (GQ_Edge *b = out; b && hole < 10; b = b->lnext())
    {
        ++hole;
        if (b->lnext() == out)
            break;
    }
    EXPECT_EQ(hole, 4);
    f0->getEdge()->setFlags(1u << 20);
    EXPECT_EQ(f0->getEdge()->getFlags(), 1u << 20);
}

TEST(GQ_Detail, PairsEverySideOfALargeGrid)
{
    // A grid of 20 x 20 squares, each two triangles, all the lower ones
    // first: some 1200 sides wait for a partner at once.
    const int n = 20;
    GU_Detail gdp;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            gdp.insertPoint()->setPos(fpreal32(i), fpreal32(j), 0);
    auto tri = [&](int a, int b, int c) {
        GU_PrimPoly *p = GU_PrimPoly::build(&gdp, 3, 0, 0);
        const int v[3] = {a, b, c};
        for (int k = 0; k < 3; ++k)
            p->getVertex(k).setPt(gdp.points()(v[k]));
    };
    for (int half = 0; half < 2; ++half)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                const int a = j * (n + 1) + i;
                if (half == 0)
                    tri(a, a + 1, a + n + 2);
                else
                    tri(a, a + n + 2, a + n + 1);
            }

    GQ_Detail gq(&gdp, nullptr, -1.0f);
    ASSERT_EQ(gq.getNumFaces(), 2 * n * n);
    ASSERT_EQ(gq.getNumEdges(), 6 * n * n + 4 * n);
    int outside = 0;
    for (int i = 0; i < gq.getNumEdges(); ++i)
    {
        GQ_Edge *e = gq.getEdge(i);
        ASSERT_NE(e->sym(), nullptr) << i;
        EXPECT_EQ(e->sym()->sym(), e) << i;
        EXPECT_EQ(e->sym()->org(), e->dest()) << i;
        EXPECT_EQ(e->sym()->dest(), e->org()) << i;
        outside += e->lface() == nullptr;
    }
    EXPECT_EQ(outside, 4 * n);
    // the outside halves form one ring around the grid
    GQ_Edge *start = gq.getEdge(6 * n * n);
    int ring = 0;
    for (GQ_Edge *b = start; b && ring <= 4 * n; b = b->lnext())
    {
        ++ring;
        if (b->lnext() == start)
            break;
    }
    EXPECT_EQ(ring, 4 * n);
}
