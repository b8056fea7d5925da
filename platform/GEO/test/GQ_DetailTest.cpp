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
