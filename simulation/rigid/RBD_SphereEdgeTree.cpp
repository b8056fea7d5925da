/*
 * Turns the edges of a geometry into a tree of bounding spheres and keeps it together with the
 * points it refers to. A build copies the transformed points into myPoints, walks each face and
 * hull to gather index pairs without repeats, and hands the list to the root node, which splits it
 * further. Edges are indices into myPoints, so the points must be in place before the nodes are
 * made and keep their order while the tree stands. Readers of the root or of a point trigger the
 * update themselves.
 */
#include "RBD_SphereEdgeTree.h"

#include "GB_EdgeHash.h"
#include "GEO_Face.h"
#include "GEO_Hull.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "RBD_SphereTreeGeometry.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "UT_HashTable.h"

#include <algorithm>

namespace
{
// Collects the edges of one detail, skipping disabled end points.
class rbd_EdgeCollector
{
public:
    rbd_EdgeCollector(const RBD_SphereTreeGeometry &source, UT_RefArray<rbd_sphereedge> &edges)
        : mySource(source), myEdges(edges)
    {
    }

    void add(const GEO_Point *a, const GEO_Point *b)
    {
        if (!a || !b || mySource.isDisabled(*a) || mySource.isDisabled(*b))
            return;
        RBD_SphereEdgeTree::addEdge(myEdges, mySeen, a->getNum(), b->getNum());
    }
    // The first end is a hub made by the builder, not a point of the geometry, so only b can be
    // disabled.
    void addIndex(int a, const GEO_Point *b)
    {
        if (b && !mySource.isDisabled(*b))
            RBD_SphereEdgeTree::addEdge(myEdges, mySeen, a, b->getNum());
    }

    void face(const GEO_Face &f)
    {
        const int n = f.getVertexCount();
        if (n == 0)
            return;
        // A closed triangle over points 0, 1, 2 adds {2, 0}, {0, 1} and {1, 2}; an open one lacks
        // the first.
        if (f.isClosed())
            add(f.getVertex(n - 1).getPt(), f.getVertex(0).getPt());
        for (int i = 0; i + 1 < n; ++i)
            add(f.getVertex(i).getPt(), f.getVertex(i + 1).getPt());
    }

    void hull(const GEO_Hull &h)
    {
        const int rows = h.getNumRows(), cols = h.getNumCols();
        // an empty grid has no edges, whatever its wrap flags say
        if (rows <= 0 || cols <= 0)
            return;
        const bool wrapCols = h.isWrappedU(), wrapRows = h.isWrappedV();
        auto pt = [&](int r, int c) { return h.getVertex(r, c).getPt(); };
        // A wrapped direction starts at 0 with the last row or column as its predecessor; an
        // unwrapped one starts at 1, and the edges down column 0 or along row 0 are added
        // separately. An unwrapped grid of 2 rows by 3 columns gets 4 edges in the double loop, 1
        // for column 0 and 2 for row 0, 7 in all.
        int prevRow = wrapRows ? rows - 1 : 0;
        for (int r = wrapRows ? 0 : 1; r < rows; ++r)
        {
            int prevCol = wrapCols ? cols - 1 : 0;
            for (int c = wrapCols ? 0 : 1; c < cols; ++c)
            {
                add(pt(r, prevCol), pt(r, c));
                add(pt(prevRow, c), pt(r, c));
                prevCol = c;
            }
            if (!wrapCols)
                add(pt(prevRow, 0), pt(r, 0));
            prevRow = r;
        }
        if (!wrapRows)
        {
            int prevCol = wrapCols ? cols - 1 : 0;
            for (int c = wrapCols ? 0 : 1; c < cols; ++c)
            {
                add(pt(0, prevCol), pt(0, c));
                prevCol = c;
            }
        }
    }

private:
    const RBD_SphereTreeGeometry &mySource;
    UT_RefArray<rbd_sphereedge> &myEdges;
    // One table serves the whole detail, so an edge shared by two primitives is listed once.
    UT_HashTable mySeen;
};
} // namespace

RBD_SphereEdgeTree::RBD_SphereEdgeTree(const SIM_DataFactory *factory)
    : RBD_SphereTree(factory), SIM_OptionsUser(this), myRoot(nullptr)
{
}

RBD_SphereEdgeTree::~RBD_SphereEdgeTree() { delete myRoot; }

const RBD_SphereTreeNode *
RBD_SphereEdgeTree::getRoot() const
{
    initAlternateRepresentation();
    return myRoot;
}

UT_Vector3
RBD_SphereEdgeTree::getPoint(int index) const
{
    // The update may refill myPoints, so the range check has to come after it.
    initAlternateRepresentation();
    if (index < 0 || unsigned(index) >= myPoints.entries())
        return UT_Vector3(0, 0, 0);
    return myPoints(unsigned(index));
}

bool
RBD_SphereEdgeTree::addEdge(UT_RefArray<rbd_sphereedge> &edges, UT_HashTable &seen, int a, int b)
{
    const GB_EdgeHash key(a, b);
    if (seen.findSymbol(key))
        return false;
    seen.addSymbol(key, UT_Thing(1));
    // Both ends are taken from the key, so the list holds them in the order the table knows.
    edges.append(rbd_sphereedge{key.getFirst(), key.getSecond()});
    return true;
}

bool
RBD_SphereEdgeTree::isDisabled(const GEO_Point &point, int intOffset, int floatOffset) const
{
    return RBD_SphereTreeGeometry::isDisabled(point, intOffset, floatOffset);
}

void
RBD_SphereEdgeTree::buildSphereEdgeTree(const SIM_Geometry *geometry)
{
    delete myRoot;
    myRoot = nullptr;
    UT_RefArray<rbd_sphereedge> edges;
    const RBD_SphereTreeGeometry source(geometry, getOptions(), "noedgevolume");
    const GU_Detail *gdp = source.getDetail();
    if (gdp)
    {
        const UT_DMatrix4 &xform = source.getTransform();
        myPoints.entries(0);
        // Points are appended in index order, since the collected edges store point numbers that
        // index this array directly.
        for (int i = 0; i < gdp->points().entries(); ++i)
            myPoints.append(rowVecMult(UT_Vector3(gdp->points()(i)->getPos()), xform));
        const bool spokes = getOptions().getOptionB("addbarycenter");
        rbd_EdgeCollector collect(source, edges);
        for (int i = 0; i < gdp->primitives().entries(); ++i)
        {
            const GEO_Primitive *prim = gdp->primitives()(i);
            const unsigned id = prim->getPrimitiveId();
            if (id & GEOPRIMFACE)
            {
                collect.face(*static_cast<const GEO_Face *>(prim));
                if (spokes && (id & GEOPRIMPOLY) &&
                    static_cast<const GEO_PrimPoly *>(prim)->isConvex(0.0001f))
                {
                    // Hubs go behind the geometry's points and leave their numbers intact: with 8
                    // points the first hub gets index 8, and a quad adds up to four spokes from
                    // it.
                    const int hub = int(myPoints.append(rowVecMult(prim->getBaryCenter(), xform)));
                    for (int v = 0; v < prim->getVertexCount(); ++v)
                        collect.addIndex(hub, prim->getVertex(v).getPt());
                }
            }
            else if (id & 0xF0)
                collect.hull(*static_cast<const GEO_Hull *>(prim));
        }
    }
    myRoot = new RBD_SphereEdgeTreeNode(*this, edges);
    forgetItemBounds();
    setNeedsToRecalculateMemorySize();
}

void
RBD_SphereEdgeTree::initializeSubclass()
{
    RBD_SphereTree::initializeSubclass();
    delete myRoot;
    myRoot = nullptr;
    forgetItemBounds();
}

void
RBD_SphereEdgeTree::addNodeItems(const RBD_SphereTreeNode &node, UT_Vector3 &lo,
                                 UT_Vector3 &hi, bool &any) const
{
    // An index out of range reads the origin, as the searches do.
    const UT_RefArray<rbd_sphereedge> &edges =
        static_cast<const RBD_SphereEdgeTreeNode &>(node).getEdges();
    for (unsigned i = 0; i < edges.entries(); ++i)
        for (const int k : {edges(i).p0, edges(i).p1})
        {
            const UT_Vector3 p =
                k >= 0 && unsigned(k) < myPoints.entries() ? myPoints(unsigned(k)) : UT_Vector3(0, 0, 0);
            for (int a = 0; a < 3; ++a)
            {
                // The first point sets both corners and later ones widen them, across calls too,
                // as any is passed back: (1, 5, 0) then (3, 2, 0) gives lo (1, 2, 0) and hi (3, 5,
                // 0).
                lo[a] = any ? std::min(lo[a], p[a]) : p[a];
                hi[a] = any ? std::max(hi[a], p[a]) : p[a];
            }
            any = true;
        }
}

int64
RBD_SphereEdgeTree::getMemorySizeSubclass() const
{
    // Each point counts as three 4-byte floats, by capacity and not by use, since the spare room
    // is allocated too.
    int64 size = RBD_SphereTree::getMemorySizeSubclass() + 12 * int64(myPoints.capacity());
    return myRoot ? size + myRoot->getMemoryUsage() : size;
}

void
RBD_SphereEdgeTree::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    const SIM_Geometry *geo =
        static_cast<const SIM_Geometry *>(SIM_Data::castConstPointerToType(&parent, "SIM_Geometry"));
    // A parent that is not a SIM_Geometry leaves the tree as it is.
    if (geo)
        buildSphereEdgeTree(geo);
}

const SIM_DopDescription *
RBD_SphereEdgeTree::getSphereEdgeTreeDopDescription()
{
    static const SIM_DopDescription theDescription(true, "sphereedgetree", "Sphere Edge Tree",
                                                   "SphereTree", "RBD_SphereEdgeTree",
                                                   getSphereTreeTemplates());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(RBD_SphereEdgeTree, RBD_SphereTree, "Sphere Edge Tree",
                       getSphereEdgeTreeDopDescription())
