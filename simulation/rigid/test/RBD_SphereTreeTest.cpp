#include "RbdTest.h"

#include "GB_AttributeDict.h"
#include "GB_EdgeHash.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "GU_PrimCircle.h"
#include "GU_PrimCircleParms.h"
#include "GU_PrimMesh.h"
#include "RBD_SphereEdgeTree.h"
#include "RBD_SpherePointTree.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "UT_HashTable.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"
#include "UT_Vector2.h"

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace
{
// Every leaf item of node and below, in tree order.
void
collectPoints(const RBD_SphereTreeNode *node, std::vector<UT_Vector3> &out)
{
    if (!node)
        return;
    const UT_Vector3Array &pts = static_cast<const RBD_SpherePointTreeNode *>(node)->getPoints();
    for (unsigned i = 0; i < pts.entries(); ++i)
        out.push_back(pts(i));
    collectPoints(node->getChild1(), out);
    collectPoints(node->getChild2(), out);
}

void
collectEdges(const RBD_SphereTreeNode *node, std::set<std::pair<int, int>> &out, int &count)
{
    if (!node)
        return;
    const UT_RefArray<rbd_sphereedge> &list =
        static_cast<const RBD_SphereEdgeTreeNode *>(node)->getEdges();
    for (unsigned i = 0; i < list.entries(); ++i)
    {
        const rbd_sphereedge &e = list(i);
        EXPECT_LT(e.p0, e.p1);
        out.insert({e.p0, e.p1});
        ++count;
    }
    collectEdges(node->getChild1(), out, count);
    collectEdges(node->getChild2(), out, count);
}

// Checks that every item below node lies inside node's sphere, at every
// level; returns the items.
void
checkContained(const RBD_SphereTreeNode *node, const std::vector<const RBD_SphereTreeNode *> &up,
               const std::function<std::vector<UT_Vector3>(const RBD_SphereTreeNode *)> &items)
{
    std::vector<const RBD_SphereTreeNode *> chain = up;
    chain.push_back(node);
    for (const UT_Vector3 &p : items(node))
        for (const RBD_SphereTreeNode *n : chain)
            EXPECT_LE(distance(p, n->getCenter()), n->getRadius() * (1 + 1e-5f) + 1e-5f);
    if (node->getChild1())
        checkContained(node->getChild1(), chain, items);
    if (node->getChild2())
        checkContained(node->getChild2(), chain, items);
    EXPECT_EQ(node->getChild1() == nullptr, node->getChild2() == nullptr);
}

std::vector<UT_Vector3>
leafPoints(const RBD_SphereTreeNode *n)
{
    const UT_Vector3Array &pts = static_cast<const RBD_SpherePointTreeNode *>(n)->getPoints();
    std::vector<UT_Vector3> v;
    for (unsigned i = 0; i < pts.entries(); ++i)
        v.push_back(pts(i));
    return v;
}
} // namespace

class RBD_SphereTreeTest : public RbdTest
{
protected:
    RBD_SpherePointTree *pointTree()
    {
        return static_cast<RBD_SpherePointTree *>(
            SIM_Data::castPointerToType(make("RBD_SpherePointTree"), "RBD_SpherePointTree"));
    }
    RBD_SphereEdgeTree *edgeTree()
    {
        return static_cast<RBD_SphereEdgeTree *>(
            SIM_Data::castPointerToType(make("RBD_SphereEdgeTree"), "RBD_SphereEdgeTree"));
    }
    // The point tree an object's geometry makes (default parameters unless
    // a tree with others is attached).
    const RBD_SphereTreeNode *pointTreeOf(GU_Detail *gdp, const char *name = "obj")
    {
        SIM_Geometry *geo = attachGeometry(newObject(name), gdp);
        const SIM_Data *alt = geo->getOrCreateAlternateRepresentation("SphereTree",
                                                                      "RBD_SpherePointTree");
        const RBD_SphereTree *tree = static_cast<const RBD_SphereTree *>(
            SIM_Data::castConstPointerToType(alt, "RBD_SphereTree"));
        return tree ? tree->getRoot() : nullptr;
    }
    // Edges of a detail, default parameters but for addbarycenter.
    std::set<std::pair<int, int>> edgesOf(GU_Detail *gdp, bool bary, int *count = nullptr,
                                          bool triangulate = false)
    {
        SIM_Geometry *geo = attachGeometry(newObject(), gdp);
        RBD_SphereEdgeTree *tree = edgeTree();
        tree->getOptions().setOptionB("addbarycenter", bary);
        tree->getOptions().setOptionB("triangulate", triangulate);
        tree->buildSphereEdgeTree(geo);
        std::set<std::pair<int, int>> edges;
        int n = 0;
        collectEdges(tree->getRoot(), edges, n);
        EXPECT_EQ(size_t(n), edges.size()); // no duplicates
        if (count)
            *count = n;
        return edges;
    }
    static GU_Detail *mesh(int rows, int cols, int wrapu, int wrapv)
    {
        GU_Detail *gdp = new GU_Detail();
        GU_PrimMesh *m = GU_PrimMesh::build(gdp, rows, cols, GEO_PATCH_QUADS, wrapu, wrapv, 1);
        EXPECT_TRUE(m != nullptr || rows * cols == 0);
        for (int i = 0; i < gdp->points().entries(); ++i)
            gdp->points()(i)->setPos(UT_Vector3(fpreal32(i % 7), fpreal32(i / 7), 0));
        return gdp;
    }
};

TEST_F(RBD_SphereTreeTest, SplitsAndLeaves)
{
    // 5 points: one leaf
    UT_Vector3Array five;
    for (int i = 0; i < 5; ++i)
        five.append(UT_Vector3(fpreal32(i), 0, 0));
    RBD_SpherePointTreeNode leaf(five);
    EXPECT_TRUE(leaf.isLeaf());
    EXPECT_EQ(leaf.getPoints().entries(), 5u);

    // 10 identical points: one leaf of all 10
    UT_Vector3Array same;
    for (int i = 0; i < 10; ++i)
        same.append(UT_Vector3(1, 2, 3));
    RBD_SpherePointTreeNode heap(same);
    EXPECT_TRUE(heap.isLeaf());
    EXPECT_EQ(heap.getPoints().entries(), 10u);

    struct Case
    {
        const char *what;
        std::vector<UT_Vector3> pts;
        int axis;
        fpreal32 mid;
    };
    const Case cases[] = {
        {"spread along x", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, 0,
         2.5f},
        {"equal extents go to z",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}}, 2, 0.5f},
        {"x and y equal beyond z go to x",
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 1}, {2, 2, 1}}, 0, 1.0f},
        {"y longest", {{0, 0, 0}, {0, 3, 0}, {1, 1, 0}, {0, 2, 1}, {1, 0, 1}, {0, 1, 0}}, 1, 1.5f},
        // a point exactly at the split value goes to the upper child
        {"at the split value", {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}, {2, 0, 0},
                                {1, 0, 0}}, 0, 1.0f},
    };
    for (const Case &c : cases)
    {
        UT_Vector3Array pts;
        for (const UT_Vector3 &p : c.pts)
            pts.append(p);
        RBD_SpherePointTreeNode root(pts);
        ASSERT_FALSE(root.isLeaf()) << c.what;
        EXPECT_EQ(root.getPoints().entries(), 0u) << c.what;
        std::vector<UT_Vector3> lower, upper;
        collectPoints(root.getChild1(), lower);
        collectPoints(root.getChild2(), upper);
        EXPECT_EQ(lower.size() + upper.size(), c.pts.size()) << c.what;
        for (const UT_Vector3 &p : lower)
            EXPECT_LT(p[c.axis], c.mid) << c.what;
        for (const UT_Vector3 &p : upper)
            EXPECT_GE(p[c.axis], c.mid) << c.what;
        // the halves keep the input order
        size_t li = 0, ui = 0;
        for (const UT_Vector3 &p : c.pts)
        {
            if (p[c.axis] < c.mid)
                EXPECT_TRUE(li < lower.size() && lower[li++] == p) << c.what;
            else
                EXPECT_TRUE(ui < upper.size() && upper[ui++] == p) << c.what;
        }
    }
}

TEST_F(RBD_SphereTreeTest, StraddlingEdgeGoesToTheSmallerHalf)
{
    // an open polyline through x = 2, 3, 4, 5, 6, 0, 1 (mid 3): its first
    // edge 2-3 straddles while both halves are empty and goes up; 6-0
    // straddles when the upper half is the larger and goes down
    std::vector<UT_Vector3> pts;
    for (fpreal32 x : {2, 3, 4, 5, 6, 0, 1})
        pts.emplace_back(x, 0, 0);
    GU_Detail *gdp = makeDetail(pts, {{0, 1, 2, 3, 4, 5, 6}});
    static_cast<GEO_PrimPoly *>(gdp->primitives()(0))->open();
    SIM_Geometry *geo = attachGeometry(newObject(), gdp);
    RBD_SphereEdgeTree *tree = edgeTree();
    tree->getOptions().setOptionB("addbarycenter", false);
    tree->buildSphereEdgeTree(geo);
    const RBD_SphereTreeNode *root = tree->getRoot();
    ASSERT_TRUE(root && !root->isLeaf());
    std::set<std::pair<int, int>> lower, upper;
    int n = 0;
    collectEdges(root->getChild1(), lower, n);
    collectEdges(root->getChild2(), upper, n);
    EXPECT_EQ(lower, (std::set<std::pair<int, int>>{{4, 5}, {5, 6}}));
    EXPECT_EQ(upper, (std::set<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
}

TEST_F(RBD_SphereTreeTest, EdgeCounts)
{
    const std::vector<UT_Vector3> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    int n = 0;
    edgesOf(makeDetail(quad, {{0, 1, 2, 3}}), false, &n);
    EXPECT_EQ(n, 4); // closed quad
    GU_Detail *open = makeDetail(quad, {{0, 1, 2, 3}});
    static_cast<GEO_PrimPoly *>(open->primitives()(0))->open();
    edgesOf(open, false, &n);
    EXPECT_EQ(n, 3); // the same quad open
    edgesOf(makeDetail(quad, {{0, 1, 2}, {0, 2, 3}}), false, &n);
    EXPECT_EQ(n, 5); // two triangles sharing an edge

    edgesOf(mesh(3, 4, 0, 0), false, &n);
    EXPECT_EQ(n, 17); // 3 x 3 row edges and 2 x 4 column edges
    edgesOf(mesh(3, 4, 1, 1), false, &n);
    EXPECT_EQ(n, 24); // 3 x 4 + 3 x 4 with both wraps
    edgesOf(mesh(3, 4, 1, 0), false, &n);
    EXPECT_EQ(n, 3 * 4 + 2 * 4); // rows closed
    edgesOf(mesh(3, 4, 0, 1), false, &n);
    EXPECT_EQ(n, 3 * 3 + 3 * 4); // last row joins the first

    // spokes: a convex quad adds a hub point and 4 spokes
    std::set<std::pair<int, int>> spokes = edgesOf(makeDetail(quad, {{0, 1, 2, 3}}), true, &n);
    EXPECT_EQ(n, 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(spokes.count({i, 4}), 1u);
    // a non-convex polygon adds nothing
    const std::vector<UT_Vector3> dart = {{0, 0, 0}, {2, 0, 0}, {1, 0.2f, 0}, {1, 2, 0}};
    edgesOf(makeDetail(dart, {{0, 1, 2, 3}}), true, &n);
    EXPECT_EQ(n, 4);
}

TEST_F(RBD_SphereTreeTest, EmptyHullWithWrapsIsSkipped)
{
    // Deliberate: a hull without rows or columns has no edges; wrap flags
    // must not make it reach row or column -1.
    for (int wrap = 0; wrap < 4; ++wrap)
    {
        GU_Detail *gdp = mesh(3, 4, wrap & 1, (wrap >> 1) & 1);
        GEO_Hull *hull = static_cast<GEO_Hull *>(gdp->primitives()(0));
        ASSERT_TRUE(hull->setSize(0, 4) || hull->getNumRows() == 0);
        int n = -1;
        edgesOf(gdp, false, &n);
        EXPECT_EQ(n, 0) << wrap;
        GU_Detail *cols = mesh(3, 4, wrap & 1, (wrap >> 1) & 1);
        static_cast<GEO_Hull *>(cols->primitives()(0))->setSize(3, 0);
        edgesOf(cols, false, &n);
        EXPECT_EQ(n, 0) << wrap;
    }
}

TEST_F(RBD_SphereTreeTest, DisabledPoints)
{
    const std::vector<UT_Vector3> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case
    {
        GB_AttribType type;
        fpreal32 value;
        bool sampled;
    };
    const Case cases[] = {{GB_ATTRIB_INT, 1, false},
                          {GB_ATTRIB_INT, 0, true},
                          {GB_ATTRIB_FLOAT, 0.5f, false},
                          {GB_ATTRIB_FLOAT, 0.49f, true}};
    int k = 0;
    for (const Case &c : cases)
    {
        // point 0 carries the value; no polygon, so no barycentre
        GU_Detail *gdp = makeDetail(pts, {});
        const int off = gdp->pointAttribs().append("nopointvolume", 4, c.type, nullptr);
        if (c.type == GB_ATTRIB_INT)
            *gdp->points()(0)->castAttribData<int32>(off) = int32(c.value);
        else
            *gdp->points()(0)->castAttribData<fpreal32>(off) = c.value;
        std::vector<UT_Vector3> got;
        collectPoints(pointTreeOf(gdp, std::to_string(k++).c_str()), got);
        EXPECT_EQ(got.size(), c.sampled ? 4u : 3u) << c.value;
    }

    // a square whose corners are all disabled gets no barycentre; one
    // enabled corner is enough
    for (int enabled = 0; enabled < 2; ++enabled)
    {
        GU_Detail *gdp = makeDetail(pts, {{0, 1, 2, 3}});
        const int off = gdp->pointAttribs().append("nopointvolume", 4, GB_ATTRIB_INT, nullptr);
        for (int i = enabled; i < 4; ++i)
            *gdp->points()(i)->castAttribData<int32>(off) = 1;
        std::vector<UT_Vector3> got;
        collectPoints(pointTreeOf(gdp, enabled ? "one" : "none"), got);
        ASSERT_EQ(got.size(), enabled ? 2u : 0u);
        if (enabled)
            expectNear(got[1], UT_Vector3(0.5f, 0.5f, 0));
    }

    // edges: a disabled point takes its edges and spokes out
    GU_Detail *gdp = makeDetail(pts, {{0, 1, 2, 3}});
    const int off = gdp->pointAttribs().append("noedgevolume", 4, GB_ATTRIB_FLOAT, nullptr);
    *gdp->points()(2)->castAttribData<fpreal32>(off) = 1;
    int n = 0;
    const std::set<std::pair<int, int>> edges = edgesOf(gdp, true, &n);
    EXPECT_EQ(edges, (std::set<std::pair<int, int>>{{0, 1}, {0, 3}, {0, 4}, {1, 4}, {3, 4}}));
}

TEST_F(RBD_SphereTreeTest, ConversionOnlyWhenNeeded)
{
    const std::vector<UT_Vector3> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // only polygons: no conversion, so triangulate has no effect
    const std::set<std::pair<int, int>> plain =
        edgesOf(makeDetail(quad, {{0, 1, 2, 3}}), false, nullptr, true);
    EXPECT_EQ(plain.size(), 4u);

    // one circle among them: the whole detail is converted and triangulated
    for (int tri = 0; tri < 2; ++tri)
    {
        GU_Detail *gdp = makeDetail(quad, {{0, 1, 2, 3}});
        GU_PrimCircleParms parms;
        parms.gdp = gdp;
        parms.xform = UT_Matrix4(1.0f);
        parms.xform.translate(5, 0, 0);
        ASSERT_NE(GU_PrimCircle::build(parms), nullptr);
        const std::set<std::pair<int, int>> edges = edgesOf(gdp, false, nullptr, tri == 1);
        const bool diagonal = edges.count({0, 2}) || edges.count({1, 3});
        EXPECT_EQ(diagonal, tri == 1);
        EXPECT_GT(edges.size(), 4u); // the circle became a polygon with edges
    }
}

TEST_F(RBD_SphereTreeTest, EveryItemInsideItsNodes)
{
    // property: random clouds with clusters and duplicates
    std::mt19937 rng(102);
    for (int trial = 0; trial < 10; ++trial)
    {
        std::uniform_real_distribution<fpreal32> u(-5, 5);
        UT_Vector3Array pts;
        const int n = 1 + trial * 37;
        for (int i = 0; i < n; ++i)
        {
            UT_Vector3 p(u(rng), u(rng) * (trial % 3 == 0 ? 0.0f : 1.0f), u(rng));
            if (i % 5 == 4)
                p = pts(unsigned(i - 1)); // duplicates
            pts.append(p);
        }
        RBD_SpherePointTreeNode root(pts);
        checkContained(&root, {}, leafPoints);
        std::vector<UT_Vector3> all;
        collectPoints(&root, all);
        EXPECT_EQ(all.size(), size_t(n));
    }

    // a point tree from geometry: every point and the convex polygon's
    // barycentre (not the dart's), placed by the geometry transform
    GU_Detail *polys = makeDetail({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {5, 0, 0},
                                   {4, 0.2f, 0}, {4, 2, 0}},
                                  {{0, 1, 2, 3}, {4, 5, 6, 7}});
    SIM_Geometry *pgeo = attachGeometry(newObject("polys"), polys);
    UT_DMatrix4 *shift = new UT_DMatrix4(1.0);
    shift->translate(0, 0, 7);
    pgeo->setOwnTransform(shift);
    const RBD_SphereTree *ptree = static_cast<const RBD_SphereTree *>(SIM_Data::castConstPointerToType(
        pgeo->getOrCreateAlternateRepresentation("SphereTree", "RBD_SpherePointTree"),
        "RBD_SphereTree"));
    ASSERT_NE(ptree, nullptr);
    std::vector<UT_Vector3> samples;
    collectPoints(ptree->getRoot(), samples);
    ASSERT_EQ(samples.size(), 9u);
    checkContained(ptree->getRoot(), {}, leafPoints);
    size_t bary = 0;
    for (const UT_Vector3 &p : samples)
    {
        EXPECT_FLOAT_EQ(p.z(), 7.0f);
        bary += (p - UT_Vector3(0.5f, 0.5f, 7)).length() < 1e-5f;
    }
    EXPECT_EQ(bary, 1u);

    // edges of a mesh: both end points inside every node above them
    GU_Detail *gdp = mesh(9, 7, 1, 0);
    SIM_Geometry *geo = attachGeometry(newObject(), gdp);
    UT_DMatrix4 *xform = new UT_DMatrix4(1.0);
    xform->scale(2, 1, 0.5);
    xform->translate(1, 2, 3);
    geo->setOwnTransform(xform);
    RBD_SphereEdgeTree *tree = edgeTree();
    tree->buildSphereEdgeTree(geo);
    auto ends = [&](const RBD_SphereTreeNode *node) {
        std::vector<UT_Vector3> v;
        const UT_RefArray<rbd_sphereedge> &list =
            static_cast<const RBD_SphereEdgeTreeNode *>(node)->getEdges();
        for (unsigned i = 0; i < list.entries(); ++i)
        {
            const rbd_sphereedge &e = list(i);
            v.push_back(tree->getPoints()(unsigned(e.p0)));
            v.push_back(tree->getPoints()(unsigned(e.p1)));
        }
        return v;
    };
    ASSERT_NE(tree->getRoot(), nullptr);
    checkContained(tree->getRoot(), {}, ends);
    // points are in the geometry's frame
    expectNear(tree->getPoint(8), UT_Vector3(1 * 2 + 1, 1 + 2, 3));
}

TEST_F(RBD_SphereTreeTest, RebuiltFromItsGeometryAndNotSaved)
{
    // no geometry: a point tree stays empty, an edge tree gets a zero root
    RBD_SpherePointTree *pt = pointTree();
    EXPECT_EQ(pt->getRoot(), nullptr);
    RBD_SphereEdgeTree *et = edgeTree();
    et->buildSphereEdgeTree(nullptr);
    ASSERT_NE(et->getRoot(), nullptr);
    EXPECT_EQ(et->getRoot()->getRadius(), 0.0f);
    EXPECT_TRUE(et->getRoot()->isLeaf());

    // parameters and description
    EXPECT_TRUE(pt->getOptions().getOptionB("polyconvert"));
    EXPECT_FALSE(pt->getOptions().getOptionB("triangulate"));
    EXPECT_TRUE(pt->getOptions().getOptionB("addbarycenter"));
    EXPECT_FLOAT_EQ(pt->getOptions().getOptionV2("polylod").x(), 1.0f);
    EXPECT_FLOAT_EQ(pt->getOptions().getOptionV2("polylod").y(), 1.0f);
    EXPECT_NE(pt->getPointerToType("RBD_SphereTree"), nullptr);

    // a geometry with no points gives a zero root without points
    const RBD_SphereTreeNode *empty = pointTreeOf(new GU_Detail(), "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isLeaf());
    EXPECT_EQ(static_cast<const RBD_SpherePointTreeNode *>(empty)->getPoints().entries(), 0u);

    // the memory of a root with children is the base size + 1
    RBD_SpherePointTree *built = pointTree();
    const int64 base = built->getMemorySize();
    UT_Vector3Array six;
    for (int i = 0; i < 6; ++i)
        six.append(UT_Vector3(fpreal32(i), 0, 0));
    built->buildSpherePointTree(six);
    ASSERT_FALSE(built->getRoot()->isLeaf());
    EXPECT_EQ(built->getMemorySize(), base + 1);
}

// The box around a tree's items: the points of a point tree, the edge
// ends of an edge tree in the geometry's frame; a rebuilt tree gives its
// new box; no items, no box.
TEST_F(RBD_SphereTreeTest, ItemBoundsHoldEveryItemAndFollowARebuild)
{
    UT_Vector3 lo, hi;
    RBD_SpherePointTree *pt = pointTree();
    EXPECT_FALSE(pt->getItemBounds(lo, hi));
    UT_Vector3Array six;
    for (int i = 0; i < 6; ++i)
        six.append(UT_Vector3(fpreal32(i), fpreal32(-i % 3), 0.5f * fpreal32(i % 2)));
    pt->buildSpherePointTree(six);
    ASSERT_TRUE(pt->getItemBounds(lo, hi));
    expectNear(lo, UT_Vector3(0, -2, 0));
    expectNear(hi, UT_Vector3(5, 0, 0.5f));
    UT_Vector3Array two;
    two.append(UT_Vector3(-1, 4, 2));
    two.append(UT_Vector3(3, 7, -2));
    pt->buildSpherePointTree(two);
    ASSERT_TRUE(pt->getItemBounds(lo, hi));
    expectNear(lo, UT_Vector3(-1, 4, -2));
    expectNear(hi, UT_Vector3(3, 7, 2));

    // a 9 x 7 mesh of points (i % 7, i / 7, 0), scaled (2, 1, 0.5) and moved (1, 2, 3)
    SIM_Geometry *geo = attachGeometry(newObject(), mesh(9, 7, 1, 0));
    UT_DMatrix4 *xform = new UT_DMatrix4(1.0);
    xform->scale(2, 1, 0.5);
    xform->translate(1, 2, 3);
    geo->setOwnTransform(xform);
    RBD_SphereEdgeTree *et = edgeTree();
    et->buildSphereEdgeTree(nullptr);
    EXPECT_FALSE(et->getItemBounds(lo, hi));
    et->buildSphereEdgeTree(geo);
    ASSERT_TRUE(et->getItemBounds(lo, hi));
    expectNear(lo, UT_Vector3(1, 2, 3));
    expectNear(hi, UT_Vector3(13, 10, 3));
}

// A saved tree keeps its kind and parameters but not the tree: loaded, it
// is built anew from its geometry on first use.
TEST_F(RBD_SphereTreeTest, SavedAsKindAndParametersOnly)
{
    for (const char *type : {"RBD_SpherePointTree", "RBD_SphereEdgeTree"})
    {
        SCOPED_TRACE(type);
        SIM_Data *saved = make(type);
        ASSERT_NE(saved, nullptr);
        EXPECT_TRUE(saved->getCanBeSavedToDisk());
        SIM_OptionsUser *user = dynamic_cast<SIM_OptionsUser *>(saved);
        ASSERT_NE(user, nullptr);
        user->getOptions().setOptionB("addbarycenter", false);
        std::ostringstream os;
        saved->save(os);
        const std::string bytes = os.str();

        SIM_Data *loaded = make(type);
        ASSERT_NE(loaded, nullptr);
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        UT_TaintCPIO cpio;
        UT_String name;
        ASSERT_EQ(cpio.open(is, name), 0);
        EXPECT_EQ(name, type);
        ASSERT_TRUE(loaded->load(is));
        cpio.close(is);
        EXPECT_FALSE(loaded->getOptionsPointer()->getOptionB("addbarycenter"));
        EXPECT_TRUE(loaded->getNeedsInitialization());
    }
}

TEST(GB_EdgeHashTest, OrderedPairKey)
{
    const GB_EdgeHash a(7, 3), b(3, 7), c(3, 8);
    EXPECT_EQ(a.getFirst(), 3);
    EXPECT_EQ(a.getSecond(), 7);
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_NE(a.compare(c), 0);
    EXPECT_EQ(a.hash(), 47u * 3 + 53u * 7);
    EXPECT_EQ(GB_EdgeHash(-1, 0x7fffffff).hash(), 47u * 0xffffffffu + 53u * 0x7fffffffu);
    UT_HashTable table;
    UT_RefArray<rbd_sphereedge> edges;
    EXPECT_TRUE(RBD_SphereEdgeTree::addEdge(edges, table, 5, 2));
    EXPECT_FALSE(RBD_SphereEdgeTree::addEdge(edges, table, 2, 5));
    EXPECT_TRUE(RBD_SphereEdgeTree::addEdge(edges, table, 2, 6));
    ASSERT_EQ(edges.entries(), 2u);
    EXPECT_EQ(edges(0).p0, 2);
    EXPECT_EQ(edges(0).p1, 5);
}
