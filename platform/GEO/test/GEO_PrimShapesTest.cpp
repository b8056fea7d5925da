/*
 * Builds each kind of primitive in a fresh detail through its parameter object or build function,
 * and compares measures, evaluated points and fields with closed-form values. Later tests turn
 * primitives into polygons by conversion, convex splitting and iso-surfacing, and count the
 * primitives, points and group members left behind. Those counts depend on the order of the build
 * calls, because primitives are looked up by number. Most refusal cases expect a null pointer,
 * false or a zero count. Two small helpers supply the transforms and the evaluated positions.
 */
#include "GB_PrimitiveGroup.h"
#include "GEO_ExpectNear.h"
#include "GEO_MetaExpression.h"
#include "GEO_Point.h"
#include "GU_CapOptions.h"
#include "GU_ConvertParms.h"
#include "GU_Detail.h"
#include "GU_PrimCircle.h"
#include "GU_PrimMesh.h"
#include "GU_PrimMetaBall.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"
#include "GU_PrimTube.h"
#include "GU_PrimVolume.h"
#include "UT_BoundingBox.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <gtest/gtest.h>

namespace
{
// Scale sits on the diagonal and translation in the last row, so a point is scaled first and then
// moved: scaleMove(2, 1, 1, 2, 0, 0) takes x in [-1, 1] to [0, 4].
UT_Matrix4
scaleMove(fpreal32 sx, fpreal32 sy, fpreal32 sz, fpreal32 tx, fpreal32 ty, fpreal32 tz)
{
    UT_Matrix4 m(1.0f);
    m(0, 0) = sx;
    m(1, 1) = sy;
    m(2, 2) = sz;
    m(3, 0) = tx;
    m(3, 1) = ty;
    m(3, 2) = tz;
    return m;
}

// A non-zero status from evaluatePoint fails the calling test but does not stop it.
UT_Vector3
at(const GEO_Primitive *p, fpreal32 u, fpreal32 v)
{
    UT_Vector4 pos;
    EXPECT_EQ(p->evaluatePoint(pos, u, v), 0);
    return UT_Vector3(pos);
}
} // namespace

TEST(GEO_PrimShapes, SphereTransformCentreAndMeasures)
{
    GU_Detail gdp;
    GU_PrimSphereParms parms(&gdp);
    parms.xform = scaleMove(2, 2, 2, 1, 2, 3);
    GEO_PrimSphere *s = static_cast<GEO_PrimSphere *>(GU_PrimSphere::build(parms, GEOPRIMSPHERE));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getPrimitiveId(), unsigned(GEOPRIMSPHERE));
    // The sphere owns a single point, its centre, which carries the translation.
    ASSERT_EQ(gdp.getNumPoints(), 1);
    expectNear(s->getCenter(), UT_Vector3(1, 2, 3));
    expectNear(s->getBaryCenter(), UT_Vector3(1, 2, 3));
    // The 3 x 3 part holds only the scale: 2 * 2 * 2 = 8. The 4 x 4 form below adds the centre in
    // its last row.
    EXPECT_FLOAT_EQ(s->getTransform().determinant(), 8);
    UT_Matrix4 m = s->getTransform4();
    EXPECT_EQ(m(3, 1), 2);
    EXPECT_EQ(m(1, 1), 2);
    EXPECT_NEAR(s->calcVolume(), 4.0 / 3.0 * M_PI * 8, 1e-3);
    // The exact area is 4 pi r^2 = 16 pi for r = 2; one percent of error is allowed.
    EXPECT_NEAR(s->calcArea(), 4 * M_PI * 4, 0.01 * 4 * M_PI * 4);
    expectNear(at(s, 0, 0), UT_Vector3(1, 0, 3)); // bottom pole
    // v climbs from pole to pole: y = 2 - 2 = 0 at v = 0 and y = 2 + 2 = 4 at v = 1. Halfway up, u
    // = 0 lies on the +x side, at x = 1 + 2 = 3.
    expectNear(at(s, 0, 1), UT_Vector3(1, 4, 3));
    expectNear(at(s, 0, 0.5f), UT_Vector3(3, 2, 3));
    // The surface crosses this line at x = 3, so the two probes straddle it.
    EXPECT_TRUE(s->isInside(UT_Vector3(2.9f, 2, 3)));
    EXPECT_FALSE(s->isInside(UT_Vector3(3.1f, 2, 3)));

    // A given centre point is used, the translation ignored; other types
    // are refused.
    GEO_Point *pt = gdp.insertPoint();
    pt->setPos(-5, 0, 0);
    GU_PrimSphereParms on(&gdp, pt);
    on.xform = scaleMove(1, 1, 1, 9, 9, 9);
    GEO_PrimSphere *s2 = static_cast<GEO_PrimSphere *>(GU_PrimSphere::build(on));
    // One point from the first sphere and the one inserted here: the second sphere adds none of
    // its own.
    EXPECT_EQ(gdp.getNumPoints(), 2);
    expectNear(s2->getCenter(), UT_Vector3(-5, 0, 0));
    EXPECT_EQ(GU_PrimSphere::build(on, GEOPRIMTUBE), nullptr);
    // Parameters that name no detail have nowhere to build, and the result is null.
    EXPECT_EQ(GU_PrimSphere::build(GU_PrimSphereParms()), nullptr);
}

TEST(GEO_PrimShapes, TubeMakesTheGuideCone)
{
    // Taper 0, moved down by half: a cone with its apex at the origin and
    // its unit base at y = -1.
    GU_Detail gdp;
    GU_PrimTubeParms parms(&gdp);
    parms.xform = scaleMove(1, 1, 1, 0, -0.5f, 0);
    // Taper scales the radius at the v = 1 end, so 0 shrinks that end to a point. The
    // untransformed tube spans y from -0.5 to 0.5, and the move brings it to [-1, 0].
    parms.taper = 0;
    GU_CapOptions caps;
    GEO_PrimTube *t = GU_PrimTube::build(parms, caps, GEOPRIMTUBE);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->endCaps());
    // At the apex u makes no difference; 0.3 is an arbitrary choice.
    expectNear(at(t, 0.3f, 1), UT_Vector3(0, 0, 0));
    expectNear(at(t, 0, 0), UT_Vector3(1, -1, 0));
    // A quarter turn in u leads from +x to -z, which fixes the direction of travel round the tube.
    expectNear(at(t, 0.25f, 0), UT_Vector3(0, -1, -1));
    EXPECT_NEAR(t->calcVolume(), M_PI / 3, 1e-5);
    // Side only, as there are no caps: pi * r * slant, with r = 1 and a slant of sqrt(1 + 1).
    EXPECT_NEAR(t->calcArea(), M_PI * std::sqrt(2.0), 0.01);

    // Setting the first cap alone turns on the single end-cap flag, and the area below then counts
    // both ends: a side of 2 pi plus two discs of pi each.
    caps.firstUCap = 1;
    GU_PrimTubeParms cyl(&gdp);
    GEO_PrimTube *c = GU_PrimTube::build(cyl, caps);
    ASSERT_TRUE(c->endCaps());
    EXPECT_NEAR(c->calcArea(), 2 * M_PI + 2 * M_PI, 0.01);
    EXPECT_NEAR(c->calcVolume(), M_PI, 1e-5);
}

TEST(GEO_PrimShapes, CircleAndItsPolygonForm)
{
    GU_Detail gdp;
    GU_PrimCircleParms parms(&gdp);
    // The unit circle becomes an ellipse with half-axes 2 and 3 in the plane z = 5, so its area is
    // pi * 2 * 3.
    parms.xform = scaleMove(2, 3, 1, 0, 0, 5);
    GEO_PrimCircle *c = static_cast<GEO_PrimCircle *>(GU_PrimCircle::build(parms));
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->calcArea(), M_PI * 6, 1e-4);
    expectNear(c->computeNormal(), UT_Vector3(0, 0, 1));
    expectNear(at(c, 0.25f, 0), UT_Vector3(0, 3, 5));

    GU_Detail poly;
    GU_PrimCircleParms pp(&poly);
    pp.divisions = 8;
    GEO_Primitive *p = GU_PrimCircle::build(pp, GEOPRIMPOLY);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getPrimitiveId(), unsigned(GEOPRIMPOLY));
    EXPECT_EQ(poly.getNumPrimitives(), 1);
    EXPECT_EQ(poly.getNumPoints(), 8);
    EXPECT_TRUE(static_cast<GEO_Face *>(p)->isClosed());
    // With 8 divisions vertex 2 is a quarter of the way round, at the top of the unit circle.
    expectNear(UT_Vector3(p->getVertex(2).getPt()->getPos()), UT_Vector3(0, 1, 0));
}

TEST(GEO_PrimShapes, MetaballFieldAndExpression)
{
    GU_Detail gdp;
    // Without a metaball in the detail there is no expression to return.
    EXPECT_EQ(gdp.getMetaExpression(), nullptr);
    GU_PrimMetaBallParms parms(&gdp);
    parms.xform = scaleMove(2, 2, 2, 0, 0, 0);
    parms.weight = 3;
    GEO_PrimMetaBall *b = GU_PrimMetaBall::build(parms);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->getMetaKernel(), "wyvill");
    // The field equals the weight at the centre and is zero beyond the radius, which the transform
    // sets to 2.
    EXPECT_FLOAT_EQ(b->density(UT_Vector3(0, 0, 0)), 3);
    EXPECT_FLOAT_EQ(b->density(UT_Vector3(2.01f, 0, 0)), 0);
    // Falls off outwards: the gradient points in, and matches a difference.
    UT_Vector3 g;
    const fpreal32 v = b->density(UT_Vector3(1, 0, 0), &g);
    EXPECT_GT(v, 0);
    EXPECT_LT(g.x(), 0);
    // The central difference (f(1 + h) - f(1 - h)) / 2h checks the analytic gradient against the
    // density itself.
    const fpreal32 h = 1e-3f;
    EXPECT_NEAR(g.x(),
                (b->density(UT_Vector3(1 + h, 0, 0)) - b->density(UT_Vector3(1 - h, 0, 0))) /
                    (2 * h),
                1e-2);
    EXPECT_FALSE(b->setMetaKernel("nosuch"));
    // An unknown kernel name makes the build fail. The entry count of 2 further down shows that no
    // ball was left behind by it.
    parms.kernel = "nosuch";
    EXPECT_EQ(GU_PrimMetaBall::build(parms), nullptr);

    parms.kernel = "quartic";
    parms.xform = scaleMove(1, 1, 1, 0.5f, 0, 0);
    parms.weight = 1;
    GU_PrimMetaBall::build(parms);
    GU_PrimPoly::build(&gdp, 3);
    GEO_MetaExpression *e = gdp.getMetaExpression();
    ASSERT_NE(e, nullptr);
    // The two balls count; the polygon does not.
    EXPECT_EQ(e->entries(), 2);
    const UT_Vector3 q(0.25f, 0.1f, 0);
    fpreal32 value;
    e->gradient(q, &value);
    EXPECT_NEAR(value, e->density(q), 1e-6);
    // Squared distance to the second ball's centre: 0.25^2 + 0.1^2 = 0.0725. With unit radius and
    // weight the quartic kernel gives (1 - 0.0725)^2, about 0.860, which adds to the first ball's
    // density.
    const fpreal32 s = (q - UT_Vector3(0.5f, 0, 0)).length2();
    EXPECT_NEAR(value, b->density(q) + (1 - s) * (1 - s), 1e-5);
    // The caller owns the expression returned by the detail.
    delete e;
}

TEST(GEO_PrimShapes, VolumeSamplesItsGrid)
{
    GU_Detail gdp;
    GU_PrimVolume *v = GU_PrimVolume::build(&gdp);
    ASSERT_NE(v, nullptr);
    int x, y, z;
    v->getRes(x, y, z);
    EXPECT_EQ(x * y * z, 1);
    // A 2 x 1 x 1 grid over x in [0, 4]: voxel centres at x = 1 and x = 3.
    const fpreal32 vals[2] = {10, 20};
    ASSERT_TRUE(v->setVoxels(2, 1, 1, vals));
    // The volume's local box is [-1, 1] on each axis, so x becomes 2x + 2 and the local voxel
    // centres -0.5 and 0.5 land on 1 and 3.
    v->setTransform4(scaleMove(2, 1, 1, 2, 0, 0));
    EXPECT_FLOAT_EQ(v->getValue(UT_Vector3(1, 0, 0)), 10);
    // Halfway between the centres gives (10 + 20) / 2. The y offset changes nothing because there
    // is a single voxel that way.
    EXPECT_FLOAT_EQ(v->getValue(UT_Vector3(2, 0.3f, 0)), 15);
    EXPECT_FLOAT_EQ(v->getValue(UT_Vector3(3.5f, 0, 0)), 20);
    EXPECT_FLOAT_EQ(v->getValue(UT_Vector3(-7, 5, 5)), 10); // border extends
    // The transformed box measures 4 x 2 x 2.
    EXPECT_FLOAT_EQ(v->calcVolume(), 16);
    EXPECT_FALSE(v->setRes(-1, 1, 1));
    // 2^16 * 2^16 * 4 is 2^34 voxels, too many for a 32-bit count. The next request, near 2^93,
    // would overflow 64 bits as well.
    EXPECT_FALSE(v->setRes(1 << 16, 1 << 16, 4));
    EXPECT_FALSE(v->setRes(2147483647, 2147483647, 2147483647));
    // A zero side gives zero voxels, however large the other two are.
    EXPECT_EQ(GEO_PrimVolume::voxelCount(2147483647, 2147483647, 0), 0);

    // Any grid with the resolution and value queries can be copied.
    struct Grid
    {
        int getXRes() const { return 3; }
        int getYRes() const { return 2; }
        int getZRes() const { return 1; }
        // Each axis has its own decimal digit, so swapped axes would show in the value: (2, 1, 0)
        // gives 12.
        float getValue(int i, int j, int k) const { return float(i + 10 * j + 100 * k); }
    };
    ASSERT_TRUE(v->setVoxels(Grid()));
    EXPECT_EQ(v->getVoxel(2, 1, 0), 12);
    // Indices outside the grid are clamped: (5, -1, 0) reads voxel (2, 0, 0), whose value is 2.
    EXPECT_EQ(v->getVoxel(5, -1, 0), 2);
}

TEST(GEO_PrimShapes, MeshGridQueries)
{
    GU_Detail gdp;
    GU_PrimMesh *m = GU_PrimMesh::build(&gdp, 2, 3, GEO_PATCH_QUADS, 0, 0, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getVertexCount(), 6);
    EXPECT_EQ(gdp.getNumPoints(), 6);
    // Columns run along x and rows along y, giving a flat 2 x 1 rectangle that faces +z.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            m->getVertex(r, c).getPt()->setPos(fpreal32(c), fpreal32(r), 0);
    EXPECT_FLOAT_EQ(m->calcArea(), 2);
    expectNear(m->computeNormal(), UT_Vector3(0, 0, 1));
    // Two spans in u put 0.75 at x = 1.5.
    expectNear(at(m, 0.75f, 0.5f), UT_Vector3(1.5f, 0.5f, 0));
    m->setWrapU(true);
    // Wrapping adds a third span from column 2 back to column 0. Then 5/6 * 3 = 2.5, the middle of
    // that span, so x is halfway from 2 to 0.
    expectNear(at(m, 5.0f / 6.0f, 0), UT_Vector3(1, 0, 0)); // half way back
    EXPECT_EQ(GU_PrimMesh::build(&gdp, 0, 3), nullptr);
}

TEST(GEO_PrimShapes, ConvertToPolygons)
{
    GU_Detail gdp;
    GU_PrimSphereParms sp(&gdp);
    GU_PrimSphere::build(sp);
    GU_PrimCircleParms cp(&gdp);
    GU_PrimCircle::build(cp);
    GU_PrimTubeParms tp(&gdp);
    GU_CapOptions caps;
    caps.firstUCap = caps.lastUCap = 1;
    GU_PrimTube::build(tp, caps);
    GU_PrimMesh *mesh = GU_PrimMesh::build(&gdp, 3, 3, GEO_PATCH_TRIANGLE);
    GU_PrimPoly::build(&gdp, 3);
    GU_PrimVolume::build(&gdp);
    GB_Group *g = gdp.primitiveGroups().newGroup("shapes");
    // Members 0 and 3 are the sphere and the mesh, by order of building.
    g->addIndex(0);
    g->addIndex(3);
    ASSERT_NE(mesh, nullptr);

    GU_ConvertParms parms;
    parms.setLOD(2, 2, 2);
    // The sphere, circle, tube and mesh are converted. The polygon is one already and the volume
    // is left alone, so neither is counted.
    EXPECT_EQ(gdp.convert(parms), 4);
    // Sphere 16 x 8 cells, circle 1, tube 16 x 2 sides + 2 caps, mesh 8
    // triangles, the polygon, the volume.
    int polys = 0;
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
        polys += gdp.primitives()(i)->getPrimitiveId() == GEOPRIMPOLY;
    EXPECT_EQ(polys, 128 + 1 + 34 + 8 + 1);
    EXPECT_EQ(gdp.getNumPrimitives(), polys + 1);
    // Converted members hand their group membership to the polygons that replace them: 128 from
    // the sphere and 8 from the mesh.
    EXPECT_EQ(g->entries(), 128 + 8);
    // The sphere's polygons lie on it; its centre point went with it.
    UT_BoundingBox box;
    gdp.getBBox(&box, static_cast<const GB_PrimitiveGroup *>(g));
    EXPECT_NEAR(box.xmin(), -1, 1e-5);
    EXPECT_NEAR(box.ymax(), 1, 1e-5);
    // Sphere: 2 poles and 7 rings of 16. Circle: 24. Tube: 3 rings of 16. The mesh keeps its 9
    // points, the triangle its 3 and the volume its 1.
    EXPECT_EQ(gdp.getNumPoints(), (2 + 16 * 7) + 24 + 48 + 9 + 3 + 1);

    GU_ConvertParms none;
    // No sphere is left after the first conversion, so limiting the source type to spheres finds
    // nothing to do.
    none.setFromType(GEOPRIMSPHERE);
    EXPECT_EQ(gdp.convert(none), 0);
}

TEST(GEO_PrimShapes, RowAndColumnMeshesConvertToLines)
{
    // A 3 x 4 mesh, wrapped in u: rows become closed lines of 4 points,
    // columns open lines of 3.
    struct Case
    {
        GEO_SurfaceType type;
        // How many row lines and column lines the conversion should yield. Row lines come first in
        // the detail.
        int rows, cols;
    } cases[] = {{GEO_PATCH_ROWS, 3, 0}, {GEO_PATCH_COLS, 0, 4}, {GEO_PATCH_ROWCOL, 3, 4}};
    for (const Case &c : cases)
    {
        GU_Detail gdp;
        GU_PrimMesh *mesh = GU_PrimMesh::build(&gdp, 3, 4, c.type, 1, 0);
        ASSERT_NE(mesh, nullptr);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                mesh->getVertex(r, k).getPt()->setPos(fpreal32(k), fpreal32(r), 0);
        GU_ConvertParms parms;
        EXPECT_EQ(gdp.convert(parms), 1);
        ASSERT_EQ(gdp.getNumPrimitives(), c.rows + c.cols) << c.type;
        for (int i = 0; i < gdp.getNumPrimitives(); ++i)
        {
            const GEO_Face *f = static_cast<const GEO_Face *>(gdp.primitives()(i));
            const bool row = i < c.rows;
            ASSERT_EQ(f->getVertexCount(), row ? 4 : 3) << c.type << " " << i;
            EXPECT_EQ(f->isClosed(), row) << c.type << " " << i;
            // Rows run along x at a fixed y, columns along y at a fixed x.
            const int at = row ? i : i - c.rows;
            // With ROWCOL, primitive 5 is a column and the fixed index is 5 - 3 = 2, so its points
            // are (2, 0), (2, 1) and (2, 2).
            for (int j = 0; j < f->getVertexCount(); ++j)
            {
                const UT_Vector4 &p = f->getVertex(j).getPt()->getPos();
                EXPECT_EQ(p.x(), fpreal32(row ? j : at));
                EXPECT_EQ(p.y(), fpreal32(row ? at : j));
            }
        }
    }
}

TEST(GEO_PrimShapes, ConvexSplitsIntoTriangles)
{
    // An L-shaped hexagon (not convex), a convex quad, an open polyline.
    GU_Detail gdp;
    const fpreal32 L[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    GU_PrimPoly *hex = GU_PrimPoly::build(&gdp, 6);
    for (int i = 0; i < 6; ++i)
        hex->getVertex(i).getPt()->setPos(L[i][0], L[i][1], 0);
    // Taken before splitting, since convex() replaces the hexagon. The L covers 2 x 1 plus 1 x 1,
    // an area of 3.
    const fpreal32 area = hex->calcArea();
    GU_PrimPoly *quad = GU_PrimPoly::build(&gdp, 4);
    const fpreal32 Q[4][2] = {{5, 0}, {6, 0}, {6, 1}, {5, 1}};
    for (int i = 0; i < 4; ++i)
        quad->getVertex(i).getPt()->setPos(Q[i][0], Q[i][1], 0);
    GU_PrimPoly::build(&gdp, 5, 1);
    gdp.primitiveGroups().newGroup("hex")->addIndex(0);

    // The return value counts polygons that were split. Only the hexagon qualifies, and it yields
    // 6 - 2 = 4 triangles.
    EXPECT_EQ(gdp.convex(4), 1); // the quad may stay
    ASSERT_EQ(gdp.getNumPrimitives(), 2 + 4);
    fpreal32 sum = 0;
    // The quad and the polyline move down to 0 and 1, and the triangles follow them.
    for (int i = 2; i < 6; ++i)
    {
        const GEO_Primitive *t = gdp.primitives()(i);
        ASSERT_EQ(t->getVertexCount(), 3);
        EXPECT_GT(t->computeNormal().z(), 0.99f); // same turning as the hexagon
        sum += t->calcArea();
    }
    EXPECT_FLOAT_EQ(sum, area);
    EXPECT_EQ(gdp.primitiveGroups().find("hex")->entries(), 4);
    // Without a vertex limit the quad is split into two as well, while the open polyline still
    // stays whole.
    EXPECT_EQ(gdp.convex(), 1);
    EXPECT_EQ(gdp.getNumPrimitives(), 1 + 4 + 2);
    // Splitting reuses the existing points and adds none.
    EXPECT_EQ(gdp.getNumPoints(), 6 + 4 + 5);
}

namespace
{
// Signed distance to the unit sphere: negative inside, zero on the surface, positive outside.
fpreal32
ballDensity(const UT_Vector3 &p)
{
    return p.length() - 1.0f;
}
} // namespace

TEST(GEO_PrimShapes, IsoSurfaceOfABall)
{
    GU_Detail gdp;
    // An unrelated triangle goes first, so the new surface must start at primitive 1 and point 3.
    GU_PrimPoly::build(&gdp, 3);
    UT_BoundingBox box(-1.5f, -1.5f, -1.5f, 1.5f, 1.5f, 1.5f);
    GEO_Primitive *first = gdp.polyIsoSurface(ballDensity, box, 12, 12, 12);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getNum(), 1);
    fpreal64 area = 0;
    UT_Vector3 c(0, 0, 0);
    for (int i = 1; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *t = gdp.primitives()(i);
        area += t->calcArea();
        // Every triangle faces out, away from the centre.
        EXPECT_GT(dot(t->computeNormal(), t->getBaryCenter()), 0);
    }
    for (int i = 3; i < gdp.getNumPoints(); ++i)
        EXPECT_NEAR(UT_Vector3(gdp.points()(i)->getPos()).length(), 1, 0.05);
    EXPECT_NEAR(area, 4 * M_PI, 0.1 * 4 * M_PI);
    // Closed: every edge is shared by two triangles.
    std::map<std::pair<int, int>, int> edges;
    for (int i = 1; i < gdp.getNumPrimitives(); ++i)
        for (int v = 0; v < 3; ++v)
        {
            const GEO_Primitive *t = gdp.primitives()(i);
            const int a = t->getVertex(v).getPt()->getNum();
            const int b = t->getVertex((v + 1) % 3).getPt()->getNum();
            // The smaller point number goes first, so both directions of an edge share one key.
            // This works only if neighbouring triangles share points instead of having copies.
            ++edges[std::make_pair(std::min(a, b), std::max(a, b))];
        }
    for (const auto &e : edges)
        EXPECT_EQ(e.second, 2);
    EXPECT_EQ(gdp.polyIsoSurface(ballDensity, box, 0, 4, 4), nullptr);
    // Even the corners of this box are only about 0.35 from the origin, so the density is negative
    // throughout and there is no surface to return.
    UT_BoundingBox inside(-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f);
    EXPECT_EQ(gdp.polyIsoSurface(ballDensity, inside, 4, 4, 4), nullptr);
}
