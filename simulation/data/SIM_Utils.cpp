/*
 * Holds free helpers that work on objects and details passed in and keep no state between calls.
 * The transform helpers build on each other, and the anchor guide uses them to place its sphere
 * and line in the space of the object's position. The property lookup goes through the object's
 * solver or, without one, through the solver class's static answers. The edge table is made in two
 * passes: triangles are first gathered per edge under one of its end points, then each gathered
 * edge is written out as pairs.
 */
#include "SIM_Utils.h"

#include "GEO_PrimPoly.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimSphere.h"
#include "GU_PrimSphereParms.h"
#include "PRM_Shared.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_Position.h"
#include "SIM_Relationship.h"
#include "SIM_Solver.h"
#include "UT_BoundingBox.h"

#include <vector>

void
SIMgetPositionTransform(UT_DMatrix4 &xform, const SIM_Object &object)
{
    if (const SIM_Position *pos = object.getPosition())
        pos->getTransform(xform);
    else
        xform.identity();
}

void
SIMgetGeometryTransform(UT_DMatrix4 &xform, const SIM_Object &object)
{
    SIMgetPositionTransform(xform, object);
    if (const SIM_Geometry *geo = object.getGeometry())
    {
        UT_DMatrix4 g;
        geo->getTransform(g);
        // Points are row vectors multiplied from the left, so the left factor acts first: the
        // geometry's own transform, then the position's. Swapping them would, for example, rotate
        // the geometry's offset wrongly.
        xform = g * xform;
    }
}

bool
SIMisTri(const GEO_Primitive &prim)
{
    // The order matters: the cast to GEO_PrimPoly is reached only once the primitive id has shown
    // that it is one.
    return prim.getPrimitiveId() == GEOPRIMPOLY && prim.getVertexCount() == 3 &&
           static_cast<const GEO_PrimPoly &>(prim).isClosed();
}

namespace
{
// A point number of 0 or more takes precedence and pos is then ignored; a negative one selects the
// lookup by position.
fpreal32
objectProperty(const SIM_Object &object, const UT_Vector3 &pos, int ptnum, SIM_Property p)
{
    const SIM_Solver *solver = object.getSolver();
    if (ptnum >= 0)
        return (fpreal32)(solver ? solver->getPropertyAtPoint(object, ptnum, p)
                                 : SIM_Solver::getPropertyAtPointStatic(object, ptnum, p));
    return (fpreal32)(solver ? solver->getPropertyAtPosition(object, pos, p)
                             : SIM_Solver::getPropertyAtPositionStatic(object, pos, p));
}

// An edge as seen from its first end.
struct sim_EdgeInfo
{
    int myOther;
    // The first triangle that brought in the edge, and its point off the edge; the second pair
    // below stays -1 until another triangle shares it.
    int myOpp0, myPrim0;
    int myOpp1, myPrim1;
    // Third and later triangles on the same edge, kept as parallel arrays.
    std::vector<int> myExtraOpp, myExtraPrim;
};

// The result points into the list, so it is valid only until the list grows.
sim_EdgeInfo *
findEdge(std::vector<sim_EdgeInfo> &list, int other)
{
    for (sim_EdgeInfo &e : list)
        if (e.myOther == other)
            return &e;
    return nullptr;
}

void
appendEntry(UT_RefArray<sim_EdgeDataEntry> &edges, int p0, int p1, int prim0, int prim1,
            int opp0, int opp1)
{
    sim_EdgeDataEntry e;
    e.myPoint0 = p0;
    e.myPoint1 = p1;
    e.myPrim0 = prim0;
    e.myPrim1 = prim1;
    e.myOpposite0 = opp0;
    e.myOpposite1 = opp1;
    edges.append(e);
}
} // namespace

void
SIMgetObjectProperties(const SIM_Object &object, const UT_Vector3 &pos, int ptnum,
                       fpreal32 &friction, fpreal32 &bounce, fpreal32 &dynamicfriction)
{
    friction = objectProperty(object, pos, ptnum, SIM_PROPERTY_FRICTION);
    bounce = objectProperty(object, pos, ptnum, SIM_PROPERTY_BOUNCE);
    dynamicfriction = objectProperty(object, pos, ptnum, SIM_PROPERTY_DYNAMICFRICTION);
}

void
SIMcalcEdgeData(UT_RefArray<sim_EdgeDataEntry> &edges, const GU_Detail &gdp)
{
    const int npts = gdp.points().entries();
    // One list per point; an edge is stored once, in the list of the end from which it was first
    // walked.
    std::vector<std::vector<sim_EdgeInfo>> lists((size_t)npts);
    const GEO_PrimList &prims = gdp.primitives();
    for (int i = 0; i < prims.entries(); ++i)
    {
        const GEO_Primitive *prim = prims(i);
        if (!prim || !SIMisTri(*prim))
            continue;
        int pt[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k)
        {
            const GEO_Point *p = prim->getVertex(k).getPt();
            pt[k] = p ? p->getNum() : -1;
            inside = inside && pt[k] >= 0 && pt[k] < npts;
        }
        // Point numbers index the per-point lists: never past the detail.
        if (!inside)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            const int a = pt[k], b = pt[(k + 1) % 3], c = pt[(k + 2) % 3];
            // A neighbour wound the same way walks the shared edge backwards, so the reverse
            // direction is tried first, then the same direction for neighbours wound the other
            // way. With triangles (0, 1, 2) and (2, 1, 3), the first stores 1-2 under point 1; the
            // second walks 2-1, finds it there and becomes its second triangle with opposite point
            // 3.
            sim_EdgeInfo *e = findEdge(lists[(size_t)b], a);
            if (!e)
                e = findEdge(lists[(size_t)a], b);
            if (!e)
                lists[(size_t)a].push_back(sim_EdgeInfo{b, c, i, -1, -1, {}, {}});
            else if (e->myPrim1 == -1)
            {
                e->myPrim1 = i;
                e->myOpp1 = c;
            }
            else
            {
                e->myExtraOpp.push_back(c);
                e->myExtraPrim.push_back(i);
            }
        }
    }

    edges.entries(0);
    for (int p = 0; p < npts; ++p)
        for (const sim_EdgeInfo &e : lists[(size_t)p])
        {
            appendEntry(edges, p, e.myOther, e.myPrim0, e.myPrim1, e.myOpp0, e.myOpp1);
            // Extra triangles are paired with both main ones and with each earlier extra, so every
            // pair appears once: three triangles on an edge give 3 entries, four give 6.
            for (size_t j = 0; j < e.myExtraPrim.size(); ++j)
            {
                appendEntry(edges, p, e.myOther, e.myPrim0, e.myExtraPrim[j], e.myOpp0,
                            e.myExtraOpp[j]);
                appendEntry(edges, p, e.myOther, e.myPrim1, e.myExtraPrim[j], e.myOpp1,
                            e.myExtraOpp[j]);
                for (size_t m = 0; m < j; ++m)
                    appendEntry(edges, p, e.myOther, e.myExtraPrim[j], e.myExtraPrim[m],
                                e.myExtraOpp[j], e.myExtraOpp[m]);
            }
        }
}

void
SIMbuildAnchorGuideObjectLink(GU_Detail *gdp, GEO_Point *anchorpt, const SIM_Object &object,
                              const SIM_Options &options, const SIM_Relationship &rel)
{
    if (!gdp || !anchorpt)
        return;
    // The link is hidden only by an option that is present and off; a missing option leaves it
    // shown.
    if (options.hasOption("showobjectlink") && !options.getOptionB("showobjectlink"))
        return;
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return;
    const char *radiusname = PRMradiusName.getToken();
    const fpreal32 radius =
        options.hasOption(radiusname) ? (fpreal32)options.getOptionF(radiusname) : 0.1f;
    const UT_Vector3 color =
        options.hasOption("color") ? options.getOptionV3("color") : UT_Vector3(1, 1, 1);

    UT_DMatrix4 xform;
    SIMgetGeometryTransform(xform, object);
    UT_BoundingBox box;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *src = gdh.readLock();
    // The box is copied out under the read lock, so the lock can go before the guide is written.
    // Without a box the geometry's local origin serves as the centre.
    bool hasbox = src && src->getBBox(&box);
    gdh.unlock(src);
    const UT_Vector3 mid = hasbox ? box.center() : UT_Vector3(0, 0, 0);

    GEO_Point *centre = gdp->insertPoint();
    // The w of 1 lets the transform's translation act on the point.
    UT_Vector4 c(mid.x(), mid.y(), mid.z(), 1.0f);
    centre->setPos(rowVecMult(c, xform));

    GU_PrimSphereParms parms(gdp, centre);
    UT_Matrix4 sx(xform);
    // Only the first three rows are scaled, leaving the translation row alone. The default radius
    // 0.1 gives a factor of 0.01, on top of any scale in the object's transform.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 4; ++col)
            sx(r, col) *= 0.1f * radius;
    parms.xform = sx;
    GEO_Primitive *sphere = GU_PrimSphere::build(parms);

    const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    auto setColour = [cd](GEO_Primitive *prim, const UT_Vector3 &clr) {
        if (prim && cd >= 0)
        {
            fpreal32 *v = prim->castAttribData<fpreal32>(cd);
            v[0] = clr.x();
            v[1] = clr.y();
            v[2] = clr.z();
        }
    };
    setColour(sphere, color);

    GEO_PrimPoly *line = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
    if (!line)
        return;
    line->open();
    // The line shares the anchor's and the sphere's points rather than copying them, so it stays
    // joined to both.
    line->appendVertex(anchorpt);
    line->appendVertex(centre);
    // The line turns red when the relationship's affector group does not hold the object; the
    // sphere keeps the chosen colour.
    setColour(line, rel.getAffGroupHasObject(&object) ? color : UT_Vector3(1, 0, 0));
}
