#include "ColliderTestUtil.h"

#include "SIM_BVLeafIterator.h"
#include "SIM_BVTree.h"
#include "SIM_BVTreeStructure.h"
#include "SIM_ColliderInfo.h"
#include "SIM_ColliderLabel.h"
#include "SIM_ColliderNone.h"
#include "SIM_Impacts.h"
#include "SIM_TriangulatedGeometry.h"
#include "BV_Tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace
{
typedef SIM_ColliderBFA::simDetail Snapshot;
typedef SIM_ColliderBFA::simPrimPairEvent Pair;

// A detail owned by the test.
struct OwnedDetail
{
    explicit OwnedDetail(GU_Detail *g) : gdp(g) {}
    std::unique_ptr<GU_Detail> gdp;
};

Snapshot
snapshot(int id, const GU_Detail &gdp)
{
    return Snapshot(id, gdp, nullptr, UT_DMatrix4(1.0), UT_DMatrix4(1.0), 0.0, 1.0);
}
} // namespace

class SIM_ColliderBFATest : public ColliderTest
{
protected:
    // The geometry's triangles, brought up to date.
    static const SIM_TriangulatedGeometry *triangulated(const SIM_Geometry &g)
    {
        return SIM_TriangulatedGeometry::getUpToDate(g);
    }
    SIM_TestColliderBFA *collider()
    {
        return makeAs<SIM_TestColliderBFA>("SIM_TestColliderBFA");
    }
};

// ---- collider base: the impact-data names ---------------------------------------

TEST_F(SIM_ColliderBFATest, ImpactDataNameTable)
{
    SIM_Collider *c = makeAs<SIM_Collider>("SIM_ColliderNone");
    ASSERT_NE(c, nullptr);
    struct Row
    {
        const char *obj, *objrev, *aff, *affrev;
    };
    const Row rows[4] = {{nullptr, nullptr, nullptr, nullptr},
                         {"NewImpacts", nullptr, nullptr, "NewImpacts"},
                         {"NewImpacts", "NewImpacts", "NewImpacts", "NewImpacts"},
                         {"NewImpacts", "NewFeedback", "NewFeedback", "NewImpacts"}};
    auto same = [](const char *a, const char *b) {
        return (!a && !b) || (a && b && std::string(a) == b);
    };
    for (int type = 0; type < 4; ++type)
    {
        const SIM_Collider::SIM_ImpactApplyType t = (SIM_Collider::SIM_ImpactApplyType)type;
        c->setReverseObjectRoles(false);
        EXPECT_TRUE(same(c->getObjectImpactName(t), rows[type].obj)) << type;
        EXPECT_TRUE(same(c->getAffectorImpactName(t), rows[type].aff)) << type;
        c->setReverseObjectRoles(true);
        EXPECT_TRUE(same(c->getObjectImpactName(t), rows[type].objrev)) << type;
        EXPECT_TRUE(same(c->getAffectorImpactName(t), rows[type].affrev)) << type;
    }
    // The lists themselves: created on request, none where nothing is recorded.
    SIM_Object *o = newObject();
    c->setReverseObjectRoles(false);
    EXPECT_EQ(c->getAffectorImpactData(*o, SIM_Collider::SIM_IMPACTAPPLY_ONEWAY), nullptr);
    SIM_Impacts *fb = c->getAffectorImpactData(*o, SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(o->getConstNamedSubData("NewFeedback"), fb);
    EXPECT_EQ(c->getAffectorImpactData(*o, SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK), fb);
}

TEST_F(SIM_ColliderBFATest, EmptyColliderAndApplyTypeNoneRecordNothing)
{
    SIM_Collider *none = makeAs<SIM_Collider>("SIM_ColliderNone");
    SIM_Object *a = newObject();
    SIM_Object *b = newObject();
    for (int type = 0; type < 4; ++type)
        EXPECT_FALSE(none->collideObjects(*myEngine, *a, *b, 0, 0,
                                          (SIM_Collider::SIM_ImpactApplyType)type, 0));
    EXPECT_FALSE(none->getAffectorInterpolatedToEndTime());
    for (SIM_Object *o : {a, b})
    {
        EXPECT_EQ(o->getConstNamedSubData("NewImpacts"), nullptr);
        EXPECT_EQ(o->getConstNamedSubData("NewFeedback"), nullptr);
    }
}

// ---- bounding-volume tree data ------------------------------------------------------

TEST_F(SIM_ColliderBFATest, TreeKindsRoundTripAndUnknownKindFailsTheLoad)
{
    SIM_Object *o = newObject();
    SIM_Geometry *g = setGeometry(*o, mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
                                           {{0, 1, 2}, {1, 3, 2}}));
    const SIM_TriangulatedGeometry *tri = triangulated(*g);
    ASSERT_NE(tri, nullptr);
    std::string none;
    for (int kind = -1; kind <= 4; ++kind)
    {
        SIM_BVTreeStructure *s = makeAs<SIM_BVTreeStructure>("SIM_BVTreeStructure");
        SIM_BVLeafIterator it(*tri, UT_DMatrix4(1.0), true);
        s->createTree((SIM_BVTreeBase::simBVTreeType)kind, it);
        EXPECT_EQ(s->getTree() != nullptr, kind >= 0) << kind;
        const BV_Tree *before = s->getTree();
        s->createTree((SIM_BVTreeBase::simBVTreeType)kind, it);
        EXPECT_EQ(s->getTree(), before) << "same kind keeps the tree object";

        const std::string bytes = packet(*s);
        if (kind < 0)
            none = bytes;
        SIM_BVTreeStructure *l = makeAs<SIM_BVTreeStructure>("SIM_BVTreeStructure");
        ASSERT_TRUE(loadPacket(*l, bytes)) << kind;
        EXPECT_EQ((int)l->getTreeType(), kind);
        ASSERT_EQ(l->getTree() != nullptr, kind >= 0);
        if (kind >= 0)
        {
            EXPECT_EQ(l->getTree()->getNumLeaves(), 2);
        }
    }
    // Kind -1 ends the packet's record as a big-endian -1; a 5 there names
    // no tree at all and must not load as an empty structure.
    const std::string minus1("\xff\xff\xff\xff", 4);
    const size_t at = none.rfind(minus1);
    ASSERT_NE(at, std::string::npos);
    std::string bad = none;
    bad.replace(at, 4, std::string("\0\0\0\5", 4));
    SIM_BVTreeStructure *l = makeAs<SIM_BVTreeStructure>("SIM_BVTreeStructure");
    EXPECT_FALSE(loadPacket(*l, bad));
}

TEST_F(SIM_ColliderBFATest, WorkingTreeStartsFromTheStructureAndLeafIteratorForms)
{
    SIM_Object *o = newObject();
    SIM_Geometry *g = setGeometry(*o, mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    const SIM_TriangulatedGeometry *tri = triangulated(*g);
    ASSERT_NE(tri, nullptr);
    UT_DMatrix4 move(1.0);
    move.translate(0, 0, 3);
    {
        SIM_BVLeafIterator it(*tri, UT_DMatrix4(1.0), move, false);
        int n = 0;
        it.rewind();
        for (it.rewindVertex(); !it.atEndVertex(); it.advanceVertex())
            ++n;
        EXPECT_EQ(n, 6) << "moving: each point at both ends";
        // Barycentres are placed like the vertices, translation included.
        expectVec(it.calcBarycenter(), UT_Vector3(1 / 3.f, 1 / 3.f, 1.5f), 1e-5f);
        SIM_BVLeafIterator st(*tri, move, true);
        st.rewind();
        n = 0;
        for (st.rewindVertex(); !st.atEndVertex(); st.advanceVertex())
            ++n;
        EXPECT_EQ(n, 3);
        expectVec(st.calcBarycenter(), UT_Vector3(1 / 3.f, 1 / 3.f, 3), 1e-5f);

        SIM_BVTreeStructure *s = static_cast<SIM_BVTreeStructure *>(SIM_Data::castPointerToType(
            g->createNamedSubData("BVStructure", "SIM_BVTreeStructure", 0),
            "SIM_BVTreeStructure"));
        s->createTree(SIM_BVTreeBase::SIM_BVTREE_KDOP14, it);
    }
    const SIM_BVTree *t = static_cast<const SIM_BVTree *>(SIM_Data::castConstPointerToType(
        g->getOrCreateAlternateRepresentation("BVTree", "SIM_BVTree"), "SIM_BVTree"));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->getTree(), nullptr);
    EXPECT_EQ(t->getTreeType(), SIM_BVTreeBase::SIM_BVTREE_KDOP14);
    EXPECT_FALSE(t->getCanBeSavedToDisk());
}

// ---- continuous tests -----------------------------------------------------------------

// A vertex crossing a still triangle: the crossing event and, ending within
// the tolerance beyond it, the end-of-step event; normals toward the start.
TEST_F(SIM_ColliderBFATest, VertexThroughStaticTriangle)
{
    SIM_TestColliderBFA *c = collider();
    OwnedDetail face(mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    struct Case
    {
        float z1;       // end height of the vertex (it starts at 0.5)
        int events;     // expected
        double cross;   // crossing time, or -1
    };
    const Case cases[] = {{-0.5f, 1, 0.5}, {-0.005f, 2, 0.5 / 0.505}, {0.005f, 1, -1}, {0.2f, 0, -1}};
    for (const Case &cs : cases)
    {
        // The vertex is point 0 of the second object's triangle; its other
        // points stay far off.
        OwnedDetail vert(mesh({{0.25f, 0.25f, 0.5f}, {5, 5, 5}, {6, 5, 5}}, {{0, 1, 2}},
                              {{0, 0, cs.z1 - 0.5f}, {0, 0, 0}, {0, 0, 0}}));
        // End positions are the stored ones: move the vertex to its end.
        vert.gdp->points()(0)->setPos(UT_Vector3(0.25f, 0.25f, cs.z1));
        Snapshot d0 = snapshot(1, *face.gdp), d1 = snapshot(2, *vert.gdp);
        int shares = 0;
        Pair pair(0, 0, -1, -1, 0.005f, 0.005f, shares);
        c->intersectFaceVertex(pair, d0, d1, true, 0, true, 0.01f);
        ASSERT_EQ((int)pair.faceVertexEvents.entries(), cs.events) << cs.z1;
        for (unsigned i = 0; i < pair.faceVertexEvents.entries(); ++i)
        {
            const SIM_ColliderBFA::simFaceVertexEvent &e = pair.faceVertexEvents(i);
            expectVec(e.normal, UT_Vector3(0, 0, 1), 1e-5f, "toward the start side");
            EXPECT_TRUE(e.firstisface);
            EXPECT_NEAR(e.bary[0], 0.5f, 1e-4f);
            EXPECT_NEAR(e.bary[1], 0.25f, 1e-4f);
        }
        if (cs.cross >= 0)
        {
            EXPECT_NEAR(pair.faceVertexEvents(0).time, cs.cross, 1e-5);
            EXPECT_NEAR(pair.faceVertexEvents(0).distance, 0, 1e-5f);
        }
        if (cs.events == 2 || (cs.cross < 0 && cs.events > 0))
        {
            EXPECT_DOUBLE_EQ(pair.faceVertexEvents(cs.events - 1).time, 1.0);
        }
        // The same pair is tested once per call.
        EXPECT_EQ(c->intersectFaceVertex(pair, d0, d1, true, 0, true, 0.01f), 0);
    }
}

// Two parallel edges 0.5 tol apart: the closest points of the segments give
// the normal, with no start orientation.
TEST_F(SIM_ColliderBFATest, ParallelEdges)
{
    SIM_TestColliderBFA *c = collider();
    OwnedDetail a(mesh({{0, 0, 0}, {1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    OwnedDetail b(mesh({{0.2f, 0.005f, 0}, {0.8f, 0.005f, 0}, {0.5f, 1, 0}}, {{0, 1, 2}},
                       {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    Snapshot d0 = snapshot(1, *a.gdp), d1 = snapshot(2, *b.gdp);
    int shares = 0;
    Pair pair(0, 0, -1, -1, 0, 0, shares);
    ASSERT_EQ(c->intersectEdgeEdge(pair, 0, d0, 0, d1, true, 0.01f), 1);
    const SIM_ColliderBFA::simEdgeEdgeEvent &e = pair.edgeEdgeEvents(0);
    EXPECT_DOUBLE_EQ(e.time, 1.0);
    EXPECT_NEAR(e.distance, 0.005f, 1e-6f);
    expectVec(e.normal, UT_Vector3(0, 1, 0), 1e-5f);
    EXPECT_NEAR(e.bary[0], 0.5f, 1e-5f);
    EXPECT_NEAR(e.bary[1], 0.5f, 1e-5f);
    // Not continuous: the start only.
    Snapshot s0 = snapshot(1, *a.gdp), s1 = snapshot(2, *b.gdp);
    Pair p2(0, 0, -1, -1, 0, 0, shares);
    ASSERT_EQ(c->intersectEdgeEdge(p2, 0, s0, 0, s1, false, 0.01f), 1);
    EXPECT_DOUBLE_EQ(p2.edgeEdgeEvents(0).time, 0.0);
}

// Resting edges just within and just beyond the tolerance, apart along each
// axis in turn: an event within it (at the end of the step, or its start
// when not continuous), none beyond.
TEST_F(SIM_ColliderBFATest, EdgesNearTheToleranceAlongEachAxis)
{
    SIM_TestColliderBFA *c = collider();
    const UT_Vector3 still(0, 0, 0);
    OwnedDetail a(mesh({{0, 0, 0}, {1, 0, 0}, {0, -1, -1}}, {{0, 1, 2}}, {still, still, still}));
    for (int axis = 0; axis < 3; ++axis)
        for (float d : {0.009f, 0.011f})
        {
            // Edge 0 of b: across a's edge 0 above it, beside its end, or
            // across it beside it.
            UT_Vector3 b0(0.5f, -0.5f, d), b1(0.5f, 0.5f, d);
            if (axis == 0)
                b0 = UT_Vector3(1 + d, -0.5f, 0), b1 = UT_Vector3(1 + d, 0.5f, 0);
            else if (axis == 1)
                b0 = UT_Vector3(0.5f, d, -0.5f), b1 = UT_Vector3(0.5f, d, 0.5f);
            OwnedDetail b(mesh({b0, b1, {5, 5, 5}}, {{0, 1, 2}}, {still, still, still}));
            for (bool continuous : {true, false})
            {
                Snapshot d0 = snapshot(1, *a.gdp), d1 = snapshot(2, *b.gdp);
                int shares = 0;
                Pair pair(0, 0, -1, -1, 0, 0, shares);
                const int n = c->intersectEdgeEdge(pair, 0, d0, 0, d1, continuous, 0.01f);
                ASSERT_EQ(n, d < 0.01f ? 1 : 0) << axis << " " << d << " " << continuous;
                if (n == 1)
                {
                    EXPECT_DOUBLE_EQ(pair.edgeEdgeEvents(0).time, continuous ? 1.0 : 0.0);
                    EXPECT_NEAR(pair.edgeEdgeEvents(0).distance, d, 1e-6f);
                    UT_Vector3 dir(0, 0, 0);
                    dir[axis] = 1;
                    expectVec(pair.edgeEdgeEvents(0).normal, dir, 1e-5f);
                }
            }
        }
}

// Edges moving within one plane: the collinearity times, sorted and placed
// in the step, then the end; the edge normal gives way to the triangles'
// centre direction.
TEST_F(SIM_ColliderBFATest, CoplanarEdgesAllStep)
{
    SIM_TestColliderBFA *c = collider();
    OwnedDetail a(mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, -1, 0}}, {{0, 1, 2}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    // b0 goes from (0.5, 0.5) to (0.5, -0.5), b1 from (0.5, 1.5) to (0.5, 0.5).
    OwnedDetail b(mesh({{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {1.5f, 0.5f, 0}}, {{0, 1, 2}},
                       {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}}));
    Snapshot d0 = snapshot(1, *a.gdp), d1 = snapshot(2, *b.gdp);
    int shares = 0;
    Pair pair(0, 0, -1, -1, 0, 0, shares);
    ASSERT_EQ(c->intersectEdgeEdge(pair, 0, d0, 0, d1, true, 0.01f), 2);
    EXPECT_NEAR(pair.edgeEdgeEvents(0).time, 0.5, 1e-5);
    EXPECT_DOUBLE_EQ(pair.edgeEdgeEvents(1).time, 1.0);
    UT_Vector3 centres = d1.getTriStartBaryCenter(0) - d0.getTriStartBaryCenter(0);
    centres.normalize();
    for (unsigned i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(pair.edgeEdgeEvents(i).distance, 0, 1e-5f);
        expectVec(pair.edgeEdgeEvents(i).normal, centres, 1e-5f);
    }
}

// A zero-length edge (two points at one place) gives no event rather than
// one with an undefined normal.
TEST_F(SIM_ColliderBFATest, ZeroLengthEdgeIsSkipped)
{
    SIM_TestColliderBFA *c = collider();
    OwnedDetail a(mesh({{0, 0, 0}, {0, 0, 0}, {0, -1, 0}}, {{0, 1, 2}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    OwnedDetail b(mesh({{0, 0, 0.001f}, {1, 0, 0.001f}, {0, 1, 0.001f}}, {{0, 1, 2}},
                       {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    Snapshot d0 = snapshot(1, *a.gdp), d1 = snapshot(2, *b.gdp);
    int shares = 0;
    Pair pair(0, 0, -1, -1, 0, 0, shares);
    EXPECT_EQ(c->intersectEdgeEdge(pair, 0, d0, 0, d1, true, 0.01f), 0);
    for (int j = 0; j < 3; ++j)
        c->intersectEdgeEdge(pair, 0, d0, j, d1, false, 0.01f);
    for (unsigned i = 0; i < pair.edgeEdgeEvents.entries(); ++i)
        EXPECT_FALSE(std::isnan(pair.edgeEdgeEvents(i).normal.x()));
}

// Rigid plates already crossing at the start: one tangle of depth 0 and
// nothing else for the pair.
TEST_F(SIM_ColliderBFATest, TangleHasDepthZeroAndStopsThePair)
{
    SIM_TestColliderBFA *c = collider();
    c->getOptions().setOptionB("tangle", true);
    OwnedDetail a(mesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {{0, 1, 2}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    OwnedDetail b(mesh({{0, 0, -1}, {0, 0, 1}, {0, 2, 0}}, {{0, 1, 2}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    Snapshot d0 = snapshot(1, *a.gdp), d1 = snapshot(2, *b.gdp);
    int shares = 0;
    Pair pair(0, 0, -1, -1, 0.01f, 0.01f, shares);
    c->intersectPrims(pair, d0, d1, 0.02f, false, false);
    ASSERT_EQ(pair.isects.entries(), 1u);
    EXPECT_EQ(pair.isects(0).depth, 0.0);
    EXPECT_EQ(pair.isects(0).time, 0.0);
    EXPECT_EQ(pair.faceVertexEvents.entries() + pair.edgeEdgeEvents.entries(), 0u);
    // The same geometry is never a tangle.
    Pair self(0, 0, -1, -1, 0.01f, 0.01f, shares);
    bool notangle = false;
    EXPECT_FALSE(c->intersectTriTri(self, d0, d0, notangle, 0));
    EXPECT_TRUE(notangle);
}

// ---- the service ----------------------------------------------------------------------

// A cloth-like sheet whose one corner point falls through a second, still
// sheet: records name the face on its object's side, and the normal is
// negated when the face is the first object's.
TEST_F(SIM_ColliderBFATest, GetCollisionsRecordsSidesAndAppends)
{
    SIM_TestColliderBFA *c = collider();
    c->getOptions().setOptionF("radius", 0.005);
    SIM_Object *floor = newObject();
    SIM_Object *drop = newObject();
    setGeometry(*floor, mesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    // A triangle whose lowest corner ends 0.5 below the floor, having moved
    // down by 1 over the step.
    setGeometry(*drop, mesh({{0, 0, -0.5f}, {3, 0, 0.5f}, {0, 3, 0.5f}}, {{0, 1, 2}},
                            {{0, 0, -1}, {0, 0, 0}, {0, 0, 0}}));
    UT_RefArray<SIM_Isect> out;
    out.append(SIM_Isect());
    c->getCollisions(out, *floor, *drop, 1, 0, 1, true, false, nullptr, nullptr, nullptr,
                     nullptr);
    ASSERT_GE(out.entries(), 2u) << "the old record stays first";
    EXPECT_EQ(out(0).first.objectId, -1);
    bool found = false;
    for (unsigned i = 1; i < out.entries(); ++i)
    {
        const SIM_Isect &r = out(i);
        if (r.first.featureType != SIM_Isect::SIM_FEATURE_FACE)
            continue;
        found = true;
        EXPECT_EQ(r.first.objectId, floor->getObjectId());
        EXPECT_EQ(r.second.objectId, drop->getObjectId());
        EXPECT_EQ(r.second.featureType, SIM_Isect::SIM_FEATURE_POINT);
        EXPECT_EQ(r.second.primitive, 0);
        EXPECT_NEAR(r.time, 0.5, 1e-5);
        EXPECT_LE(r.depth, 0);
        // The vertex started above: the event normal is +z, and the record
        // (from the second object toward the first) is -z.
        expectVec(r.normal, UT_Vector3(0, 0, -1), 1e-5f);
        expectVec(r.first.position, UT_Vector3(0, 0, 0), 1e-4f);
    }
    EXPECT_TRUE(found);

    // Swapped: the vertex side is first and the normal is the event's.
    UT_RefArray<SIM_Isect> swapped;
    c->getCollisions(swapped, *drop, *floor, 1, 0, 1, true, false, nullptr, nullptr, nullptr,
                     nullptr);
    found = false;
    for (unsigned i = 0; i < swapped.entries(); ++i)
        if (swapped(i).second.featureType == SIM_Isect::SIM_FEATURE_FACE)
        {
            found = true;
            EXPECT_EQ(swapped(i).first.featureType, SIM_Isect::SIM_FEATURE_POINT);
            expectVec(swapped(i).normal, UT_Vector3(0, 0, 1), 1e-5f);
        }
    EXPECT_TRUE(found);
    // The structure was made for the deforming geometry.
    EXPECT_NE(floor->getGeometry()->getConstNamedSubData("BVStructure"), nullptr);
}

TEST_F(SIM_ColliderBFATest, SelfCollisionTestsEachPairOnceAndSkipsSharedFeatures)
{
    SIM_TestColliderBFA *c = collider();
    c->getOptions().setOptionF("radius", 0.01);
    SIM_Object *cloth = newObject();
    // Two triangles sharing an edge, and a third falling through the first.
    setGeometry(*cloth,
                mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.2f, 0.2f, -0.5f}, {3, 3, 3}, {4, 3, 3}},
                     {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}},
                     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 0, 0}, {0, 0, 0}}));
    UT_RefArray<SIM_Isect> out;
    c->getCollisions(out, *cloth, *cloth, 1, 0, 1, true, false, nullptr, nullptr, nullptr,
                     nullptr);
    int fv = 0;
    for (unsigned i = 0; i < out.entries(); ++i)
    {
        EXPECT_EQ(out(i).first.objectId, cloth->getObjectId());
        if (out(i).first.featureType == SIM_Isect::SIM_FEATURE_FACE ||
            out(i).second.featureType == SIM_Isect::SIM_FEATURE_FACE)
        {
            ++fv;
            EXPECT_NEAR(out(i).time, 0.5, 1e-5);
        }
        // Never the two neighbours against each other.
        const int p0 = out(i).first.featureType == SIM_Isect::SIM_FEATURE_POINT ? -1 : out(i).first.primitive;
        const int p1 = out(i).second.featureType == SIM_Isect::SIM_FEATURE_POINT ? -1 : out(i).second.primitive;
        EXPECT_FALSE((p0 == 0 && p1 == 1) || (p0 == 1 && p1 == 0));
    }
    EXPECT_EQ(fv, 1) << "point 4 through triangle 0, once";
}

// With the triangle pair shortcuts (pairs in order from the tree, and
// neighbours whose features stay apart passed over) a self collision
// records the same events in the same order as without: a crumpling sheet
// over a still one, with events between triangles that share a point.
TEST_F(SIM_ColliderBFATest, SelfShortcutsKeepEveryRecordInOrder)
{
    const int n = 12, row = n + 1;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<UT_Vector3> pts, vel;
    std::vector<std::vector<int>> tris;
    for (int layer = 0; layer < 2; ++layer)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
            {
                const float x = float(i) / n, y = float(j) / n;
                pts.emplace_back(x, y, 0.03f * layer + 0.005f * u(rng));
                // The upper layer's left half crumples; the rest stays.
                const float a = (layer == 1 && x < 0.5f) ? 0.06f : 0;
                vel.emplace_back(a * u(rng), a * u(rng), a * u(rng) - (a > 0 ? 0.03f : 0));
            }
    for (int layer = 0; layer < 2; ++layer)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                const int a = layer * row * row + j * row + i;
                tris.push_back({a, a + 1, a + row + 1});
                tris.push_back({a, a + row + 1, a + row});
            }
    auto shares = [&](int t0, int t1) {
        for (int a : tris[size_t(t0)])
            for (int b : tris[size_t(t1)])
                if (a == b)
                    return true;
        return false;
    };
    auto holds = [&](int t, int pt) {
        const std::vector<int> &v = tris[size_t(t)];
        return std::find(v.begin(), v.end(), pt) != v.end();
    };

    SIM_Object *sheet = newObject();
    setGeometry(*sheet, mesh(pts, tris, vel));
    for (bool statics : {false, true})
    {
        SCOPED_TRACE(statics);
        UT_RefArray<SIM_Isect> out[2];
        for (int shortcuts = 0; shortcuts < 2; ++shortcuts)
        {
            SIM_TestColliderBFA *c = collider();
            c->getOptions().setOptionF("radius", 0.002);
            c->getOptions().setOptionB("trianglepairs", shortcuts == 1);
            c->getCollisions(out[shortcuts], *sheet, *sheet, 1, 0, 1, true, statics, nullptr,
                             nullptr, nullptr, nullptr);
        }
        ASSERT_EQ(out[0].entries(), out[1].entries());
        int neighbours = 0;
        for (unsigned i = 0; i < out[0].entries(); ++i)
        {
            const SIM_Isect &a = out[0](i), &b = out[1](i);
            ASSERT_EQ(0, std::memcmp(&a.depth, &b.depth, sizeof a.depth)) << i;
            ASSERT_EQ(0, std::memcmp(&a.time, &b.time, sizeof a.time)) << i;
            for (int k = 0; k < 3; ++k)
            {
                ASSERT_EQ(a.normal[k], b.normal[k]) << i;
                ASSERT_EQ(a.first.position[k], b.first.position[k]) << i;
                ASSERT_EQ(a.second.position[k], b.second.position[k]) << i;
            }
            for (const SIM_Isect::simSide *sa : {&a.first, &a.second})
            {
                const SIM_Isect::simSide &sb = sa == &a.first ? b.first : b.second;
                ASSERT_EQ(sa->featureType, sb.featureType) << i;
                ASSERT_EQ(sa->primitive, sb.primitive) << i;
                ASSERT_EQ(sa->edgeOrU, sb.edgeOrU) << i;
                ASSERT_EQ(sa->paramOrV, sb.paramOrV) << i;
            }
            // An event between triangles with a point in common: two
            // edges of such triangles, or a point of one on the other.
            const SIM_Isect::simSide &f = a.first, &g = a.second;
            if (f.featureType == SIM_Isect::SIM_FEATURE_EDGE)
                neighbours += shares(f.primitive, g.primitive);
            else
            {
                const SIM_Isect::simSide &face =
                    f.featureType == SIM_Isect::SIM_FEATURE_FACE ? f : g;
                const int pt = (&face == &f ? g : f).primitive;
                for (int t = 0; t < int(tris.size()); ++t)
                    if (holds(t, pt) && !holds(face.primitive, pt) && shares(t, face.primitive))
                    {
                        ++neighbours;
                        break;
                    }
            }
        }
        // Tested at the start alone, the sheet has fewer contacts.
        EXPECT_GT(out[0].entries(), statics ? 0u : 20u);
        if (!statics)
        {
            EXPECT_GT(neighbours, 5);
        }
    }
}

// Rigid snapshots: points placed by the two transforms, velocity from the
// step; a step of no length has velocity 0 rather than a division by zero.
TEST_F(SIM_ColliderBFATest, RigidSnapshotVelocitiesAndZeroStep)
{
    SIM_Object *o = newObject();
    SIM_Geometry *g = setGeometry(*o, mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    const SIM_TriangulatedGeometry *tri = triangulated(*g);
    ASSERT_NE(tri, nullptr);
    GU_DetailHandle gdh = g->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    UT_DMatrix4 m0(1.0), m1(1.0);
    m1.translate(0, 2, 0);
    Snapshot s(1, *gdp, tri, m0, m1, 1.0, 1.5);
    expectVec(s.getPointVel(1), UT_Vector3(0, 4, 0), 1e-5f);
    expectVec(s.getPointPos(1, 1.25), UT_Vector3(1, 1, 0), 1e-5f);
    EXPECT_FALSE(s.hasTriEdges());
    Snapshot z(1, *gdp, tri, m0, m1, 1.0, 1.0);
    expectVec(z.getPointVel(1), UT_Vector3(0, 0, 0), 0);
    gdh.unlock(gdp);
}

// Records, labels and the solver's default collider.
TEST_F(SIM_ColliderBFATest, RecordsLabelsAndTheDefaultCollider)
{
    const SIM_ColliderInfo none;
    EXPECT_EQ(none.getAffector(), nullptr);
    EXPECT_EQ(none.getCollider(nullptr), nullptr);
    EXPECT_EQ(none.getImpactApplyType(), SIM_Collider::SIM_IMPACTAPPLY_NONE);
    EXPECT_EQ(none.getPriority(), -1);

    SIM_Object *bare = newObject();
    SIM_Object *labelled = newObject();
    labelled->createNamedSubData("Colliders", "SIM_ColliderLabel", 0);
    SIM_Object *solved = newObject();
    solved->createNamedSubData("Solver", "SIM_TestParticleSolver", 0);
    UT_String label;
    bare->getColliderLabel(label);
    EXPECT_STREQ(label.buffer(), "Volume");
    labelled->getColliderLabel(label);
    EXPECT_STREQ(label.buffer(), "None");
    solved->getColliderLabel(label);
    EXPECT_STREQ(label.buffer(), "None");
    // A solver that names no collider gets the empty one.
    const SIM_Collider *c = solved->getCollider(*bare);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->getConstPointerToType("SIM_ColliderNone"), nullptr);
    const SIM_ColliderInfo stored(bare, c, SIM_Collider::SIM_IMPACTAPPLY_BOTH, 2);
    EXPECT_EQ(stored.getCollider(labelled), c);
    // The label's text read in place; an empty label asks for no collider.
    SIM_ColliderLabel *cl = static_cast<SIM_ColliderLabel *>(
        SIM_Data::castPointerToType(labelled->getNamedSubData("Colliders"), "SIM_ColliderLabel"));
    ASSERT_NE(cl, nullptr);
    EXPECT_STREQ(cl->getColliderLabelText(), "None");
    EXPECT_NE(solved->getCollider(*labelled), nullptr);
    cl->getOptions().setOptionS("colliderlabel", "");
    EXPECT_STREQ(cl->getColliderLabelText(), "");
    EXPECT_EQ(solved->getCollider(*labelled), nullptr);
}

// Rigid geometry placed by the four transforms: the trees are built in the
// geometry's own frame and the placements carry them, once.
TEST_F(SIM_ColliderBFATest, RigidPlacementsFindTheCrossing)
{
    SIM_TestColliderBFA *c = collider();
    c->getOptions().setOptionB("rigid", true);
    c->getOptions().setOptionF("radius", 0.005);
    SIM_Object *plate = newObject();
    SIM_Object *drop = newObject();
    setGeometry(*plate, mesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    setGeometry(*drop, mesh({{0, 0, 0}, {3, 0, 1}, {0, 3, 1}}, {{0, 1, 2}}));
    UT_DMatrix4 s0(1.0), e0(1.0), s1(1.0), e1(1.0);
    s1.translate(0, 0, 0.5);
    e1.translate(0, 0, -0.5);
    UT_RefArray<SIM_Isect> out;
    c->getCollisions(out, *plate, *drop, 1, 2, 3, false, false, &s0, &s1, &e0, &e1);
    int fv = 0;
    for (unsigned i = 0; i < out.entries(); ++i)
        if (out(i).first.featureType == SIM_Isect::SIM_FEATURE_FACE &&
            out(i).second.primitive == 0)
        {
            ++fv;
            EXPECT_NEAR(out(i).time, 2.5, 1e-5);
            expectVec(out(i).first.position, UT_Vector3(0, 0, 0), 1e-4f);
        }
    EXPECT_EQ(fv, 1);
}

// Refitting keeps the tree while the leaves are those of the build and
// rebuilds it when their count changed.
TEST_F(SIM_ColliderBFATest, UpdateExtentsRefitsOrRebuilds)
{
    SIM_Object *o = newObject();
    SIM_Geometry *g = setGeometry(*o, mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
                                           {{0, 1, 2}, {1, 3, 2}}));
    SIM_Object *o1 = newObject();
    SIM_Geometry *g1 = setGeometry(*o1, mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    const SIM_TriangulatedGeometry *two = triangulated(*g), *one = triangulated(*g1);
    SIM_BVTree *t = static_cast<SIM_BVTree *>(SIM_Data::castPointerToType(
        g->getOrCreateAlternateRepresentation("BVTreeMoving", "SIM_BVTree"), "SIM_BVTree"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getTree(), nullptr) << "no structure: no tree yet";
    SIM_BVLeafIterator it2(*two, UT_DMatrix4(1.0), true);
    t->createTree(SIM_BVTreeBase::SIM_BVTREE_KDOP26, it2);
    ASSERT_NE(t->getTree(), nullptr);
    UT_DMatrix4 up(1.0);
    up.translate(0, 5, 0);
    SIM_BVLeafIterator moved(*two, UT_DMatrix4(1.0), up, false);
    t->updateExtents(moved);
    EXPECT_EQ(t->getTree()->getNumLeaves(), 2);
    SIM_BVLeafIterator it1(*one, UT_DMatrix4(1.0), true);
    t->updateExtents(it1);
    EXPECT_EQ(t->getTree()->getNumLeaves(), 1);
    EXPECT_EQ(t->getTreeType(), SIM_BVTreeBase::SIM_BVTREE_KDOP26);
}
