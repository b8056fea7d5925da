// The geometry operations the renderer and the IGES converter rely on,
// used the way they use them.

#include "GB_Group.h"
#include "GB_PointGroup.h"
#include "GD_PrimPoly.h"
#include "GD_TrimLoop.h"
#include "GD_TrimRegion.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_PointRefArray.h"
#include "GEO_PrimBBox.h"
#include "GEO_Profiles.h"
#include "GEO_TPSurf.h"
#include "GQ_Detail.h"
#include "GU_ConvertParms.h"
#include "GU_Detail.h"
#include "GU_PrimNURBCurve.h"
#include "GU_PrimNURBSurf.h"
#include "GU_PrimParticle.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"
#include "GU_PrimSphereParms.h"
#include "UT_BoundingBox.h"
#include "UT_BoundingSphere.h"
#include "UT_Color.h"

#include "GEO_ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{
// A unit square of two quads in z = 0: points 0..5, quads (0 1 4 3) and
// (1 2 5 4).
void
twoQuads(GU_Detail &g)
{
    const float p[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    for (const auto &q : p)
        g.insertPoint()->setPos(q[0], q[1], 0);
    const int v[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};
    for (const auto &q : v)
    {
        GU_PrimPoly *poly = GU_PrimPoly::build(&g, 4, 0, 0);
        for (int i = 0; i < 4; ++i)
            poly->getVertex(i).setPt(g.points()(q[i]));
    }
}
} // namespace

TEST(GEO_LibraryOps, LoadSaveMergeTransformBounds)
{
    GEO_ScratchDir dir;
    GU_Detail g;
    twoQuads(g);
    EXPECT_EQ(g.primitives()(0)->getPrimitiveId(), 1u);
    const std::string path = dir.path("q.geo");
    EXPECT_EQ(g.save(path.c_str(), 0), 0);
    GU_Detail back;
    EXPECT_EQ(back.load(path.c_str()), 0);
    EXPECT_EQ(back.getNumPrimitives(), 2);
    GU_Detail none;
    EXPECT_LT(none.load(dir.path("missing.obj").c_str()), 0);

    // merge copies, the source stays; transform uses row vectors
    GU_Detail copy;
    copy.merge(g);
    EXPECT_EQ(copy.getNumPoints(), 6);
    UT_Matrix4 m(1.0f);
    m(3, 0) = 10;
    m(3, 2) = 5;
    copy.transform(m);
    EXPECT_FLOAT_EQ(copy.points()(5)->getPos().x(), 12);
    EXPECT_FLOAT_EQ(g.points()(5)->getPos().x(), 2);
    UT_BoundingBox box;
    ASSERT_TRUE(copy.getBBox(&box));
    EXPECT_FLOAT_EQ(box.xmin(), 10);
    EXPECT_FLOAT_EQ(box.zmax(), 5);
    box.transform(m);
    EXPECT_FLOAT_EQ(box.xmax(), 22);

    // a sphere's box holds its surface, not only its centre
    GU_Detail s;
    GU_PrimSphereParms sp(&s);
    sp.xform(0, 0) = sp.xform(1, 1) = sp.xform(2, 2) = 0.5f;
    sp.xform(3, 1) = 3;
    ASSERT_NE(GU_PrimSphere::build(sp), nullptr);
    UT_BoundingBox sb;
    ASSERT_TRUE(GEO_PrimBBox::detailBBox(s, &sb));
    EXPECT_FLOAT_EQ(sb.ymin(), 2.5f);
    EXPECT_FLOAT_EQ(sb.xmax(), 0.5f);
    UT_BoundingBox empty;
    GU_Detail nothing;
    EXPECT_FALSE(GEO_PrimBBox::detailBBox(nothing, &empty));

    // spheres: a quad's points, the sphere's surface (within the corners of
    // its transformed cube)
    UT_BoundingSphere bs;
    GEO_PrimBBox::enlargeSphere(*g.primitives()(0), bs);
    EXPECT_NEAR(bs.computeRadius(UT_Vector3(0, 0, 0)), std::sqrt(2.0f), 1e-5f)
        << "the unit quad's smallest sphere, about the origin";
    bs.initialize(1);
    GEO_PrimBBox::enlargeSphere(*s.primitives()(0), bs);
    EXPECT_GE(bs.computeRadius(UT_Vector3(0, 3, 0)), 0.5f);
    EXPECT_LE(bs.computeRadius(UT_Vector3(0, 3, 0)), 0.5f * std::sqrt(3.0f) + 1e-5f);
}

TEST(GEO_LibraryOps, ConvertConsolidateTriangulate)
{
    // the renderer's wrapped conversion: a group that holds every point
    // before, toggled after, holds exactly the points the conversion made
    GU_Detail g;
    twoQuads(g);
    GU_PrimSphereParms sp(&g);
    sp.xform(3, 0) = 5;
    GU_PrimSphere::build(sp);
    const int before = g.getNumPoints();
    GB_Group *grp = g.pointGroups().newGroup("__ostikConsolidate__", 0);
    ASSERT_NE(grp, nullptr);
    EXPECT_EQ(g.pointGroups().find("__ostikConsolidate__"), grp);
    grp->toggleEntries();
    EXPECT_EQ(grp->entries(), before);
    GU_ConvertParms parms;
    parms.setFromType(unsigned(-1));
    parms.setToType(GEOPRIMPOLY);
    parms.setLOD(1, 1, 1);
    EXPECT_EQ(g.convert(parms), 1);
    grp->toggleEntries();
    // the quads' six points stay; the sphere's centre went with it
    EXPECT_EQ(grp->entries(), g.getNumPoints() - 6);
    for (int i = 0; i < g.getNumPrimitives(); ++i)
        EXPECT_EQ(g.primitives()(i)->getPrimitiveId(), unsigned(GEOPRIMPOLY));
    // fusing within the group leaves the quads' points alone, even the
    // ones that lie on the converted points
    const int quadPts = 6;
    GEO_Point *twin = g.points()(quadPts);
    g.points()(0)->setPos(twin->getPos());
    g.fastConsolidatePoints(1e-6f, static_cast<GB_PointGroup *>(grp));
    EXPECT_EQ(g.points()(0)->getPos().x(), twin->getPos().x());
    EXPECT_GE(g.getNumPoints(), quadPts);
    g.cleanData(nullptr, 0, 0.001f, false);
    EXPECT_TRUE(g.pointGroups().destroy(grp));
    // two triangles with their own points along a shared side: the group
    // of all points fuses the two repeated ones
    GU_Detail t;
    const float tp[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto &q : tp)
        t.insertPoint()->setPos(q[0], q[1], 0);
    for (int k = 0; k < 2; ++k)
    {
        GU_PrimPoly *poly = GU_PrimPoly::build(&t, 3, 0, 0);
        for (int i = 0; i < 3; ++i)
            poly->getVertex(i).setPt(t.points()(3 * k + i));
    }
    GB_Group *all = t.pointGroups().newGroup("all", 0);
    all->toggleEntries();
    EXPECT_EQ(t.fastConsolidatePoints(1e-6f, static_cast<GB_PointGroup *>(all)), 2);
    EXPECT_EQ(t.getNumPoints(), 4);
    EXPECT_EQ(g.pointGroups().find("__ostikConsolidate__"), nullptr);
    // lower level of detail, fewer polygons
    GU_Detail lo, hi;
    GU_PrimSphereParms a(&lo), b(&hi);
    GU_PrimSphere::build(a);
    GU_PrimSphere::build(b);
    parms.setLOD(0.5f, 0.5f, 0.5f);
    lo.convert(parms);
    parms.setLOD(2, 2, 2);
    hi.convert(parms);
    EXPECT_LT(lo.getNumPrimitives(), hi.getNumPrimitives());

    // triangulation with at most three sides
    GU_Detail q;
    twoQuads(q);
    EXPECT_EQ(q.convex(3), 2);
    EXPECT_EQ(q.getNumPrimitives(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.primitives()(i)->getVertexCount(), 3);

    // open curves stay open faces through the conversion
    GU_Detail c;
    GU_PrimNURBCurve *curve = GU_PrimNURBCurve::build(&c, 5, 4, 0, 1, 1);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->getPrimitiveId(), 2u);
    for (int i = 0; i < 5; ++i)
        c.points()(i)->setPos(float(i), float(i % 2), 0);
    c.convert(parms);
    ASSERT_EQ(c.getNumPrimitives(), 1);
    const GEO_Face *face = dynamic_cast<const GEO_Face *>(c.primitives()(0));
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->isClosed());
    EXPECT_GE(face->getVertexCount(), 5);
    // surfaces: the builder gives a primitive of type 32 with its points
    GU_Detail sf;
    GU_PrimNURBSurf *surf = GU_PrimNURBSurf::build(&sf, 4, 4);
    ASSERT_NE(surf, nullptr);
    EXPECT_EQ(surf->getPrimitiveId(), 32u);
    EXPECT_EQ(sf.getNumPoints(), 16);
    EXPECT_EQ(GU_PrimNURBCurve::build(&sf, 2, 4), nullptr);
}

// Particles become small closed balls of polygons about their points, of
// their "pscale" as radius: octahedra at level 1, finer above it.
TEST(GEO_LibraryOps, ConvertParticlesToSmallBalls)
{
    GU_ConvertParms parms;
    parms.setFromType(unsigned(-1));
    parms.setToType(GEOPRIMPOLY);
    parms.setLOD(1, 1, 1);
    GU_Detail g;
    const float zero = 0;
    const int pscale = g.pointAttribs().append("pscale", 4, GB_ATTRIB_FLOAT, &zero);
    ASSERT_NE(GU_PrimParticle::build(&g, 3), nullptr);
    const float radius[3] = {0.5f, 0, 0.25f};
    for (int i = 0; i < 3; ++i)
    {
        g.points()(i)->setPos(float(3 * i), 1, 2);
        *g.points()(i)->castAttribData<float>(pscale) = radius[i];
    }
    EXPECT_EQ(g.convert(parms), 1);
    // the particle of radius 0 draws nothing
    ASSERT_EQ(g.getNumPrimitives(), 16);
    for (int i = 0; i < g.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *p = g.primitives()(i);
        ASSERT_EQ(p->getPrimitiveId(), unsigned(GEOPRIMPOLY));
        ASSERT_EQ(p->getVertexCount(), 3);
        const int which = i < 8 ? 0 : 2;
        for (int k = 0; k < 3; ++k)
        {
            const UT_Vector4 &q = p->getVertex(k).getPt()->getPos();
            const float d = std::sqrt(std::pow(q.x() - 3 * which, 2.0f) +
                                      std::pow(q.y() - 1, 2.0f) + std::pow(q.z() - 2, 2.0f));
            EXPECT_NEAR(d, radius[which], 1e-6f) << i;
        }
    }
    // the octahedron's six corners, each on an axis through the point
    UT_BoundingBox box;
    box.initBounds();
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            box.enlargeBounds(UT_Vector3(g.primitives()(i)->getVertex(k).getPt()->getPos()));
    EXPECT_NEAR(box.xmin(), -0.5f, 1e-6f);
    EXPECT_NEAR(box.ymax(), 1.5f, 1e-6f);
    EXPECT_NEAR(box.zmin(), 1.5f, 1e-6f);

    // twice the level: eight around, four down
    GU_Detail fine;
    GU_PrimParticle::build(&fine, 1);
    parms.setLOD(2, 2, 2);
    EXPECT_EQ(fine.convert(parms), 1);
    EXPECT_EQ(fine.getNumPrimitives(), 32);
    // without "pscale" a particle is drawn with radius 0.05
    const UT_Vector4 &q = fine.primitives()(0)->getVertex(0).getPt()->getPos();
    EXPECT_NEAR(std::sqrt(q.x() * q.x() + q.y() * q.y() + q.z() * q.z()), 0.05f, 1e-6f);
}

TEST(GEO_LibraryOps, AttributesSplitAndDemote)
{
    GU_Detail g;
    twoQuads(g);
    EXPECT_EQ(g.primitiveAttribs().getOffset("linecolor", 12, GB_ATTRIB_FLOAT), -1);
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const int lc = g.primitiveAttribs().append("linecolor", 12, GB_ATTRIB_FLOAT, grey);
    ASSERT_GE(lc, 0);
    EXPECT_EQ(g.primitiveAttribs().getOffset("linecolor", 12, GB_ATTRIB_FLOAT), lc);
    EXPECT_FLOAT_EQ(g.primitives()(1)->castAttribData<float>(lc)[2], 0.5f);
    EXPECT_EQ(g.findDiffuseAttribute(GEO_PRIMITIVE_DICT), -1);
    const int cd = g.addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    EXPECT_EQ(g.findDiffuseAttribute(GEO_PRIMITIVE_DICT), cd);
    EXPECT_FLOAT_EQ(g.primitives()(0)->castAttribData<float>(cd)[1], 1.0f);

    // a vertex "uv" with a seam: point 1 and 4 carry two values; splitting
    // a point with insertPoint and demoting the attribute gives each point
    // one value
    const float zero[3] = {0, 0, 0};
    const int uv = g.vertexAttribs().append("uv", 12, GB_ATTRIB_FLOAT, zero);
    ASSERT_GE(uv, 0);
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 4; ++v)
            g.primitives()(p)->getVertex(v).castAttribData<float>(uv)[0] = float(p);
    GEO_PointRefArray refs(g);
    ASSERT_EQ(refs(1).size(), 2u);
    EXPECT_EQ(refs(1)[0].myPrim, g.primitives()(0));
    GEO_Point *np = g.insertPoint(g.points()(1));
    EXPECT_FLOAT_EQ(np->getPos().x(), 1);
    const GEO_PointRef moved = refs(1)[1];
    moved.myPrim->getVertex(moved.myVertex).setPt(np);
    refs.remove(1, moved);
    refs.append(np->getNum(), moved);
    EXPECT_EQ(refs(np->getNum()).size(), 1u);
    ASSERT_TRUE(g.vertexAttribs().demoteAttrib(g.vertexAttribs().find("uv")));
    const int puv = g.pointAttribs().getOffset("uv", 12, GB_ATTRIB_FLOAT);
    ASSERT_GE(puv, 0);
    EXPECT_EQ(g.vertexAttribs().getOffset("uv", 12, GB_ATTRIB_FLOAT), -1);
    EXPECT_FLOAT_EQ(g.points()(1)->castAttribData<float>(puv)[0], 0);
    EXPECT_FLOAT_EQ(np->castAttribData<float>(puv)[0], 1);
    UT_BoundingBox ub;
    EXPECT_TRUE(g.getPointAttribBBox("uv", &ub));
    EXPECT_FLOAT_EQ(ub.xmax(), 1);
    EXPECT_FALSE(g.getVertexAttribBBox("uv", &ub));

    // walking a group's members
    GB_Group *grp = g.pointGroups().newGroup("pick", 0);
    grp->add(g.points()(2));
    grp->add(g.points()(4));
    int n = 0;
    for (GB_Element *e = g.points().rawHead(grp); e; e = g.points().rawNext(e, grp))
        ++n;
    EXPECT_EQ(n, 2);
}

TEST(GEO_LibraryOps, QuadEdgesAsTheRendererWalksThem)
{
    GU_Detail g;
    twoQuads(g);
    g.convex(3);
    GQ_Detail gq(&g, nullptr, -1.0f);
    ASSERT_EQ(gq.getNumFaces(), 4);
    int boundary = 0, interior = 0;
    for (int i = 0; i < gq.getNumFaces(); ++i)
    {
        GQ_Face *f = gq.getFace(i);
        f->setUserData(f);
        EXPECT_EQ(f->getUserData(), f);
        const GEO_Primitive *prim = f->getPrim();
        GQ_Edge *e = f->getEdge();
        // the first half-edge runs from vertex 0 to vertex 1; the ring of
        // the left face closes after three
        EXPECT_EQ(e->org(), prim->getVertex(0).getPt());
        EXPECT_EQ(e->dest(), prim->getVertex(1).getPt());
        GQ_Edge *x = e;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(x->lface(), f);
            EXPECT_EQ(x->dest(), x->lnext()->org());
            if (!x->rface())
                ++boundary;
            else
            {
                ++interior;
                EXPECT_EQ(x->sym()->sym(), x);
                EXPECT_EQ(x->oprev()->org(), x->org());
            }
            x = x->lnext();
        }
        EXPECT_EQ(x, e);
        e->setFlags(1048576 | 4);
        EXPECT_EQ(e->getFlags(), 1048576u | 4u);
    }
    // 6 sides on the outline of the 2 x 1 rectangle, 3 inner edges seen
    // from both sides
    EXPECT_EQ(boundary, 6);
    EXPECT_EQ(interior, 6);
}

TEST(GEO_LibraryOps, TrimLoopsAndColours)
{
    GU_Detail g;
    GU_PrimNURBSurf *surf = GU_PrimNURBSurf::build(&g, 4, 4);
    ASSERT_NE(surf, nullptr);
    GEO_TPSurf *tp = dynamic_cast<GEO_TPSurf *>(static_cast<GEO_Primitive *>(surf));
    ASSERT_NE(tp, nullptr);
    EXPECT_FALSE(tp->hasProfiles());
    GEO_Profiles *prof = tp->profiles(1);
    ASSERT_NE(prof, nullptr);
    prof->appendOuterLoop(0.0f, 1);
    EXPECT_TRUE(tp->hasProfiles());
    GD_TrimLoop *loops = prof->getTrimLoops();
    ASSERT_NE(loops, nullptr);
    EXPECT_EQ(loops->flatten(), loops);
    // the outer loop runs counter-clockwise; reversed it runs the hole way
    EXPECT_EQ(loops->getFlags() & GD_TrimLoop::HOLE, 0);
    loops->reverse();
    EXPECT_NE(loops->getFlags() & GD_TrimLoop::HOLE, 0);
    loops->findDirection();
    EXPECT_NE(loops->getFlags() & GD_TrimLoop::HOLE, 0);
    delete loops;
    // a profile polygon built in the profile detail
    GD_PrimPoly *pp = GD_PrimPoly::build(prof, 3, 0, 1);
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->getVertexCount(), 3);

    float r, gr, b;
    UT_Color::getConstantColor(0).getRGB(&r, &gr, &b);
    EXPECT_FLOAT_EQ(r + gr + b, 0);
    UT_Color::getConstantColor(7).getRGB(&r, &gr, &b);
    EXPECT_FLOAT_EQ(r + gr + b, 3);
    for (int i = 0; i < 8; ++i)
    {
        UT_Color::getConstantColor(i).getRGB(&r, &gr, &b);
        EXPECT_TRUE(r >= 0 && r <= 1 && gr >= 0 && gr <= 1 && b >= 0 && b <= 1) << i;
    }
}
