/*
 * Walks the triangles of a geometry as tree leaves and, inside each leaf, its corners. A leaf or
 * vertex index of -1 means the end, and moving to another leaf also restarts the corners. For
 * moving geometry a corner is given at the start transform and then at the end one before the walk
 * steps on. Points already given are recognised by marks holding the number of the current pass.
 */
#include "SIM_BVLeafIterator.h"

#include "SIM_TriangulatedGeometry.h"

SIM_BVLeafIterator::SIM_BVLeafIterator(const SIM_TriangulatedGeometry &geo,
                                       const UT_DMatrix4 &start, const UT_DMatrix4 &end,
                                       bool isstatic)
    : myGeo(geo), myStart(start), myEnd(end), myLeaf(-1), myVertex(-1), myPass(nullptr),
      myPassCount(0), myAtEndXform(false), myStatic(isstatic)
{
}

SIM_BVLeafIterator::SIM_BVLeafIterator(const SIM_TriangulatedGeometry &geo,
                                       const UT_DMatrix4 &xform, bool isstatic)
    : SIM_BVLeafIterator(geo, xform, xform, isstatic)
{
}

SIM_BVLeafIterator::~SIM_BVLeafIterator() { delete[] myPass; }

void
SIM_BVLeafIterator::advanceSubclass()
{
    // At the end the index stays -1; counting on from there would start again at leaf 0.
    if (myLeaf >= 0)
        ++myLeaf;
    if (myLeaf >= myGeo.getPrimitiveCount())
        myLeaf = -1;
    rewindVertexSubclass();
}

void
SIM_BVLeafIterator::jumpSubclass(int leaf)
{
    myLeaf = (leaf >= 0 && leaf < myGeo.getPrimitiveCount()) ? leaf : -1;
    rewindVertexSubclass();
}

void
SIM_BVLeafIterator::rewindSubclass()
{
    // A new pass number voids all old marks at once, without clearing the array.
    ++myPassCount;
    myLeaf = myGeo.getPrimitiveCount() > 0 ? 0 : -1;
    rewindVertexSubclass();
}

UT_Vector3
SIM_BVLeafIterator::calcBarycenterSubclass() const
{
    if (myLeaf < 0)
        return UT_Vector3(0, 0, 0);
    // Placed like the vertices, translation included.
    const UT_Vector3 b = myGeo.getBaryCenter(myLeaf);
    if (myStatic)
        return rowVecMult(b, myEnd);
    // Midway between both placements: a centre moving from x = 0 to x = 2 gives 1.
    return (rowVecMult(b, myStart) + rowVecMult(b, myEnd)) * 0.5f;
}

int
SIM_BVLeafIterator::pointOfVertex() const
{
    return myGeo.getPointId(myLeaf, myVertex);
}

bool
SIM_BVLeafIterator::alreadyGiven() const
{
    if (!myPass || myVertex < 0)
        return false;
    const int pt = pointOfVertex();
    return pt >= 0 && pt < myGeo.getPointCount() && myPass[pt] == myPassCount;
}

void
SIM_BVLeafIterator::stepVertex()
{
    ++myVertex;
    if (myVertex > 2)
        myVertex = -1;
}

void
SIM_BVLeafIterator::rewindVertexSubclass()
{
    myVertex = myLeaf < 0 ? -1 : 0;
    myAtEndXform = false;
    if (getSkipDupVerts() && myVertex >= 0 && alreadyGiven())
        advanceVertexSubclass();
    myAtEndXform = false;
}

void
SIM_BVLeafIterator::advanceVertexSubclass()
{
    if (myVertex < 0)
        return;
    if (!myStatic && !myAtEndXform)
    {
        myAtEndXform = true;
        return;
    }
    myAtEndXform = false;
    stepVertex();
    if (getSkipDupVerts())
        while (myVertex >= 0 && alreadyGiven())
            stepVertex();
}

UT_Vector4
SIM_BVLeafIterator::getVertexSubclass()
{
    UT_Vector4 p(0, 0, 0, 1);
    const int pt = myVertex >= 0 ? pointOfVertex() : -1;
    if (pt >= 0 && pt < myGeo.getPointCount())
    {
        const UT_Vector4 &s = myGeo.getPointPos(pt);
        // With w = 1 the translation of the transform applies too.
        p = UT_Vector4(s.x(), s.y(), s.z(), 1);
        if (myPass)
            myPass[pt] = myPassCount;
    }
    return rowVecMult(p, myAtEndXform ? myEnd : myStart);
}

void
SIM_BVLeafIterator::setSkipDupVertsSubclass(bool skip)
{
    // Raised before the array is made, so its zero-filled marks never equal the current pass.
    ++myPassCount;
    if (skip && !myPass)
    {
        const int n = myGeo.getPointCount();
        myPass = new int[n > 0 ? n : 1]();
    }
}
