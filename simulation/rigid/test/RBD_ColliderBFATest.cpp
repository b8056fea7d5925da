#include "RbdCollideTest.h"

#include "BV_LeafIterator.h"
#include "GU_Detail.h"
#include "RBD_ColliderBFA.h"
#include "RBD_Object.h"
#include "RBD_State.h"
#include "SIM_BVTree.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "UT_Matrix4.h"
#include "UT_RefArray.h"

#include <cmath>
#include <memory>
#include <vector>

class RBD_ColliderBFATest : public RbdCollideTest
{
protected:
    RBD_ColliderBFATest()
    {
        myCollider = static_cast<RBD_ColliderBFA *>(
            SIM_Data::castPointerToType(make("RBD_ColliderBFA"), "RBD_ColliderBFA"));
    }
    ~RBD_ColliderBFATest() override { drain(myQueue); }

    // A still plate at z = 0.
    RBD_Object *plate(const char *name)
    {
        RBD_Object *r = body(name, makeDetail({{-2, -2, 0}, {2, -2, 0}, {0, 2, 0}}, {{0, 1, 2}}),
                             "ThinPlate");
        r->stashState();
        return r;
    }
    // A small triangle that moves from 0.5 above the plate to 0.5 below it
    // over the tested interval: stashed at the start, placed at the end.
    RBD_Object *dropping(const char *name, const UT_Vector3 &at)
    {
        RBD_Object *r = body(name, makeDetail({{0, 0, 0}, {0.5f, 0, 0.2f}, {0, 0.5f, 0.2f}},
                                              {{0, 1, 2}}),
                             "ThinPlate");
        place(r, at + UT_Vector3(0, 0, 0.5f));
        r->stashState();
        place(r, at + UT_Vector3(0, 0, -0.5f));
        return r;
    }
    void run(RBD_Object *a, RBD_Object *b, bool stopAtFirst, bool deepestOnly, fpreal32 tol)
    {
        myCollider->intersectRBDObjects(myQueue, *a, *b, stopAtFirst, deepestOnly, tol, 0, 1,
                                        SIM_Collider::SIM_IMPACTAPPLY_BOTH, 0, -1, -1);
    }
    // What the base collider reports for the pair over the interval.
    UT_RefArray<SIM_Isect> events(RBD_Object *a, RBD_Object *b)
    {
        UT_DMatrix4 sa, sb, ea, eb;
        a->getStashedTransform(sa);
        b->getStashedTransform(sb);
        a->state->getTransform(ea);
        b->state->getTransform(eb);
        UT_RefArray<SIM_Isect> out;
        myCollider->getCollisions(out, *a->object, *b->object, 1, 0, 1, false, false, &sa, &sb,
                                  &ea, &eb);
        return out;
    }
    static bool sortedByTime(const SIM_Isect &e)
    {
        const int a = e.first.featureType, b = e.second.featureType;
        return (a == 2 && b == 3) || (a == 3 && b == 2) || (a == 1 && b == 1);
    }

    RBD_ColliderBFA *myCollider;
    RBD_IsectQueue myQueue;
};

TEST_F(RBD_ColliderBFATest, DescriptionAndLeafAnswers)
{
    const SIM_DopDescription *d = RBD_ColliderBFA::getDopDescription();
    EXPECT_STREQ(d->getDopName(), "thinplatecollider");
    EXPECT_STREQ(d->getDopEnglish(), "ThinPlate/ThinPlate Collider");
    EXPECT_STREQ(d->getDataName(), "ThinPlate");
    EXPECT_STREQ(d->getDataTypeName(), "RBD_ColliderBFA");
    EXPECT_EQ(d->getGuideTemplates(), SIM_BVTree::getBVTreeDopDescription()->getGuideTemplates());
    EXPECT_NE(myCollider->getConstPointerToType("SIM_ColliderBFA"), nullptr);
    EXPECT_NE(myCollider->getConstPointerToType("SIM_Collider"), nullptr);
    EXPECT_TRUE(myCollider->doCheckTangle());

    RBD_Object *bare = body("bare", nullptr);
    EXPECT_EQ(myCollider->createLeafIt(*bare->object, 0, false), nullptr);
    RBD_Object *p = plate("p");
    std::unique_ptr<BV_LeafIterator> it(myCollider->createLeafIt(*p->object, 0, false));
    ASSERT_NE(it, nullptr);
    int leaves = 0;
    for (it->rewind(); !it->atEnd(); it->advance())
        ++leaves;
    EXPECT_EQ(leaves, 1);
    int prim = 7, second = 7;
    myCollider->convertLeafToPrim(*it, 4, prim, second);
    EXPECT_EQ(prim, 4);
    EXPECT_EQ(second, -1);
    EXPECT_FLOAT_EQ(myCollider->getLeafRadius(*it, 0), 0.001f);
}

// Kinds (2, 3), (3, 2) and (1, 1) sort by the event's time, all others by
// its depth.
TEST_F(RBD_ColliderBFATest, RecordOfAnEvent)
{
    struct Case
    {
        int a, b;
        bool byTime;
    };
    const Case cases[] = {{2, 3, true},  {3, 2, true},  {1, 1, true}, {1, 3, false},
                          {3, 1, false}, {2, 2, false}, {0, 0, false}};
    for (const Case &c : cases)
    {
        SIM_Isect e;
        e.depth = -0.25;
        e.time = 0.75;
        e.normal = UT_Vector3(0, 0.6f, 0.8f);
        e.first.featureType = c.a;
        e.second.featureType = c.b;
        e.first.objectId = 11;
        e.second.objectId = 12;
        std::unique_ptr<SIM_Isect> r(RBD_ColliderBFA::makeRecord(e, 3, -1));
        EXPECT_EQ(r->depth, c.byTime ? 0.75 : -0.25) << c.a << c.b;
        EXPECT_EQ(r->time, 0.75);
        EXPECT_EQ(r->normal, UT_Vector3(0, -0.6f, -0.8f));
        EXPECT_EQ(r->first.objectId, 3);
        EXPECT_EQ(r->second.objectId, -1);
        EXPECT_EQ(r->first.featureType, c.a);
    }
}

// A triangle passing through a plate between its stashed and its current
// placement is found; each record is the base collider's event with the
// normal negated, no sub-objects, and sorted by time for face-point and
// edge-edge events.
TEST_F(RBD_ColliderBFATest, FindsThePlateCrossing)
{
    RBD_Object *a = plate("a");
    RBD_Object *b = dropping("b", UT_Vector3(0, 0, 0));
    const UT_RefArray<SIM_Isect> base = events(a, b);
    ASSERT_GT(base.entries(), 0u);
    run(a, b, false, false, 0.01f);
    const std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), base.entries());
    int faceVertex = 0;
    for (unsigned i = 0; i < base.entries(); ++i)
    {
        const SIM_Isect &e = base(i);
        if (sortedByTime(e))
            ++faceVertex;
        const fpreal64 key = sortedByTime(e) ? e.time : e.depth;
        bool matched = false;
        for (const SIM_Isect &x : r)
            if (x.depth == key && x.time == e.time && x.normal == -e.normal &&
                x.first.position == e.first.position && x.second.position == e.second.position)
            {
                matched = true;
                EXPECT_EQ(x.first.objectId, -1);
                EXPECT_EQ(x.second.objectId, -1);
                EXPECT_EQ(x.first.featureType, e.first.featureType);
            }
        EXPECT_TRUE(matched) << i;
    }
    EXPECT_GT(faceVertex, 0) << "the corner through the plate";
    // the crossing happens halfway
    bool halfway = false;
    for (const SIM_Isect &x : r)
        halfway = halfway || (sortedByTime(x) && std::fabs(x.depth - 0.5) < 0.05);
    EXPECT_TRUE(halfway);

    // deepestOnly with tolerance 0 cuts the queue to one record
    run(a, b, false, true, 0);
    EXPECT_EQ(drain(myQueue).size(), 1u);
    // far apart: nothing
    RBD_Object *far = dropping("far", UT_Vector3(10, 10, 0));
    run(a, far, false, false, 0);
    EXPECT_TRUE(drain(myQueue).empty());
}

// stopAtFirst on a compound of three: the last sub-object is tested first,
// finds the crossing, and the call returns with that one record.
TEST_F(RBD_ColliderBFATest, StopAtFirstOnACompound)
{
    RBD_Object *b = plate("b");
    RBD_Object *a = dropping("a", UT_Vector3(10, 10, 0));
    RBD_Object *kids[3];
    for (int k = 0; k < 3; ++k)
    {
        kids[k] = dropping("kid", UT_Vector3(-0.5f + 0.4f * k, 0, 0));
        a->addGlueSubObject(kids[k]);
    }
    run(a, b, true, false, 0);
    std::vector<SIM_Isect> r = drain(myQueue);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first.objectId, 2);
    EXPECT_EQ(r[0].second.objectId, -1);
    // without stopping every sub-object contributes, the compound's own
    // triangle (far away) nothing
    run(a, b, false, false, 0.01f);
    r = drain(myQueue);
    bool seen[3] = {false, false, false};
    for (const SIM_Isect &x : r)
    {
        ASSERT_GE(x.first.objectId, 0);
        seen[x.first.objectId] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    // with B as the compound the indices are on B
    run(b, a, true, false, 0);
    r = drain(myQueue);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first.objectId, -1);
    EXPECT_EQ(r[0].second.objectId, 2);
}
