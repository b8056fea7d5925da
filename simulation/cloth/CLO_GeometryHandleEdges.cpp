// The edge table of the merged geometry, the matrix pattern built from it
// and the rest bend angles.

#include "CLO_GeometryHandle.h"

#include "CLO_MatrixPattern.h"
#include "CLO_Utils.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_ConAnchorObjPointPos.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Object.h"

#include <cmath>

namespace
{
// Builds the edge table of the merged triangles and derives two things from it: the sparsity
// pattern of the solver matrix and the rest bend angle of each edge between two faces.
// initializeEdgeData has to run first, because the pattern, the rest angles and the edge queries
// read the table and the per-object lists it fills. The pattern also takes entries from spring
// constraints and is stored on the cloth objects, so that an equal one from earlier can be kept.
UT_Vector3
pos3(const GU_Detail &gdp, int pt)
{
    const UT_Vector4 &v = gdp.points()(pt)->getPos();
    return UT_Vector3(v.x(), v.y(), v.z());
}
} // namespace

// Gives each edge one owning object. Where its two faces belong to different objects the lower
// index wins: faces of objects 2 and 0 give owner 0. myEdgeIds gets an entry even when the owner
// is out of range, which keeps it parallel to the table.
void
CLO_GeometryHandle::initializeEdgeData()
{
    SIMcalcEdgeData(myEdgeTable, *myGdp);
    myEdgeIds.clear();
    myEdgeLists.assign(myObjects.entries(), UT_IntArray());
    for (int e = 0; e < (int)myEdgeTable.entries(); ++e)
    {
        const sim_EdgeDataEntry &d = myEdgeTable(e);
        int owner, prim;
        getPrimIds(d.myPrim0, owner, prim);
        if (d.myPrim1 >= 0)
        {
            int o1;
            getPrimIds(d.myPrim1, o1, prim);
            // The test for o1 >= 0 keeps a failed lookup (-1) from winning as the lowest index.
            if (o1 >= 0 && o1 < owner)
                owner = o1;
        }
        myEdgeIds.emplace_back(owner, e);
        if (owner >= 0 && owner < (int)myEdgeLists.size())
            myEdgeLists[(size_t)owner].append(e);
    }
}

int
CLO_GeometryHandle::getObjNumEdges(int obj) const
{
    return obj >= 0 && obj < (int)myEdgeLists.size() ? (int)myEdgeLists[(size_t)obj].entries()
                                                      : 0;
}

// An object out of range has 0 edges, so this one test on k rejects a bad obj too.
int
CLO_GeometryHandle::getSimEdgeId(int obj, int k) const
{
    if (k < 0 || k >= getObjNumEdges(obj))
        return -1;
    return myEdgeLists[(size_t)obj](k);
}

void
CLO_GeometryHandle::getEdgeIds(int edge, int &obj, int &id) const
{
    obj = id = -1;
    if (edge < 0 || edge >= (int)myEdgeIds.size())
        return;
    obj = myEdgeIds[(size_t)edge].myFirst;
    id = myEdgeIds[(size_t)edge].mySecond;
}

bool
CLO_GeometryHandle::isEdgeTouchingOneFace(int edge) const
{
    return myEdgeTable(edge).myPrim1 < 0;
}

bool
CLO_GeometryHandle::areEdgePointIdsSame(int e1, int e2) const
{
    const sim_EdgeDataEntry &a = myEdgeTable(e1);
    const sim_EdgeDataEntry &b = myEdgeTable(e2);
    return (a.myPoint0 == b.myPoint0 && a.myPoint1 == b.myPoint1) ||
           (a.myPoint0 == b.myPoint1 && a.myPoint1 == b.myPoint0);
}

// Compares only with the entries directly before and after, so it relies on the table holding
// edges with the same points in a row.
bool
CLO_GeometryHandle::isEdgeNonManifold(int edge) const
{
    if (edge > 0 && areEdgePointIdsSame(edge, edge - 1))
        return true;
    return edge < (int)myEdgeTable.entries() - 1 && areEdgePointIdsSame(edge, edge + 1);
}

// With entries 5, 6 and 7 on the same points this is true for 5 alone of the three. It is also
// true for an edge without duplicates, so combine it with isEdgeNonManifold to find runs.
bool
CLO_GeometryHandle::isEdgeFirstNonManifold(int edge) const
{
    return edge <= 0 || !areEdgePointIdsSame(edge, edge - 1);
}

void
CLO_GeometryHandle::initializeMatrixPattern(const SIM_Time &time)
{
    if (isNull())
        return;
    SIM_Object *first = myObjects(0);
    CLO_MatrixPattern *pattern = static_cast<CLO_MatrixPattern *>(SIM_Data::castPointerToType(
        first->createNamedSubData("State/MatrixPatternTemp", "CLO_MatrixPattern", 0),
        "CLO_MatrixPattern"));
    if (!pattern)
        return;
    const int n = myGdp->getNumPoints();
    pattern->initDiagonal(n, n);
    for (int e = 0; e < (int)myEdgeTable.entries(); ++e)
    {
        const sim_EdgeDataEntry &d = myEdgeTable(e);
        pattern->addEntry(d.myPoint0, d.myPoint1);
        pattern->addEntry(d.myPoint1, d.myPoint0);
        // Bending couples all four points of two adjacent faces. For faces (0,1,2) and (1,0,3) the
        // pairs 0-2, 1-2, 0-3 and 1-3 are edges themselves; only 2-3 needs adding here.
        if (d.myPrim1 >= 0)
        {
            pattern->addEntry(d.myOpposite0, d.myOpposite1);
            pattern->addEntry(d.myOpposite1, d.myOpposite0);
        }
    }
    const SIM_DataFilterByType spring("SIM_ConRelSpring");
    const SIM_DataFilterByType anchor("SIM_ConAnchorObjPointPos");
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        for (SIM_ConstraintIterator it(*myObjects(i), &spring, &anchor, &anchor, time);
             !it.atEnd(); it.advance())
        {
            const SIM_ConAnchorObjPointPos *cur = static_cast<const SIM_ConAnchorObjPointPos *>(
                SIM_Data::castConstPointerToType(it.getCurrentAnchor(),
                                                 "SIM_ConAnchorObjPointPos"));
            const SIM_ConAnchorObjPointPos *goal = static_cast<const SIM_ConAnchorObjPointPos *>(
                SIM_Data::castConstPointerToType(it.getGoalAnchor(), "SIM_ConAnchorObjPointPos"));
            if (!cur || !goal)
                continue;
            const int a = getSimPointId((int)i, cur->getPoint());
            // Stays -1 when the goal is no kept cloth object; there is then no second matrix row
            // to couple with.
            int b = -1;
            const SIM_Object *other = goal->getReferencedObject(time);
            const int j = other ? getObjId(*other) : -1;
            if (j >= 0)
                b = getSimPointId(j, goal->getPoint());
            if (a >= 0 && b >= 0)
            {
                pattern->addEntry(a, b);
                pattern->addEntry(b, a);
            }
        }
    }
    pattern->createPool();

    // An equal pattern already stored on some object is preferred over the new one, so an
    // unchanged topology keeps its existing pattern object.
    const CLO_MatrixPattern *chosen = pattern;
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        const CLO_MatrixPattern *old = static_cast<const CLO_MatrixPattern *>(
            SIM_Data::castConstPointerToType(
                myObjects(i)->getConstNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"));
        if (old && *old == *pattern)
        {
            chosen = old;
            break;
        }
    }
    // Compares pointers, not contents: an object holding an equal but separate pattern is switched
    // to the chosen one.
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        if (myObjects(i)->getConstNamedSubData("State/MatrixPattern") != chosen)
            myObjects(i)->setNamedSubData("State/MatrixPattern", chosen, 0);
    // Removed last, because chosen may be this temporary pattern itself.
    first->removeNamedSubData("State/MatrixPatternTemp");
}

void
CLO_GeometryHandle::initializeRestAngles(int obj) const
{
    const int restOff = myGdp->vertexAttribs().getOffset("restangle", 4, GB_ATTRIB_FLOAT);
    if (restOff < 0)
        return;
    for (int k = 0; k < getObjNumEdges(obj); ++k)
    {
        const int e = getSimEdgeId(obj, k);
        if (e < 0 || isEdgeTouchingOneFace(e))
            continue;
        const sim_EdgeDataEntry &d = myEdgeTable(e);
        GEO_Primitive *t0 = myGdp->primitives()(d.myPrim0);
        GEO_Primitive *t1 = myGdp->primitives()(d.myPrim1);
        const int v0 = CLO_Utils::getEdgeVertexId(*t0, d.myPoint0, d.myPoint1);
        const int v1 = CLO_Utils::getEdgeVertexId(*t1, d.myPoint0, d.myPoint1);
        const UT_Vector3 P0 = pos3(*myGdp, d.myPoint0), P1 = pos3(*myGdp, d.myPoint1);
        const UT_Vector3 O0 = pos3(*myGdp, d.myOpposite0), O1 = pos3(*myGdp, d.myOpposite1);
        // The operands are ordered so that both normals agree on a flat pair. With P0 (0,0,0), P1
        // (1,0,0), O0 (0,1,0) and O1 (0,-1,0) both are (0,0,-1) and the angle is 0; moving O1 to
        // (0,0,1) gives 90 degrees.
        UT_Vector3 nA = (P1 - O0).cross(P0 - O0);
        UT_Vector3 nB = (P0 - O1).cross(P1 - O1);
        UT_Vector3 dir = P0 - P1;
        nA.normalize();
        nB.normalize();
        dir.normalize();
        const float angle = std::atan2(nA.cross(nB).dot(dir), nA.dot(nB)) * 57.29578f;
        // Both faces store the same signed angle, in degrees, on their own vertex for this edge; a
        // negative vertex index is skipped.
        if (v0 >= 0)
            *t0->getVertex(v0).castAttribData<float>(restOff) = angle;
        if (v1 >= 0)
            *t1->getVertex(v1).castAttribData<float>(restOff) = angle;
    }
}
