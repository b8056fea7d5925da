/*
 * Checks bounding volume trees, one of oriented boxes and four of k-DOPs, mostly against brute
 * force over the same random triangles. Kinds are numbered 0 to 4, and one number picks both the
 * tree in makeTree and the leaf volume in brute, so the two switches must stay in step. Results
 * are held to two standards: equality with the overlapping leaf volumes, and containment of the
 * triangle pairs that really touch. Further cases cover order, early stops, refitting, saving,
 * corrupt input, leaf iteration and debug geometry. The generators have fixed seeds, so a failure
 * can be repeated.
 */
#include "BV_Callback.h"
#include "BV_Overlap.h"
#include "GEO_Point.h"
#include "GU_BVLeafIterator.h"
#include "GU_Detail.h"
#include "GU_KDOPTree.h"
#include "GU_OBBTree.h"
#include "GU_PrimPoly.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "bv_KDOP.h"
#include "bv_OBB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace
{
// Ties the pop to the scope, so the manager is also removed when a failed ASSERT returns early.
struct ErrorScope
{
    ErrorScope() { UTpushErrorManager(); }
    ~ErrorScope() { UTpopErrorManager(); }
};

typedef std::set<std::pair<int, int>> PairSet;

// The set drops duplicates while calls counts each report, so comparing the two sizes exposes a
// pair reported twice.
class Collect : public BV_Callback
{
public:
    int callback(int a, int b) override
    {
        pairs.insert({a, b});
        ++calls;
        // Answering true ends the traversal; a stopAfter of zero lets it run to the end.
        return stopAfter > 0 && calls >= stopAfter;
    }
    PairSet pairs;
    int calls = 0;
    int stopAfter = 0;
};

// Random small triangles in a box; some share points.
void randomTris(GU_Detail &gdp, int n, float size, std::mt19937 &rng)
{
    // Centres fall in the cube from -1 to 1 and corners within size of them along each axis, so
    // size controls how many triangles overlap.
    std::uniform_real_distribution<float> u(-1, 1), e(-size, size);
    for (int i = 0; i < n; ++i)
    {
        GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 3, 0, 1);
        const UT_Vector3 c(u(rng), u(rng), u(rng));
        for (int k = 0; k < 3; ++k)
            poly->getVertex(k).getPt()->setPos(c + UT_Vector3(e(rng), e(rng), e(rng)));
    }
}

void triangle(const GU_Detail &gdp, int prim, const UT_DMatrix4 &xf, UT_Vector3 t[3])
{
    // Points are row vectors here, so a matrix holds its translation in row 3.
    for (int k = 0; k < 3; ++k)
        t[k] = rowVecMult(UT_Vector3(gdp.primitives()(prim)->getVertex(k).getPt()->getPos()), xf);
}

std::unique_ptr<BV_Tree> makeTree(int kind)
{
    switch (kind)
    {
    case 0: return std::make_unique<GU_OBBTree>();
    case 1: return std::make_unique<GU_KDOPTree<6>>();
    case 2: return std::make_unique<GU_KDOPTree<14>>();
    case 3: return std::make_unique<GU_KDOPTree<18>>();
    default: return std::make_unique<GU_KDOPTree<26>>();
    }
}

// A tree of the kind over the triangles of gdp where they stand.
std::unique_ptr<BV_Tree> builtTree(int kind, const GU_Detail &gdp)
{
    auto t = makeTree(kind);
    GU_BVLeafIterator it(&gdp, UT_DMatrix4(1.0));
    t->build(it);
    return t;
}

// Brute force over the leaf volumes: the pairs the tree must report.
template <typename V>
PairSet brutePairs(const GU_Detail &a, const GU_Detail &b, const UT_DMatrix4 &q0,
                   const UT_DMatrix4 &q1, bool placed, float tol)
{
    PairSet out;
    const UT_DMatrix4 id(1.0);
    for (int i = 0; i < a.getNumPrimitives(); ++i)
    {
        UT_Vector3 ta[3];
        triangle(a, i, id, ta);
        const V va = V::fit(ta, 3, 0);
        for (int j = 0; j < b.getNumPrimitives(); ++j)
        {
            UT_Vector3 tb[3];
            triangle(b, j, id, tb);
            V vb = V::fit(tb, 3, 0);
            // The volume is fitted at rest and then placed. Fitting the moved corners instead
            // could give a different volume and spoil the comparison with a placed tree.
            if (placed)
                vb = vb.place(q0, q1);
            // The pair is stored with b's primitive first, matching the order in which a's tree
            // reports when it is intersected with b's.
            if (V::overlap(va, vb, tol))
                out.insert({j, i});
        }
    }
    return out;
}

PairSet brute(int kind, const GU_Detail &a, const GU_Detail &b, const UT_DMatrix4 &q0,
              const UT_DMatrix4 &q1, bool placed, float tol)
{
    switch (kind)
    {
    case 0: return brutePairs<bv_OBB>(a, b, q0, q1, placed, tol);
    case 1: return brutePairs<bv_KDOP<6>>(a, b, q0, q1, placed, tol);
    case 2: return brutePairs<bv_KDOP<14>>(a, b, q0, q1, placed, tol);
    case 3: return brutePairs<bv_KDOP<18>>(a, b, q0, q1, placed, tol);
    default: return brutePairs<bv_KDOP<26>>(a, b, q0, q1, placed, tol);
    }
}

// Every pair of triangles that really meets (b placed by xb, a by xa).
PairSet touching(const GU_Detail &a, const UT_DMatrix4 &xa, const GU_Detail &b,
                 const UT_DMatrix4 &xb)
{
    PairSet out;
    for (int i = 0; i < a.getNumPrimitives(); ++i)
        for (int j = 0; j < b.getNumPrimitives(); ++j)
        {
            UT_Vector3 ta[3], tb[3], p0, p1;
            triangle(a, i, xa, ta);
            triangle(b, j, xb, tb);
            bool coplanar;
            // Only the yes or no matters; the flag and the two points are outputs the call
            // requires.
            if (BV_Overlap::doTriTriOverlap(ta, tb, coplanar, p0, p1, 1e-6f))
                out.insert({j, i});
        }
    return out;
}

// Used one way only: bounding volumes may report pairs whose triangles miss each other, but must
// not lose a pair that touches.
bool contains(const PairSet &big, const PairSet &small)
{
    for (const auto &p : small)
        if (!big.count(p))
            return false;
    return true;
}
} // namespace

// Runs each kind at rest, under a motion, under one fixed placement, with an early stop and
// against a tree of another kind.
TEST(BV_Tree, PairTraversalMatchesBruteForce)
{
    std::mt19937 rng(11);
    GU_Detail a, b;
    randomTris(a, 150, 0.25f, rng);
    randomTris(b, 120, 0.25f, rng);
    const UT_DMatrix4 id(1.0);
    UT_DMatrix4 moved(1.0);
    {
        // Turned 0.3 about z, shifted.
        const double c = std::cos(0.3), s = std::sin(0.3);
        // The sine above the diagonal turns row vectors counterclockwise: (1, 0, 0) goes to about
        // (0.955, 0.296, 0) before the shift.
        moved(0, 0) = c;
        moved(0, 1) = s;
        moved(1, 0) = -s;
        moved(1, 1) = c;
    }
    moved(3, 0) = 0.2;
    moved(3, 2) = -0.1;
    UT_DMatrix4 moved_end = moved;
    // The end differs from the start only by 0.15 along y, so b slides without turning further.
    moved_end(3, 1) = 0.15;

    for (int kind = 0; kind < 5; ++kind)
    {
        SCOPED_TRACE(kind);
        auto ta = builtTree(kind, a), tb = builtTree(kind, b);
        EXPECT_EQ(ta->getNumLeaves(), 150);
        EXPECT_EQ(tb->getNumLeaves(), 120);
        for (float tol : {0.0f, 0.05f})
        {
            Collect c;
            ta->intersect(c, *tb, id, id, id, id, tol);
            EXPECT_EQ(c.pairs, brute(kind, a, b, id, id, false, tol));
            // Equal numbers mean that no pair was reported twice.
            EXPECT_EQ(c.calls, int(c.pairs.size()));
            EXPECT_TRUE(contains(c.pairs, touching(a, id, b, id)));
            // Guards against passing on empty sets, for which the containment above would hold
            // trivially.
            EXPECT_FALSE(c.pairs.empty());
        }
        // b placed by a rigid motion between start and end, a fixed.
        Collect c;
        // The matrices are the start of a, the start of b, the end of a and the end of b.
        ta->intersect(c, *tb, id, moved, id, moved_end, 0);
        // A search over the motion has to include the contacts at both of its ends.
        EXPECT_TRUE(contains(c.pairs, touching(a, id, b, moved)));
        EXPECT_TRUE(contains(c.pairs, touching(a, id, b, moved_end)));
        if (kind > 0)
        {
            // k-DOP placement carries the leaves exactly like the brute force.
            EXPECT_EQ(c.pairs, brute(kind, a, b, moved, moved_end, true, 0));
        }
        // Under one rigid placement every kind is exact.
        Collect still;
        ta->intersect(still, *tb, id, moved, id, moved, 0);
        EXPECT_EQ(still.pairs, brute(kind, a, b, moved, moved, true, 0));
        EXPECT_TRUE(contains(still.pairs, touching(a, id, b, moved)));
        // Stopping early.
        Collect stop;
        stop.stopAfter = 3;
        ta->intersect(stop, *tb, id, id, id, id, 0);
        // Exactly three calls, so nothing is reported after the callback has asked to stop.
        EXPECT_EQ(stop.calls, 3);
        // Another kind of tree finds nothing.
        auto other = builtTree((kind + 1) % 5, b);
        Collect none;
        // The tolerance of 1 is wide for this scene, so an empty result comes from the mismatch of
        // kinds and not from distance.
        ta->intersect(none, *other, id, id, id, id, 1);
        EXPECT_TRUE(none.pairs.empty());
    }
}

// The self traversal reports the pairs of intersect with the first leaf
// below the second, in intersect's order, and stops like it.
TEST(BV_Tree, SelfTraversalKeepsOrderedPairsInOrder)
{
    // Keeps a list instead of a set, so that order and repeats count in the comparison.
    class Ordered : public BV_Callback
    {
    public:
        int callback(int a, int b) override
        {
            pairs.push_back({a, b});
            return stopAfter > 0 && int(pairs.size()) >= stopAfter;
        }
        std::vector<std::pair<int, int>> pairs;
        int stopAfter = 0;
    };
    std::mt19937 rng(7);
    GU_Detail gdp;
    randomTris(gdp, 500, 0.2f, rng);
    const UT_DMatrix4 id(1.0);
    for (int kind = 0; kind < 5; ++kind)
    {
        SCOPED_TRACE(kind);
        auto t = builtTree(kind, gdp);
        Ordered all, self;
        t->intersect(all, *t, id, id, id, id, 0.02f);
        t->intersectSelf(self, 0.02f);
        std::vector<std::pair<int, int>> want;
        // Drops each leaf paired with itself and keeps one of the two orders of any other pair,
        // without disturbing the sequence.
        for (const auto &p : all.pairs)
            if (p.first < p.second)
                want.push_back(p);
        // Makes sure the sample is large enough to say something about order, and that resize(5)
        // below shortens the list instead of padding it.
        ASSERT_GT(want.size(), 200u);
        EXPECT_EQ(self.pairs, want);
        Ordered stop;
        stop.stopAfter = 5;
        t->intersectSelf(stop, 0.02f);
        want.resize(5);
        // A stopped traversal must have produced exactly the start of the full sequence.
        EXPECT_EQ(stop.pairs, want);
        Ordered none;
        // This tree was never built, so it has no leaves to report.
        makeTree(kind)->intersectSelf(none, 1);
        EXPECT_TRUE(none.pairs.empty());
    }
}

// Two boxes, A turned by 0.5 about x and B by 1.1 about y, B above A: A's
// top edge (along x) meets B's bottom edge (along y) at the centre
// distance of A's top over its centre plus B's centre over its bottom,
// where the cross product of the edges (z) separates them.  Each box's
// axes are listed in every cyclic order, so each pairing of axes is the one.
TEST(BV_Tree, BoxesSeparatedOnlyAlongACrossAxis)
{
    const float ca = std::cos(0.5f), sa = std::sin(0.5f), cb = std::cos(1.1f), sb = std::sin(1.1f);
    const UT_Vector3 ta[3] = {{1, 0, 0}, {0, ca, sa}, {0, -sa, ca}};
    const UT_Vector3 tb[3] = {{cb, 0, -sb}, {0, 1, 0}, {sb, 0, cb}};
    const float ea[3] = {1.5f, 0.7f, 1.1f}, eb[3] = {0.9f, 1.3f, 0.6f};
    // Adds the reach of both boxes along z: about 1.301 for A and 1.074 for B, so the centres are
    // about 2.375 apart when the edges touch.
    const float touch = ea[1] * sa + ea[2] * ca + eb[0] * sb + eb[2] * cb;
    for (int pa = 0; pa < 3; ++pa)
        for (int pb = 0; pb < 3; ++pb)
        {
            SCOPED_TRACE(3 * pa + pb);
            bv_OBB a, b;
            for (int k = 0; k < 3; ++k)
            {
                // Axis and extent move together, so the box itself stays the same and only the
                // listing of its axes changes.
                a.myAxis[k] = ta[(k + pa) % 3];
                a.myExtent[k] = ea[(k + pa) % 3];
                b.myAxis[k] = tb[(k + pb) % 3];
                b.myExtent[k] = eb[(k + pb) % 3];
            }
            // A centre away from the origin shows that only the offset between the boxes matters.
            a.myCenter = UT_Vector3(0.3f, -0.2f, 0.1f);
            struct Case
            {
                float gap, tol;
                bool meet;
            };
            // The boxes should meet when the gap does not exceed the tolerance: 0.03 passes with
            // 0.05 and 0.07 does not. Each case is at least 0.02 from its limit, so rounding
            // cannot decide it.
            for (const Case &k : {Case{-0.03f, 0, true}, Case{0.03f, 0, false},
                                  Case{0.03f, 0.05f, true}, Case{0.07f, 0.05f, false}})
            {
                b.myCenter = a.myCenter + UT_Vector3(0, 0, touch + k.gap);
                EXPECT_EQ(bv_OBB::overlap(a, b, k.tol), k.meet) << k.gap << " " << k.tol;
                // The answer must not depend on which box comes first.
                EXPECT_EQ(bv_OBB::overlap(b, a, k.tol), k.meet) << k.gap << " " << k.tol;
            }
            // Shifted sideways along A's edge the boxes still meet.
            b.myCenter = a.myCenter + UT_Vector3(0.5f, 0, touch - 0.03f);
            // The shift of 0.5 is well inside A's half length of 1.5 along x, so the two edges
            // still cross.
            EXPECT_TRUE(bv_OBB::overlap(a, b, 0));
            EXPECT_FALSE(bv_OBB::overlap(a, bv_OBB(), 1)) << "an empty box meets nothing";
        }
}

TEST(BV_Tree, ToleranceAndVertexRadius)
{
    // Two parallel triangles 0.1 apart along z.
    GU_Detail a, b;
    for (GU_Detail *g : {&a, &b})
    {
        GU_PrimPoly *poly = GU_PrimPoly::build(g, 3, 0, 1);
        const float z = g == &a ? 0.0f : 0.1f;
        poly->getVertex(0).getPt()->setPos(0, 0, z);
        poly->getVertex(1).getPt()->setPos(1, 0, z);
        poly->getVertex(2).getPt()->setPos(0, 1, z);
    }
    const UT_DMatrix4 id(1.0);
    for (int kind = 0; kind < 5; ++kind)
    {
        SCOPED_TRACE(kind);
        auto ta = builtTree(kind, a), tb = builtTree(kind, b);
        Collect c0, c1;
        // The gap of 0.1 lies between the two tolerances, so only the second search may find the
        // pair.
        ta->intersect(c0, *tb, id, id, id, id, 0.05f);
        ta->intersect(c1, *tb, id, id, id, id, 0.11f);
        EXPECT_TRUE(c0.pairs.empty());
        EXPECT_EQ(c1.pairs, PairSet({{0, 0}}));
    }
}

TEST(BV_Tree, RefitSaveAndLoad)
{
    std::mt19937 rng(5);
    GU_Detail a, b;
    randomTris(a, 80, 0.3f, rng);
    randomTris(b, 60, 0.3f, rng);
    const UT_DMatrix4 id(1.0);
    for (int kind = 0; kind < 5; ++kind)
    {
        SCOPED_TRACE(kind);
        auto ta = builtTree(kind, a), tb = builtTree(kind, b);
        // Deform a, refit: still finds every touching pair.
        std::normal_distribution<float> jitter(0, 0.1f);
        // The points of a are not reset between kinds, so the jitter adds up; each kind builds its
        // tree from the positions left by the one before.
        for (int i = 0; i < a.getNumPoints(); ++i)
        {
            GEO_Point *p = a.points()(i);
            p->setPos(UT_Vector3(p->getPos()) + UT_Vector3(jitter(rng), jitter(rng), jitter(rng)));
        }
        {
            GU_BVLeafIterator ia(&a, id);
            // The tree still holds bounds of the old positions, so the refit has to come before
            // the search.
            EXPECT_TRUE(ta->updateExtents(ia));
        }
        Collect c;
        ta->intersect(c, *tb, id, id, id, id, 0);
        EXPECT_TRUE(contains(c.pairs, touching(a, id, b, id)));
        // A different leaf set is refused.
        {
            GU_BVLeafIterator ib(&b, id);
            // The iterator over b offers 60 leaves where the tree was built from 80.
            EXPECT_FALSE(ta->updateExtents(ib));
        }

        for (bool binary : {true, false})
        {
            std::ostringstream os;
            ASSERT_TRUE(ta->save(os, binary));
            const std::string bytes = os.str();
            auto loaded = makeTree(kind);
            UT_IStream is(bytes.data(), int64(bytes.size()),
                          binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
            ASSERT_TRUE(loaded->load(is, binary));
            Collect c2;
            loaded->intersect(c2, *tb, id, id, id, id, 0);
            // Equality is asked of the text form as well, so writing numbers as text must not
            // change which volumes overlap.
            EXPECT_EQ(c2.pairs, c.pairs);
            // The test takes ownership of the copy and deletes it.
            std::unique_ptr<BV_Tree> copy(loaded->copy());
            Collect c3;
            copy->intersect(c3, *tb, id, id, id, id, 0);
            EXPECT_EQ(c3.pairs, c.pairs);

            // Truncated data and the wrong kind fail and keep the tree.
            ErrorScope scope;
            // The last cut is binary only. Text short of three characters could still parse as a
            // complete tree with a shorter last number, so zero is simply tried again there.
            for (size_t cut : {size_t(0), size_t(5), bytes.size() / 2, binary ? bytes.size() - 3 : 0})
            {
                UT_IStream bad(bytes.data(), int64(cut), binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
                // Loads into tb, which is in use, so that damage from a failed load would show in
                // the leaf count below and in the searches of the next round.
                EXPECT_FALSE(tb->load(bad, binary));
            }
            auto wrong = makeTree((kind + 1) % 5);
            UT_IStream is2(bytes.data(), int64(bytes.size()),
                           binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
            EXPECT_FALSE(wrong->load(is2, binary));
            EXPECT_EQ(tb->getNumLeaves(), 60);
        }
    }
}

TEST(BV_Tree, CorruptNodesAreRefused)
{
    // One leaf pointing at itself as a child; counts that do not match.
    ErrorScope scope;
    // Two leaves take three nodes, which the count of five in the third text contradicts. The last
    // text has a sound single node and fails on the nan among its box numbers.
    const char *bad[] = {
        "0 2 3\n5 6\n0 0 0 2\n-1 -1 0 1\n-1 -1 1 2\n",     // root is its own child
        "0 2 3\n5 6\n1 2 0 2\n-1 -1 0 1\n-1 -1 0 1\n",     // children do not split
        "0 2 5\n5 6\n",                                    // node count
        "0 -4 0\n",                                        // leaf count
        "0 1 1\n5\n-1 -1 0 1\n1 2 3 nan 0 0 0 0 0 0 0 0 0 0 0\n",
    };
    for (const char *text : bad)
    {
        GU_OBBTree t;
        UT_IStream is(text, int64(strlen(text)), UT_ISTREAM_ASCII);
        EXPECT_FALSE(t.load(is, false)) << text;
        // A refused load must not leave part of a tree behind.
        EXPECT_EQ(t.getNumLeaves(), 0);
    }
}

TEST(BV_Tree, LeafIteratorGroupsAndDebugGeometry)
{
    std::mt19937 rng(3);
    GU_Detail a;
    randomTris(a, 10, 0.2f, rng);
    UT_DMatrix4 xf(1.0);
    xf(3, 0) = 5;
    GU_BVLeafIterator it(&a, xf);
    int leaves = 0;
    for (it.rewind(); !it.atEnd(); it.advance())
    {
        // Leaf ids follow the order of the primitives, one leaf to each triangle.
        EXPECT_EQ(it.getLeafId(), leaves);
        EXPECT_EQ(it.getOurPrimitive(), a.primitives()(leaves));
        int verts = 0;
        UT_Vector3 sum;
        for (it.rewindVertex(); !it.atEndVertex(); it.advanceVertex(), ++verts)
            sum += UT_Vector3(it.getVertex());
        EXPECT_EQ(verts, 3);
        // The barycenter must be the plain average of the vertices as the iterator gives them,
        // that is, after the transform.
        EXPECT_TRUE((sum / 3.0f).isEqual(it.calcBarycenter(), 1e-5f));
        // The same point computed from the detail itself lacks the transform, so the shift of 5
        // along x is added by hand.
        EXPECT_TRUE(it.calcBarycenter().isEqual(UT_Vector3(a.primitives()(leaves)->getBaryCenter()) +
                                                    UT_Vector3(5, 0, 0),
                                                1e-5f));
        ++leaves;
    }
    EXPECT_EQ(leaves, 10);
    it.jump(7);
    EXPECT_EQ(it.getLeafId(), 7);
    // A jump past the ten leaves lands at the end.
    it.jump(70);
    EXPECT_TRUE(it.atEnd());

    GU_OBBTree tree;
    // The iterator is handed over at its end, so this also relies on build starting it again.
    tree.build(it);
    GU_Detail guide;
    // A negative depth with no leaf chosen selects nothing.
    tree.createDebugTree(guide, -1, -1);
    EXPECT_EQ(guide.getNumPrimitives(), 0);
    tree.createDebugTree(guide, 0, -1);
    // Depth 0 is the root alone, one box of six faces.
    EXPECT_EQ(guide.getNumPrimitives(), 6);
    // The path to one leaf: root and down to it.
    GU_Detail path;
    tree.createDebugTree(path, -1, 4);
    // With ten leaves the root is not itself a leaf, so the path has at least two boxes of six
    // faces.
    EXPECT_GE(path.getNumPrimitives(), 12);
    EXPECT_EQ(path.getNumPrimitives() % 6, 0);
}
