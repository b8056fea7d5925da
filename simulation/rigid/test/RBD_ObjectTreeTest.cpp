#include "RbdCollideTest.h"

#include "GU_Detail.h"
#include "RBD_Object.h"
#include "RBD_ObjectTreeNone.h"
#include "RBD_ObjectTreeOBB.h"
#include "RBD_ObjectTreeSphere.h"
#include "RBD_State.h"
#include "SIM_SDF.h"
#include "UT_IntArray.h"
#include "UT_Matrix3.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<int>
ids(const UT_IntArray &a)
{
    std::vector<int> v;
    for (unsigned i = 0; i < a.entries(); ++i)
        v.push_back(a(i));
    return v;
}

bool
contains(const UT_IntArray &a, int id)
{
    return a.find(id) >= 0;
}

// An oriented box in world space: centre, unit axes (rows) and half sizes.
struct Box
{
    UT_Vector3 c;
    UT_Vector3 axis[3];
    fpreal32 half[3];
};

fpreal32
projectedRadius(const Box &b, const UT_Vector3 &l)
{
    fpreal32 r = 0;
    for (int i = 0; i < 3; ++i)
        r += b.half[i] * std::fabs(dot(b.axis[i], l));
    return r;
}

// Separating-axis test over the 15 axes of two boxes: true when no axis
// separates them by more than margin.
bool
boxesOverlap(const Box &a, const Box &b, fpreal32 margin)
{
    std::vector<UT_Vector3> axes;
    for (int i = 0; i < 3; ++i)
    {
        axes.push_back(a.axis[i]);
        axes.push_back(b.axis[i]);
        for (int j = 0; j < 3; ++j)
            axes.push_back(cross(a.axis[i], b.axis[j]));
    }
    const UT_Vector3 d = b.c - a.c;
    for (UT_Vector3 l : axes)
    {
        if (l.length2() < 1e-8f)
            continue;
        l.normalize();
        if (std::fabs(dot(d, l)) > projectedRadius(a, l) + projectedRadius(b, l) - margin)
            return false;
    }
    return true;
}
} // namespace

class RBD_ObjectTreeTest : public RbdCollideTest
{
protected:
    // A record with a box of half sizes h about its pivot, placed with
    // centre c and orientation q; its radius is the box's half diagonal.
    RBD_Object *boxRecord(const UT_Vector3 &c, const UT_Vector3 &h,
                          const UT_Quaternion &q = UT_Quaternion(0, 0, 0, 1))
    {
        RBD_Object *r = newRecord();
        place(r, c, UT_Vector3(0, 0, 0), q);
        r->bbox.initBounds(-h, h);
        r->bboxValid = true;
        r->radius = h.length();
        return r;
    }
    RBD_Object *sphereRecord(const UT_Vector3 &c, fpreal32 radius)
    {
        return boxRecord(c, UT_Vector3(radius, radius, radius) / std::sqrt(3.0f));
    }
    // A ground plane z = 0 of infinite extent, far from the origin.
    RBD_Object *groundRecord(const UT_Vector3 &at)
    {
        RBD_Object *r = body("ground", makeDetail({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                                                  {{0, 1, 2, 3}}));
        r->sdf = attachVolume(r, 4);
        place(r, at);
        r->radius = 1;
        r->bbox.initBounds(UT_Vector3(-1, -1, 0), UT_Vector3(1, 1, 0));
        r->bboxValid = true;
        return r;
    }
};

TEST_F(RBD_ObjectTreeTest, NoneListsEveryIdInOrder)
{
    RBD_ObjectTreeNone tree;
    RBD_Object *far = sphereRecord(UT_Vector3(100, 0, 0), 1);
    tree.appendObject(sphereRecord(UT_Vector3(0, 0, 0), 1), 4);
    tree.appendObject(far, 7);
    tree.appendObject(sphereRecord(UT_Vector3(0, 50, 0), 1), 9);
    UT_IntArray result;
    result.append(3);
    tree.findOverlapIdx(sphereRecord(UT_Vector3(-40, 0, 0), 0.1f), result);
    EXPECT_EQ(ids(result), (std::vector<int>{4, 7, 9}));
    tree.findOverlapIdx(far, result);
    EXPECT_EQ(ids(result), (std::vector<int>{4, 7, 9}));
}

// Spheres of radius 1: 3 apart they are no candidates, 1.5 apart they
// are; a member finds itself; the plane comes after the hits, however far.
TEST_F(RBD_ObjectTreeTest, SphereCandidatesAndThePlane)
{
    RBD_ObjectTreeSphere tree;
    RBD_Object *a = sphereRecord(UT_Vector3(0, 0, 0), 1);
    RBD_Object *b = sphereRecord(UT_Vector3(3, 0, 0), 1);
    RBD_Object *c = sphereRecord(UT_Vector3(0, 1.5f, 0), 1);
    RBD_Object *ground = groundRecord(UT_Vector3(0, 0, -1000));
    ASSERT_TRUE(ground->isInfiniteExtent());
    tree.appendObject(ground, 0);
    tree.appendObject(a, 1);
    tree.appendObject(b, 2);
    tree.appendObject(c, 3);
    UT_IntArray result;
    tree.findOverlapIdx(a, result);
    EXPECT_EQ(ids(result), (std::vector<int>{1, 3, 0}));
    tree.findOverlapIdx(b, result);
    EXPECT_EQ(ids(result), (std::vector<int>{2, 0}));
    // an outsider far from everything still gets the plane
    tree.findOverlapIdx(sphereRecord(UT_Vector3(0, 0, 500), 1), result);
    EXPECT_EQ(ids(result), (std::vector<int>{0}));
}

// A query object moving in small steps and in jumps, between rebuilds,
// gets every sphere within its radius of the spheres' own, in the order
// they were added, and the plane after them.
TEST_F(RBD_ObjectTreeTest, SphereAnswersFollowAMovingQuery)
{
    std::mt19937 rng(60);
    std::uniform_real_distribution<fpreal32> pos(-6, 6), rad(0.2f, 1.5f), step(-0.02f, 0.02f);
    RBD_ObjectTreeSphere tree;
    std::vector<RBD_Object *> spheres;
    for (int i = 0; i < 60; ++i)
    {
        spheres.push_back(sphereRecord(UT_Vector3(pos(rng), pos(rng), pos(rng)), rad(rng)));
        tree.appendObject(spheres.back(), 10 + i);
    }
    RBD_Object *ground = groundRecord(UT_Vector3(0, 0, -1000));
    tree.appendObject(ground, 5);
    RBD_Object *probe = sphereRecord(UT_Vector3(0, 0, 0), 1.2f);
    UT_Vector3 at(0, 0, 0);
    int hits = 0;
    for (int k = 0; k < 400; ++k)
    {
        if (k % 50 == 0)
            at = UT_Vector3(pos(rng), pos(rng), pos(rng));
        else
            at += UT_Vector3(step(rng), step(rng), step(rng)) * (fpreal32)(k % 7);
        place(probe, at);
        if (k % 120 == 60)
        {
            place(spheres[(size_t)k % spheres.size()], at);
            tree.setDirty();
        }
        std::vector<int> expect;
        for (size_t i = 0; i < spheres.size(); ++i)
        {
            const RBD_Object *o = spheres[i];
            const UT_Vector3 c = o->state->cachedT() + o->state->cachedP();
            if ((c - at).length() <= 1.2f + o->radius)
                expect.push_back(10 + (int)i);
        }
        hits += (int)expect.size();
        expect.push_back(5);
        UT_IntArray result;
        tree.findOverlapIdx(probe, result);
        EXPECT_EQ(ids(result), expect) << k;
    }
    EXPECT_GT(hits, 100);
}

// Every sphere drifting a little between rebuilds, now and then one
// jumping or changing its radius, several objects asking in turn: members,
// and a still outsider far smaller than all of them that the first sphere,
// swinging by less than it takes to drop what the index keeps, passes in
// and out of again and again.  Each answer holds exactly the spheres within
// reach at the current centres, in the order they were added, and the
// plane.
TEST_F(RBD_ObjectTreeTest, SphereAnswersFollowDriftingSpheres)
{
    std::mt19937 rng(61);
    std::uniform_real_distribution<fpreal32> pos(-3, 3), rad(1.0f, 2.0f), step(-2e-4f, 2e-4f);
    RBD_ObjectTreeSphere tree;
    std::vector<RBD_Object *> spheres;
    std::vector<UT_Vector3> at;
    for (int i = 0; i < 40; ++i)
    {
        at.emplace_back(pos(rng), pos(rng), pos(rng));
        spheres.push_back(sphereRecord(at.back(), rad(rng)));
        tree.appendObject(spheres.back(), 20 + i);
    }
    tree.appendObject(groundRecord(UT_Vector3(0, 0, -1000)), 3);
    const UT_Vector3 swingFrom = at[0];
    RBD_Object *outsider =
        sphereRecord(swingFrom + UT_Vector3(spheres[0]->radius + 0.01f, 0, 0), 0.01f);
    int hits = 0, outsiderHits = 0;
    for (int k = 0; k < 300; ++k)
    {
        at[0] = swingFrom + UT_Vector3(0.006f * std::sin(0.3f * (fpreal32)k), 0, 0);
        for (size_t i = 1; i < spheres.size(); ++i)
            at[i] += UT_Vector3(step(rng), step(rng), step(rng));
        if (k % 97 == 60)
            at[1 + (size_t)k % (at.size() - 1)] = UT_Vector3(pos(rng), pos(rng), pos(rng));
        for (size_t i = 0; i < spheres.size(); ++i)
            place(spheres[i], at[i]);
        if (k % 113 == 80)
            spheres[1 + (size_t)(k / 3) % (spheres.size() - 1)]->radius = rad(rng);
        tree.setDirty();
        for (size_t q = 0; q < 6; ++q)
        {
            const RBD_Object *probe =
                q == 5 ? outsider : spheres[(q * 7 + (size_t)k % 3) % spheres.size()];
            const UT_Vector3 p = probe->state->cachedT() + probe->state->cachedP();
            std::vector<int> expect;
            for (size_t i = 0; i < spheres.size(); ++i)
            {
                const UT_Vector3 c = spheres[i]->state->cachedT() + spheres[i]->state->cachedP();
                if ((c - p).length() <= probe->radius + spheres[i]->radius)
                    expect.push_back(20 + (int)i);
            }
            hits += (int)expect.size();
            if (q == 5 && !expect.empty() && expect[0] == 20)
                ++outsiderHits;
            expect.push_back(3);
            UT_IntArray result;
            tree.findOverlapIdx(probe, result);
            EXPECT_EQ(ids(result), expect) << k << " " << q;
        }
    }
    EXPECT_GT(hits, 2000);
    EXPECT_GT(outsiderHits, 50);
    EXPECT_LT(outsiderHits, 250);
}

// The index is built lazily: an append makes the next query see the new
// object; a move without setDirty is not seen until setDirty.
TEST_F(RBD_ObjectTreeTest, RebuildOnAppendAndSetDirtyOnly)
{
    RBD_Object *probe = sphereRecord(UT_Vector3(0, 0, 0), 1);
    RBD_ObjectTreeSphere spheres;
    RBD_ObjectTreeOBB boxes;
    for (RBD_ObjectTree *tree : {(RBD_ObjectTree *)&spheres, (RBD_ObjectTree *)&boxes})
    {
        RBD_Object *mover = sphereRecord(UT_Vector3(10, 0, 0), 1);
        tree->appendObject(mover, 5);
        UT_IntArray result;
        tree->findOverlapIdx(probe, result);
        EXPECT_EQ(result.entries(), 0u);
        tree->appendObject(sphereRecord(UT_Vector3(1, 0, 0), 1), 6);
        tree->findOverlapIdx(probe, result);
        EXPECT_EQ(ids(result), (std::vector<int>{6}));

        place(mover, UT_Vector3(0, 1, 0));
        tree->findOverlapIdx(probe, result);
        EXPECT_FALSE(contains(result, 5)) << "stale index keeps the old centre";
        tree->setDirty();
        tree->findOverlapIdx(probe, result);
        EXPECT_TRUE(contains(result, 5));
        EXPECT_TRUE(contains(result, 6));
    }
}

// A long thin box rotated by 90 degrees about z is indexed by its own
// corners in world space: it reaches along y, no longer along x.
TEST_F(RBD_ObjectTreeTest, BoxCandidatesFollowOrientation)
{
    RBD_ObjectTreeOBB tree;
    RBD_Object *bar = boxRecord(UT_Vector3(0, 0, 0), UT_Vector3(5, 0.2f, 0.2f));
    tree.appendObject(bar, 1);
    RBD_Object *onx = boxRecord(UT_Vector3(4, 0, 0), UT_Vector3(0.3f, 0.3f, 0.3f));
    RBD_Object *ony = boxRecord(UT_Vector3(0, 4, 0), UT_Vector3(0.3f, 0.3f, 0.3f));
    UT_IntArray result;
    tree.findOverlapIdx(onx, result);
    EXPECT_EQ(ids(result), (std::vector<int>{1}));
    tree.findOverlapIdx(ony, result);
    EXPECT_EQ(result.entries(), 0u);
    place(bar, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), quatAbout(UT_Vector3(0, 0, 1), 90));
    tree.setDirty();
    tree.findOverlapIdx(onx, result);
    EXPECT_EQ(result.entries(), 0u);
    tree.findOverlapIdx(ony, result);
    EXPECT_EQ(ids(result), (std::vector<int>{1}));
}

// Planes in the box tree: every query lists each once, after the hits,
// also when a plane is the first object of the tree (it used to become a
// leaf as well and could be listed twice).  A plane asking is represented
// by its own box.
TEST_F(RBD_ObjectTreeTest, BoxTreeListsPlanesOnceAfterTheHits)
{
    RBD_ObjectTreeOBB tree;
    RBD_Object *ground = groundRecord(UT_Vector3(0, 0, 0));
    RBD_Object *wall = groundRecord(UT_Vector3(0, 0, 0));
    RBD_Object *a = sphereRecord(UT_Vector3(0, 0, 0.5f), 1);
    tree.appendObject(ground, 10);
    tree.appendObject(a, 11);
    tree.appendObject(wall, 12);
    UT_IntArray result;
    tree.findOverlapIdx(a, result);
    EXPECT_EQ(ids(result), (std::vector<int>{11, 10, 12}));
    tree.findOverlapIdx(sphereRecord(UT_Vector3(0, 0, 900), 1), result);
    EXPECT_EQ(ids(result), (std::vector<int>{10, 12}));
    tree.findOverlapIdx(ground, result);
    EXPECT_EQ(ids(result), (std::vector<int>{11, 10, 12}));

    // a tree of planes only
    RBD_ObjectTreeOBB planes;
    planes.appendObject(ground, 1);
    planes.findOverlapIdx(a, result);
    EXPECT_EQ(ids(result), (std::vector<int>{1}));
}

// Random boxes: every pair that overlaps (by the separating-axis test on
// the boxes themselves) is among the candidates of both broad phases.
TEST_F(RBD_ObjectTreeTest, BroadPhaseNeverMissesAnOverlappingPair)
{
    std::mt19937 rng(28);
    std::uniform_real_distribution<fpreal32> pos(-4, 4), size(0.1f, 1.5f), angle(0, 360);
    std::uniform_real_distribution<fpreal32> axis(-1, 1);
    for (int round = 0; round < 4; ++round)
    {
        const int n = 40;
        std::vector<RBD_Object *> objects;
        std::vector<Box> boxes;
        RBD_ObjectTreeSphere spheres;
        RBD_ObjectTreeOBB obbs;
        for (int i = 0; i < n; ++i)
        {
            UT_Vector3 ax(axis(rng), axis(rng), axis(rng));
            if (ax.length2() < 1e-4f)
                ax = UT_Vector3(0, 0, 1);
            ax.normalize();
            const UT_Quaternion q = quatAbout(ax, angle(rng));
            const UT_Vector3 c(pos(rng), pos(rng), pos(rng));
            const UT_Vector3 h(size(rng), size(rng), size(rng));
            RBD_Object *r = boxRecord(c, h, q);
            objects.push_back(r);
            UT_Matrix3 rot;
            q.getRotationMatrix(rot);
            Box b;
            b.c = c;
            for (int k = 0; k < 3; ++k)
            {
                b.axis[k] = UT_Vector3(rot(k, 0), rot(k, 1), rot(k, 2));
                b.half[k] = h[k];
            }
            boxes.push_back(b);
            spheres.appendObject(r, 100 + i);
            obbs.appendObject(r, 100 + i);
        }
        int pairs = 0;
        for (int i = 0; i < n; ++i)
        {
            UT_IntArray fromSpheres, fromBoxes;
            spheres.findOverlapIdx(objects[(size_t)i], fromSpheres);
            obbs.findOverlapIdx(objects[(size_t)i], fromBoxes);
            EXPECT_TRUE(contains(fromBoxes, 100 + i)) << "a member finds itself";
            for (int j = 0; j < n; ++j)
            {
                if (j == i || !boxesOverlap(boxes[(size_t)i], boxes[(size_t)j], 1e-3f))
                    continue;
                ++pairs;
                EXPECT_TRUE(contains(fromSpheres, 100 + j)) << i << " " << j;
                EXPECT_TRUE(contains(fromBoxes, 100 + j)) << i << " " << j;
            }
        }
        EXPECT_GT(pairs, 10) << "the scene has overlaps to find";
    }
}
