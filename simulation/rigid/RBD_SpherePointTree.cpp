/*
 * Builds a sphere tree over sample points that initAlternateRepresentationSubclass takes from the
 * parent geometry: its enabled points and, with "addbarycenter" on, the barycentres of its convex
 * polygons. The samples go through buildSpherePointTree, which swaps the owned root in myRoot and
 * drops the item bounds cached by the base class. Readers must enter through getRoot, since that
 * call brings the tree up to date; node pointers kept from an earlier call dangle once the tree is
 * replaced.
 */
#include "RBD_SpherePointTree.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "RBD_SphereTreeGeometry.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"

#include <algorithm>

RBD_SpherePointTree::RBD_SpherePointTree(const SIM_DataFactory *factory)
    : RBD_SphereTree(factory), SIM_OptionsUser(this), myRoot(nullptr)
{
}

RBD_SpherePointTree::~RBD_SpherePointTree() { delete myRoot; }

const RBD_SphereTreeNode *
RBD_SpherePointTree::getRoot() const
{
    initAlternateRepresentation();
    return myRoot;
}

void
RBD_SpherePointTree::buildSpherePointTree(const UT_Vector3Array &points)
{
    delete myRoot;
    myRoot = new RBD_SpherePointTreeNode(points);
    // The cached bounds describe the old nodes, so getItemBounds has to walk the new tree. An
    // empty list still gives a root, a leaf of radius 0 without points.
    forgetItemBounds();
    setNeedsToRecalculateMemorySize();
}

void
RBD_SpherePointTree::initializeSubclass()
{
    RBD_SphereTree::initializeSubclass();
    delete myRoot;
    myRoot = nullptr;
    forgetItemBounds();
}

void
RBD_SpherePointTree::addNodeItems(const RBD_SphereTreeNode &node, UT_Vector3 &lo,
                                  UT_Vector3 &hi, bool &any) const
{
    // The cast holds because buildSpherePointTree makes the root and its descendants as
    // RBD_SpherePointTreeNode.
    const UT_Vector3Array &points = static_cast<const RBD_SpherePointTreeNode &>(node).getPoints();
    for (unsigned i = 0; i < points.entries(); ++i)
    {
        const UT_Vector3 &p = points(i);
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = any ? std::min(lo[a], p[a]) : p[a];
            hi[a] = any ? std::max(hi[a], p[a]) : p[a];
        }
        // Set after the three axes, so that the first point seen sets both bounds on x, y and z
        // instead of being compared with unset values.
        any = true;
    }
}

int64
RBD_SpherePointTree::getMemorySizeSubclass() const
{
    return RBD_SphereTree::getMemorySizeSubclass() + (myRoot ? myRoot->getMemoryUsage() : 0);
}

void
RBD_SpherePointTree::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    const SIM_Geometry *geo =
        static_cast<const SIM_Geometry *>(SIM_Data::castConstPointerToType(&parent, "SIM_Geometry"));
    if (!geo)
        return;
    const RBD_SphereTreeGeometry source(geo, getOptions(), "nopointvolume");
    const GU_Detail *gdp = source.getDetail();
    if (!gdp)
        return;
    // Samples are moved by this transform before the tree is built, so node centres and radii are
    // in the transformed space.
    const UT_DMatrix4 &xform = source.getTransform();
    UT_Vector3Array samples;
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        const GEO_Point *pt = gdp->points()(i);
        if (!source.isDisabled(*pt))
            samples.append(rowVecMult(UT_Vector3(pt->getPos()), xform));
    }
    if (getOptions().getOptionB("addbarycenter"))
        for (int i = 0; i < gdp->primitives().entries(); ++i)
        {
            const GEO_Primitive *prim = gdp->primitives()(i);
            if (!(prim->getPrimitiveId() & GEOPRIMPOLY) ||
                !static_cast<const GEO_PrimPoly *>(prim)->isConvex(0.0001f))
                continue;
            // One enabled point is enough for a polygon to give its barycentre; a polygon whose
            // points are disabled throughout gives none.
            bool enabled = false;
            for (int v = 0; v < prim->getVertexCount() && !enabled; ++v)
            {
                const GEO_Point *pt = prim->getVertex(v).getPt();
                enabled = pt && !source.isDisabled(*pt);
            }
            if (enabled)
                samples.append(rowVecMult(prim->getBaryCenter(), xform));
        }
    buildSpherePointTree(samples);
}

const SIM_DopDescription *
RBD_SpherePointTree::getSpherePointTreeDopDescription()
{
    static const SIM_DopDescription theDescription(true, "spherepointtree", "Sphere Point Tree",
                                                   "SphereTree", "RBD_SpherePointTree",
                                                   getSphereTreeTemplates());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(RBD_SpherePointTree, RBD_SphereTree, "Sphere Point Tree",
                       getSpherePointTreeDopDescription())
