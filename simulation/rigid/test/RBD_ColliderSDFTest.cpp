#include "RbdCollideTest.h"

#include "GU_Detail.h"
#include "GU_SDF.h"
#include "RBD_ColliderSDF.h"
#include "RBD_Object.h"
#include "RBD_SphereEdgeTree.h"
#include "RBD_SphereEdgeTreeNode.h"
#include "RBD_State.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_SDF.h"
#include "UT_Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class RBD_ColliderSDFTest : public RbdCollideTest
{
protected:
    RBD_ColliderSDFTest()
    {
        myCollider = static_cast<RBD_ColliderSDF *>(
            SIM_Data::castPointerToType(make("RBD_ColliderSDF"), "RBD_ColliderSDF"));
    }
    ~RBD_ColliderSDFTest() override { drain(myQueue); }

    // The exact distance field of the box lo .. hi (an implicit box).
    SIM_SDF *boxVolume(const UT_Vector3 &lo, const UT_Vector3 &hi)
    {
        SIM_Object *holder = newObject("volume");
        SIM_Geometry *geo = attachGeometry(holder, makeBoxMesh(lo, hi));
        SIM_SDF *sdf = static_cast<SIM_SDF *>(SIM_Data::castPointerToType(
            geo->createNamedSubData("Volume", "SIM_SDF", 0), "SIM_SDF"));
        sdf->getOptions().setOptionI("mode", 2);
        sdf->buildSDF(geo);
        return sdf;
    }
    // A body whose samples are the given points and whose field, when
    // given, is that volume.
    RBD_Object *sampled(const char *name, const std::vector<UT_Vector3> &points, SIM_SDF *field)
    {
        RBD_Object *r = body(name, makePoints(points));
        r->sdf = field;
        return r;
    }
    // A unit cube about the origin whose field is its own implicit box.
    RBD_Object *unitCube(const char *name)
    {
        const UT_Vector3 lo(-0.5f, -0.5f, -0.5f), hi(0.5f, 0.5f, 0.5f);
        RBD_Object *r = body(name, makeBoxMesh(lo, hi));
        r->sdf = boxVolume(lo, hi);
        return r;
    }
    // A 100 m square in the plane z = 0 with an analytic plane's field.
    RBD_Object *planeFloor()
    {
        RBD_Object *floor = body("floor", makeDetail({{-50, -50, 0}, {50, -50, 0}, {50, 50, 0},
                                                      {-50, 50, 0}},
                                                     {{0, 1, 2, 3}}));
        floor->sdf = attachVolume(floor, 4);
        return floor;
    }
    // The ground: the box [-2, 2] x [-2, 2] x [-1, 0].
    SIM_SDF *ground() { return boxVolume(UT_Vector3(-2, -2, -1), UT_Vector3(2, 2, 0)); }

    void run(RBD_Object *a, RBD_Object *b, bool stopAtFirst, bool deepestOnly, fpreal32 tol,
             bool ignoreVelocity)
    {
        myCollider->intersectRBDObjects(myQueue, *a, *b, stopAtFirst, deepestOnly, tol,
                                        ignoreVelocity, false, false);
    }

    // Poses a..b through touching (pose(i), i = 0..n): a pair a clearance
    // test finds clear never has a contact, and both answers occur.
    template <typename POSE, typename CLEAR>
    void sweepThroughTouching(RBD_Object *a, RBD_Object *b, int n, POSE pose, CLEAR clear)
    {
        int cleared = 0, found = 0;
        for (int i = 0; i <= n; ++i)
        {
            pose(i);
            const bool isClear = clear();
            run(a, b, false, false, 0, true);
            const bool any = !drain(myQueue).empty();
            EXPECT_FALSE(isClear && any) << i;
            cleared += isClear;
            found += any;
        }
        EXPECT_GT(cleared, 0);
        EXPECT_GT(found, 0);
    }

    RBD_ColliderSDF *myCollider;
    RBD_IsectQueue myQueue;
};

// ---- points against a volume: misses, records, velocity, deepest, both ways, glue, edges ----

TEST_F(RBD_ColliderSDFTest, DisjointAndSurfacePointsGiveNothing)
{
    RBD_Object *floor = sampled("floor", {{-2, -2, 0}, {2, 2, 0}}, ground());
    RBD_Object *above = sampled("above", {{0, 0, 0.5f}, {1, 0, 0.01f}},
                                boxVolume(UT_Vector3(-1, -1, 0.01f), UT_Vector3(1, 1, 1)));
    run(floor, above, false, false, 0, true);
    EXPECT_TRUE(drain(myQueue).empty());
    // d = 0 exactly is no penetration
    RBD_Object *touching = sampled("touching", {{0, 0, 0}, {1, 1, 0}}, nullptr);
    run(floor, touching, false, false, 0, true);
    EXPECT_TRUE(drain(myQueue).empty());
}

// Records: depth d, second value 0, kinds 0, the hit as both positions and
// the normal from A into B.
TEST_F(RBD_ColliderSDFTest, RecordFieldsAndDeepestFirst)
{
    RBD_Object *floor = sampled("floor", {}, ground());
    RBD_Object *box = sampled("box", {{0, 0, -0.1f}, {1, 0, -0.3f}, {0, 1, -0.2f}, {0, 0, 1}},
                              nullptr);
    place(box, UT_Vector3(0.5f, 0, 0));
    run(floor, box, false, false, 0, true);
    const std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), 3u);
    const fpreal32 depth[] = {-0.3f, -0.2f, -0.1f};
    const UT_Vector3 pos[] = {{1.5f, 0, -0.3f}, {0.5f, 1, -0.2f}, {0.5f, 0, -0.1f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(r[i].depth, depth[i], 1e-6);
        EXPECT_EQ(r[i].time, 0);
        expectNear(r[i].normal, UT_Vector3(0, 0, 1), 1e-6f);
        expectNear(r[i].first.position, pos[i], 1e-6f);
        expectNear(r[i].second.position, pos[i], 1e-6f);
        EXPECT_EQ(r[i].first.featureType, 0);
        EXPECT_EQ(r[i].second.featureType, 0);
        EXPECT_EQ(r[i].first.objectId, -1);
        EXPECT_EQ(r[i].second.objectId, -1);
    }
}

// A resting contact is dropped unless velocity is ignored; approaching at
// 0.00001 counts as resting too.
TEST_F(RBD_ColliderSDFTest, VelocityTest)
{
    RBD_Object *floor = sampled("floor", {}, ground());
    RBD_Object *box = sampled("box", {{0, 0, -0.1f}, {1, 0, -0.2f}}, nullptr);
    struct Case
    {
        fpreal32 vz;
        bool ignore;
        size_t records;
    };
    const Case cases[] = {{0, false, 0},        {0, true, 2},     {-0.00001f, false, 0},
                          {-0.001f, false, 2}, {0.5f, false, 0}, {0.5f, true, 2}};
    for (const Case &c : cases)
    {
        place(box, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), UT_Quaternion(0, 0, 0, 1),
              UT_Vector3(0, 0, c.vz));
        run(floor, box, false, false, 0, c.ignore);
        EXPECT_EQ(drain(myQueue).size(), c.records) << c.vz << " " << c.ignore;
    }
    // the field object's motion counts against the sample's: a floor
    // rising into a still box
    place(floor, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), UT_Quaternion(0, 0, 0, 1),
          UT_Vector3(0, 0, 1));
    place(box, UT_Vector3(0, 0, 0));
    run(floor, box, false, false, 0, false);
    EXPECT_EQ(drain(myQueue).size(), 2u);
}

// deepestOnly with tolerance 0 leaves the deepest record of the call, and
// cuts a shallower record the queue held before.
TEST_F(RBD_ColliderSDFTest, DeepestOnlyKeepsOne)
{
    RBD_Object *floor = sampled("floor", {}, ground());
    RBD_Object *box = sampled("box", {{0, 0, -0.2f}, {1, 0, -0.3f}, {0, 1, -0.1f}}, nullptr);
    SIM_Isect *old = new SIM_Isect;
    old->depth = 1;
    myQueue.insert(old);
    run(floor, box, false, true, 0, true);
    const std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].depth, -0.3, 1e-6);
    // an earlier deeper record survives instead
    SIM_Isect *deeper = new SIM_Isect;
    deeper->depth = -5;
    myQueue.insert(deeper);
    run(floor, box, false, true, 0, true);
    const std::vector<SIM_Isect> r2 = drain(myQueue);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0].depth, -5);
}

// Tolerance 0.1: a first hit at -0.5 sets the bound to -0.4; a later
// candidate at -0.45 is recorded, one at -0.35 is not.  (Samples of one
// leaf are tested from the last to the first.)
TEST_F(RBD_ColliderSDFTest, DeepestOnlyBand)
{
    RBD_Object *floor = sampled("floor", {}, ground());
    RBD_Object *box = sampled("box", {{0, 0, -0.35f}, {0.5f, 0, -0.45f}, {1, 0, -0.5f}}, nullptr);
    run(floor, box, false, true, 0.1f, true);
    std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].depth, -0.5, 1e-6);
    EXPECT_NEAR(r[1].depth, -0.45, 1e-6);
    // without deepestOnly every penetrating point is reported
    run(floor, box, false, false, 0.1f, true);
    EXPECT_EQ(drain(myQueue).size(), 3u);
    // stopAtFirst: one record per direction, the first accepted
    run(floor, box, true, false, 0, true);
    r = drain(myQueue);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].depth, -0.5, 1e-6);
}

// A above B, each with a sample inside the other: both records point from
// A towards B (down), the reversed one through its negated normal.
TEST_F(RBD_ColliderSDFTest, BothDirectionsPointFromAIntoB)
{
    RBD_Object *a = sampled("a", {{0, 0, -0.1f}}, boxVolume(UT_Vector3(-1, -1, 0), UT_Vector3(1, 1, 2)));
    RBD_Object *b = sampled("b", {{0, 0, 0.2f}}, boxVolume(UT_Vector3(-1, -1, -2), UT_Vector3(1, 1, 0)));
    run(a, b, false, false, 0, true);
    const std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].depth, -0.2, 1e-6); // B's sample in A
    expectNear(r[0].first.position, UT_Vector3(0, 0, 0.2f), 1e-6f);
    EXPECT_NEAR(r[1].depth, -0.1, 1e-6); // A's sample in B
    for (const SIM_Isect &i : r)
        expectNear(i.normal, UT_Vector3(0, 0, -1), 1e-6f);
}

// A glued compound of two children against a plain body: the children's
// records carry their index on A (a grandchild its child's), the
// compound's own samples -1; B's samples in a child's field carry that
// child's index on A as well.
TEST_F(RBD_ColliderSDFTest, GlueSubObjectIndices)
{
    RBD_Object *a = sampled("a", {{0, 0, -0.1f}}, nullptr);
    RBD_Object *c0 = sampled("c0", {{1, 0, -0.2f}}, nullptr);
    RBD_Object *c1 = sampled("c1", {{-1, 0, -0.3f}},
                             boxVolume(UT_Vector3(-3, -3, 0.5f), UT_Vector3(3, 3, 1)));
    RBD_Object *g = sampled("g", {{-1, 1, -0.05f}}, nullptr);
    a->addGlueSubObject(c0);
    a->addGlueSubObject(c1);
    c1->addGlueSubObject(g);
    RBD_Object *b = sampled("b", {{0, 0, 0.6f}}, ground());
    run(a, b, false, false, 0, true);
    std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), 5u);
    struct Expect
    {
        fpreal32 depth;
        int onA, onB;
    };
    // deepest first: c1, c0, b's sample inside c1's field, a, g
    const Expect e[] = {
        {-0.3f, 1, -1}, {-0.2f, 0, -1}, {-0.1f, 1, -1}, {-0.1f, -1, -1}, {-0.05f, 1, -1}};
    std::sort(r.begin(), r.end(), [](const SIM_Isect &x, const SIM_Isect &y) {
        return x.depth != y.depth ? x.depth < y.depth : x.first.objectId > y.first.objectId;
    });
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(r[i].depth, e[i].depth, 1e-6) << i;
        EXPECT_EQ(r[i].first.objectId, e[i].onA) << i;
        EXPECT_EQ(r[i].second.objectId, e[i].onB) << i;
    }
}

// An edge tree reports one record per edge that dips into the field, at
// the edge's deepest point, never its end points separately.
TEST_F(RBD_ColliderSDFTest, EdgeTreeOneRecordPerEdge)
{
    RBD_Object *floor = sampled("floor", {}, ground());
    // a triangle dipping one corner 0.4 into the floor; a second one with
    // its base edge 0.2 deep
    RBD_Object *tri = body("tri", makeDetail({{0, 0, -0.4f}, {1, 0, 0.6f}, {0, 1, 0.6f},
                                              {-1, 1.5f, -0.2f}, {0, 1.5f, -0.2f}, {-0.5f, 1.5f, 1}},
                                             {{0, 1, 2}, {3, 4, 5}}));
    SIM_Geometry *geo = const_cast<SIM_Geometry *>(tri->geometry);
    RBD_SphereEdgeTree *edges = static_cast<RBD_SphereEdgeTree *>(SIM_Data::castPointerToType(
        geo->createNamedSubData("SphereTree", "RBD_SphereEdgeTree", 0), "RBD_SphereEdgeTree"));
    ASSERT_NE(edges, nullptr);
    edges->buildSphereEdgeTree(geo);
    ASSERT_EQ(tri->getSphereTree(), edges);
    // the lower end of every edge of the tree's leaves that dips below 0
    std::vector<fpreal32> dips;
    std::vector<const RBD_SphereTreeNode *> stack{edges->getRoot()};
    while (!stack.empty())
    {
        const RBD_SphereTreeNode *n = stack.back();
        stack.pop_back();
        if (!n)
            continue;
        stack.push_back(n->getChild1());
        stack.push_back(n->getChild2());
        const UT_RefArray<rbd_sphereedge> &list =
            static_cast<const RBD_SphereEdgeTreeNode *>(n)->getEdges();
        for (unsigned i = 0; i < list.entries(); ++i)
        {
            const fpreal32 low =
                std::min(edges->getPoint(list(i).p0).z(), edges->getPoint(list(i).p1).z());
            if (low < 0)
                dips.push_back(low);
        }
    }
    ASSERT_GE(dips.size(), 3u) << "two edges at the corner, the base edge, its two sides";
    run(floor, tri, false, false, 0, true);
    const std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), dips.size());
    std::vector<fpreal32> found;
    for (const SIM_Isect &i : r)
        found.push_back((fpreal32)i.depth);
    std::sort(dips.begin(), dips.end());
    for (size_t i = 0; i < dips.size(); ++i)
        EXPECT_NEAR(found[i], dips[i], 0.01f) << i;
}

// Each move of either body is seen: a corner of a small box moved in and
// out of the unit box around the origin, and the box moved under it, in
// turn; far away and just outside nothing is found, just inside the depth.
TEST_F(RBD_ColliderSDFTest, EveryMoveOfEitherBodyIsSeen)
{
    RBD_Object *field =
        sampled("field", {}, boxVolume(UT_Vector3(-1, -1, -1), UT_Vector3(1, 1, 1)));
    RBD_Object *probe =
        body("probe", makeBoxMesh(UT_Vector3(-0.1f, -0.1f, -0.1f), UT_Vector3(0.1f, 0.1f, 0.1f)));
    const struct
    {
        UT_Vector3 probeAt, fieldAt;
        fpreal32 depth; // of the lowest corner; 0: nothing found
    } cases[] = {
        {{0, 0, 50}, {0, 0, 0}, 0},          {{0, 0, 1.09f}, {0, 0, 0}, -0.01f},
        {{0, 0, 1.11f}, {0, 0, 0}, 0},       {{0, 0, 1.05f}, {0, 0, 0}, -0.05f},
        {{0, 0, 1.05f}, {0, 0, 40}, 0},      {{0, 0, 1.05f}, {0, 0, 0.02f}, -0.07f},
        {{0, 0, 1.05f}, {0, 0, -0.2f}, 0},   {{0, 0, 50}, {0, 0, -0.2f}, 0},
    };
    for (const auto &c : cases)
    {
        place(probe, c.probeAt);
        place(field, c.fieldAt);
        run(probe, field, false, false, 0, true);
        const std::vector<SIM_Isect> r = drain(myQueue);
        if (c.depth == 0)
        {
            EXPECT_TRUE(r.empty()) << c.probeAt.z() << " over " << c.fieldAt.z();
            continue;
        }
        // the samples of the probe's lower face, all at one depth
        ASSERT_GE(r.size(), 4u) << c.probeAt.z() << " over " << c.fieldAt.z();
        for (const SIM_Isect &i : r)
            EXPECT_NEAR(i.depth, c.depth, 1e-5) << c.probeAt.z() << " over " << c.fieldAt.z();
    }
}

// The pair test that spares the search: two unit boxes, each with its own
// implicit box as its field.  Far apart (the centre 1.5 outside the other
// box, more than the half diagonal) the roots clear and nothing is found;
// overlapping 0.1 (or 0.05) they do not and the depth is found; corner by
// corner 0.05 apart the roots meet (0.78 < 0.87) but the boxes around the
// points clear; turned 45 degrees about z, 0.013 off the other's face, the
// first box's items meet the turned box's slabs and nothing is found.  A
// glued part or a sampled field never clears.  Over a sweep of offsets a
// pair that clears never has a contact.
TEST_F(RBD_ColliderSDFTest, RootsClearOnlyWhereNothingIsFound)
{
    const UT_Vector3 lo(-0.5f, -0.5f, -0.5f), hi(0.5f, 0.5f, 0.5f);
    RBD_Object *a = unitCube("a");
    RBD_Object *b = unitCube("b");
    const UT_Quaternion none(0, 0, 0, 1), turned = quatAbout(UT_Vector3(0, 0, 1), 45);
    const struct
    {
        UT_Vector3 at;
        UT_Quaternion q;
        bool clear;
        fpreal32 depth; // deepest found; 0: nothing
    } cases[] = {
        {{2, 0, 0}, none, true, 0},
        {{0, 0, 40}, none, true, 0},
        {{0.9f, 0.2f, 0.2f}, none, false, -0.1f},
        {{0.2f, -0.95f, 0.2f}, none, false, -0.05f},
        {{1.05f, 1.05f, 0}, none, true, 0},
        {{0.5f + 0.5f * std::sqrt(2.0f) + 0.013f, 0, 0}, turned, false, 0},
    };
    for (const auto &c : cases)
    {
        place(a, UT_Vector3(0, 0, 0));
        place(b, c.at, UT_Vector3(0, 0, 0), c.q);
        EXPECT_EQ(RBD_ColliderSDF::rootsClear(*a, *b), c.clear) << c.at.x() << " " << c.at.y();
        EXPECT_EQ(RBD_ColliderSDF::rootsClear(*b, *a), c.clear) << c.at.x() << " " << c.at.y();
        run(a, b, false, false, 0, true);
        const std::vector<SIM_Isect> r = drain(myQueue);
        if (c.depth == 0)
            EXPECT_TRUE(r.empty()) << c.at.x() << " " << c.at.y();
        else
        {
            ASSERT_FALSE(r.empty()) << c.at.x() << " " << c.at.y();
            EXPECT_NEAR(r.front().depth, c.depth, 1e-5);
        }
    }
    // a sweep through touching: clear and found never together
    sweepThroughTouching(
        a, b, 60,
        [&](int i) {
            place(b, UT_Vector3(0.8f + 0.02f * (fpreal32)i, 0.3f, -0.2f), UT_Vector3(0, 0, 0),
                  quatAbout(UT_Vector3(1, 1, 0), 30));
        },
        [&] { return RBD_ColliderSDF::rootsClear(*a, *b); });
    // a glued part: the compound is searched part by part
    place(b, UT_Vector3(2, 0, 0));
    RBD_Object *part = unitCube("part");
    a->addGlueSubObject(part);
    EXPECT_FALSE(RBD_ColliderSDF::rootsClear(*a, *b));
    EXPECT_FALSE(RBD_ColliderSDF::rootsClear(*b, *a));
    // a sampled field: its inside is not the analytic box
    RBD_Object *c = body("c", makeBoxMesh(lo, hi));
    c->sdf = attachVolume(c, 0);
    ASSERT_NE(c->sdf, nullptr);
    ASSERT_NE(c->sdf->getSDF().getVoxelArray(), nullptr);
    place(c, UT_Vector3(0, 0, 40));
    EXPECT_FALSE(RBD_ColliderSDF::rootsClear(*b, *c));
}

// A unit cube turned by 30 degrees about x over the plane z = 0: its
// lowest corner lies 0.5 (cos 30 + sin 30) below its centre.  Its items'
// box clears the plane from 2 mm above it on; below, its corners are
// found at their depth.  Far from the origin the rounding room grows and
// 2 mm no longer clears.  A pair that clears never has a contact.
TEST_F(RBD_ColliderSDFTest, BoundsClearAPlaneOnlyAboveIt)
{
    RBD_Object *cube = unitCube("cube");
    RBD_Object *floor = planeFloor();
    ASSERT_NE(floor->sdf, nullptr);
    const UT_Quaternion tilt = quatAbout(UT_Vector3(1, 0, 0), 30);
    const fpreal32 reach = 0.5f * (std::cos((fpreal32)M_PI / 6) + std::sin((fpreal32)M_PI / 6));
    const struct
    {
        fpreal32 x, gap; // the lowest corner's height (m)
        bool clear;
    } cases[] = {
        {0, 0.5f, true}, {0, 0.002f, true}, {3, 0.01f, true}, {0, -0.001f, false},
        {0, -0.2f, false}, {900, 0.002f, false}, {900, 0.1f, true},
    };
    for (const auto &c : cases)
    {
        place(cube, UT_Vector3(c.x, 0, reach + c.gap), UT_Vector3(0, 0, 0), tilt);
        EXPECT_EQ(RBD_ColliderSDF::boundsClear(*cube, *floor), c.clear) << c.x << " " << c.gap;
        run(cube, floor, false, false, 0, true);
        const std::vector<SIM_Isect> r = drain(myQueue);
        if (c.gap > 0)
            EXPECT_TRUE(r.empty()) << c.x << " " << c.gap;
        else
        {
            ASSERT_FALSE(r.empty()) << c.gap;
            EXPECT_NEAR(r.front().depth, c.gap, 1e-4);
        }
    }
    sweepThroughTouching(
        cube, floor, 80,
        [&](int i) {
            place(cube, UT_Vector3(0.3f, -0.2f, reach - 0.02f + 0.0005f * (fpreal32)i),
                  UT_Vector3(0, 0, 0), quatAbout(UT_Vector3(1, 2, 0), 17 + (fpreal32)i));
        },
        [&] { return RBD_ColliderSDF::boundsClear(*cube, *floor); });
}

// A unit cube 1 mm into the plane z = 0: the velocity test keeps its
// bottom corners when they approach faster than 1e-5 m/s.  Still, or
// sinking at 4e-6 m/s, or turning at 3e-6 rad/s (its corners, within 0.87
// m of its centre, at most 2.6e-6 m/s), its search surely separates and
// nothing is found; sinking at 2e-5 m/s or turning at 3e-5 rad/s about x
// (the bottom corners then sink at 1.5e-5 m/s) it does not, and the
// corners are found.  The floor's search, over its own root sphere 70 m
// wide, separates only while the cube moves slowly even 70 m off.  A
// glued part is never taken as separating.
TEST_F(RBD_ColliderSDFTest, SurelySeparatingOnlyWhereTheVelocityTestKeepsNothing)
{
    RBD_Object *cube = unitCube("cube");
    RBD_Object *floor = planeFloor();
    ASSERT_NE(floor->sdf, nullptr);
    const fpreal32 deg = 180 / (fpreal32)M_PI;
    const struct
    {
        UT_Vector3 vel, angvel; // m/s, rad/s
        bool cube, floor;       // whose search separates
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true, true},
        {{0, 0, -4e-6f}, {0, 0, 0}, true, true},
        {{0, 0, 0}, {3e-6f, 0, 0}, true, false},
        {{0, 0, 0}, {1e-8f, 0, 0}, true, true},
        {{0, 0, -2e-5f}, {0, 0, 0}, false, false},
        {{0, 0, 0}, {3e-5f, 0, 0}, false, false},
    };
    for (const auto &c : cases)
    {
        place(cube, UT_Vector3(0, 0, 0.499f));
        cube->state->getOptions().setOptionV3("vel", c.vel);
        cube->state->getOptions().setOptionV3("angvel", c.angvel * deg);
        EXPECT_EQ(RBD_ColliderSDF::surelySeparating(*cube, *floor), c.cube)
            << c.vel.z() << " " << c.angvel.x();
        EXPECT_EQ(RBD_ColliderSDF::surelySeparating(*floor, *cube), c.floor)
            << c.vel.z() << " " << c.angvel.x();
        run(cube, floor, false, false, 0, false);
        const std::vector<SIM_Isect> r = drain(myQueue);
        EXPECT_EQ(r.empty(), c.cube) << c.vel.z() << " " << c.angvel.x();
    }
    place(cube, UT_Vector3(0, 0, 0.499f));
    cube->state->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 0));
    cube->state->getOptions().setOptionV3("angvel", UT_Vector3(0, 0, 0));
    cube->addGlueSubObject(unitCube("part"));
    EXPECT_FALSE(RBD_ColliderSDF::surelySeparating(*cube, *floor));
    EXPECT_FALSE(RBD_ColliderSDF::surelySeparating(*floor, *cube));
}

// Unit cubes whose root spheres (radius sqrt(3) / 2 about the centre, the
// box's own circumsphere) lie apart by more than rounding: then each root
// clears the other's box both ways.  Closer, the test gives up (1.6 apart
// the roots still clear the boxes, 1.2 apart they do not), as it does for a
// sampled field and far from the origin within its rounding room.  Over
// random turns and offsets through touching, apart never comes with a
// contact or a root that does not clear.
TEST_F(RBD_ColliderSDFTest, RootSpheresApartOnlyWhereBothRootsClear)
{
    const UT_Vector3 lo(-0.5f, -0.5f, -0.5f), hi(0.5f, 0.5f, 0.5f);
    RBD_Object *a = unitCube("a");
    RBD_Object *b = unitCube("b");
    const fpreal32 reach = std::sqrt(3.0f); // both circumradii
    const struct
    {
        UT_Vector3 from, to;
        bool apart;
    } cases[] = {
        {{0, 0, 0}, {reach + 0.05f, 0, 0}, true},
        {{0, 0, 0}, {2, 2, 2}, true},
        {{0, 0, 0}, {0, -40, 0}, true},
        {{0, 0, 0}, {1.6f, 0, 0}, false},
        {{0, 0, 0}, {1.2f, 0.3f, 0}, false},
        {{1000, 0, 0}, {1000 + reach + 0.01f, 0, 0}, false},
        {{1000, 0, 0}, {1003, 0, 0}, true},
    };
    for (const auto &c : cases)
    {
        place(a, c.from);
        place(b, c.to, UT_Vector3(0, 0, 0), quatAbout(UT_Vector3(1, 2, 3), 25));
        EXPECT_EQ(RBD_ColliderSDF::rootSpheresApart(*a, *b), c.apart) << c.to.x();
        EXPECT_EQ(RBD_ColliderSDF::rootSpheresApart(*b, *a), c.apart) << c.to.x();
        if (c.apart)
        {
            EXPECT_TRUE(RBD_ColliderSDF::rootClears(*a, *b)) << c.to.x();
            EXPECT_TRUE(RBD_ColliderSDF::rootClears(*b, *a)) << c.to.x();
        }
    }
    // 1.6 apart: not apart, yet both roots clear the boxes
    place(a, UT_Vector3(0, 0, 0));
    place(b, UT_Vector3(1.6f, 0, 0));
    EXPECT_TRUE(RBD_ColliderSDF::rootsClear(*a, *b));
    // random turns and offsets about touching
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (fpreal32)(seed >> 8) / (fpreal32)(1u << 24);
    };
    int apart = 0, found = 0;
    for (int i = 0; i < 200; ++i)
    {
        const UT_Vector3 dir(next() - 0.5f, next() - 0.5f, next() - 0.5f);
        const fpreal32 len = dir.length();
        if (!(len > 0.01f))
            continue;
        const fpreal32 dist = 0.9f + 1.0f * next();
        place(b, dir * (dist / len), UT_Vector3(0, 0, 0),
              quatAbout(UT_Vector3(next(), next(), next() + 0.1f), 360 * next()));
        const bool isApart = RBD_ColliderSDF::rootSpheresApart(*a, *b);
        run(a, b, false, false, 0, true);
        const bool any = !drain(myQueue).empty();
        EXPECT_FALSE(isApart && any) << i;
        if (isApart)
        {
            EXPECT_TRUE(RBD_ColliderSDF::rootClears(*a, *b)) << i;
            EXPECT_TRUE(RBD_ColliderSDF::rootClears(*b, *a)) << i;
        }
        apart += isApart;
        found += any;
    }
    EXPECT_GT(apart, 0);
    EXPECT_GT(found, 0);
    // a sampled field has no analytic reach
    RBD_Object *c = body("c", makeBoxMesh(lo, hi));
    c->sdf = attachVolume(c, 0);
    ASSERT_NE(c->sdf, nullptr);
    place(c, UT_Vector3(0, 0, 40));
    EXPECT_FALSE(RBD_ColliderSDF::rootSpheresApart(*a, *c));
    EXPECT_FALSE(RBD_ColliderSDF::rootSpheresApart(*c, *a));
}

// Through the generic interface nothing is recorded: empty impact data
// appear on both objects and the answer is false.
TEST_F(RBD_ColliderSDFTest, GenericInterfaceRecordsNothing)
{
    RBD_Object *floor = sampled("floor", {}, ground());
    RBD_Object *box = sampled("box", {{0, 0, -0.5f}}, nullptr);
    const SIM_Time now = myEngine->getSimulationTime();
    EXPECT_FALSE(myCollider->collideObjects(*myEngine, *box->object, *floor->object, now, now,
                                            SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK, 0));
    for (RBD_Object *o : {box, floor})
    {
        const SIM_Impacts *imp = static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(
            o->object->getConstNamedSubData(o == box ? "NewImpacts" : "NewFeedback"),
            "SIM_Impacts"));
        ASSERT_NE(imp, nullptr) << (o == box);
        EXPECT_EQ(imp->getNumImpacts(), 0);
    }
}

// ---- a box mesh on a ground mesh ----------------------------------------------------

// A unit cube tilted about x and y, its lowest corner 0.08 below the top
// of a ground slab, both volumes from their meshes, the cube falling:
// every corner below the ground is found with its depth (within a voxel of
// the ground's field), deepest first, with normals up from the ground into
// the cube; nothing is found for corners above.
TEST_F(RBD_ColliderSDFTest, BoxRestingOnGroundMesh)
{
    RBD_Object *floor = body("ground", makeBoxMesh(UT_Vector3(-3, -3, -1), UT_Vector3(3, 3, 0)));
    floor->sdf = attachVolume(floor, 0, 60);
    RBD_Object *box =
        body("box", makeBoxMesh(UT_Vector3(-0.5f, -0.5f, -0.5f), UT_Vector3(0.5f, 0.5f, 0.5f)));
    box->sdf = attachVolume(box, 0, 20);
    const UT_Quaternion q = quatAbout(UT_Vector3(1, 0, 0), 3) * quatAbout(UT_Vector3(0, 1, 0), 2);
    place(box, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), q, UT_Vector3(0, 0, -1));
    // exact corners in world space; lift the box so the lowest is at -0.08
    UT_DMatrix4 xf;
    box->state->getTransform(xf);
    std::vector<UT_Vector3> corners;
    fpreal32 lowest = 1e9f;
    for (int k = 0; k < 8; ++k)
    {
        const UT_Vector3 c((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f);
        corners.push_back(rowVecMult(c, xf));
        lowest = std::min(lowest, corners.back().z());
    }
    const UT_Vector3 lift(0, 0, -0.08f - lowest);
    place(box, lift, UT_Vector3(0, 0, 0), q, UT_Vector3(0, 0, -1));
    std::vector<UT_Vector3> below;
    for (UT_Vector3 &c : corners)
    {
        c += lift;
        if (c.z() < -0.02f)
            below.push_back(c);
    }
    std::sort(below.begin(), below.end(),
              [](const UT_Vector3 &x, const UT_Vector3 &y) { return x.z() < y.z(); });
    ASSERT_GE(below.size(), 2u);

    run(floor, box, false, false, 0, false);
    const std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_FALSE(r.empty());
    const fpreal32 voxel = floor->sdf->getSDF().getVoxelDiameter();
    // served deepest first
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_LE(r[i - 1].depth, r[i].depth);
    // the first is the lowest corner
    expectNear(r[0].first.position, below[0], 1e-4f);
    EXPECT_NEAR(r[0].depth, below[0].z(), voxel);
    // every corner below is found, with the normal from the ground up
    for (const UT_Vector3 &c : below)
    {
        bool found = false;
        for (const SIM_Isect &i : r)
            if ((i.first.position - c).length() < 1e-4f)
            {
                found = true;
                EXPECT_NEAR(i.depth, c.z(), voxel);
                EXPECT_GT(i.normal.z(), 0.95f);
                EXPECT_NEAR(i.normal.length(), 1, 1e-4f);
            }
        EXPECT_TRUE(found) << c.x() << " " << c.y() << " " << c.z();
    }
    // and every record lies below the ground's top, inside the box
    for (const SIM_Isect &i : r)
    {
        EXPECT_LT(i.first.position.z(), voxel);
        EXPECT_LT(i.depth, 0);
    }
}
