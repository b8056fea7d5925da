/*
 * Walks the primitives of a geometry as leaves, holding just a primitive number and a vertex
 * number. Each move of the leaf ends in skipToTaken() or jumpSubclass(), which leave myPrim on a
 * primitive the group takes or on the primitive count as the end, and set the vertex back to 0.
 * Positions are transformed when they are asked for, so the geometry is only read.
 */
#include "GU_BVLeafIterator.h"

#include "GB_PrimitiveGroup.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"

GU_BVLeafIterator::GU_BVLeafIterator(const GU_ConstDetailHandle &gdh, const UT_DMatrix4 &xform,
                                     const GB_PrimitiveGroup *group)
    : myHandle(gdh), myGdp(gdh.readLock()), myGroup(group), myXform(xform), myPrim(0),
      myVertex(0)
{
    skipToTaken();
}

GU_BVLeafIterator::GU_BVLeafIterator(const GU_Detail *gdp, const UT_DMatrix4 &xform,
                                     const GB_PrimitiveGroup *group)
    : myGdp(gdp), myGroup(group), myXform(xform), myPrim(0), myVertex(0)
{
    skipToTaken();
}

GU_BVLeafIterator::~GU_BVLeafIterator()
{
    // The pointer constructor leaves myHandle null, so only a lock taken by the handle constructor
    // is released here.
    if (!myHandle.isNull() && myGdp)
        myHandle.unlock(myGdp);
}

bool GU_BVLeafIterator::takes(int prim) const
{
    return !myGroup || myGroup->containsIndex(prim);
}

void GU_BVLeafIterator::skipToTaken()
{
    const int n = myGdp ? myGdp->getNumPrimitives() : 0;
    while (myPrim < n && !takes(myPrim))
        ++myPrim;
    // An advance at the end steps one past the count; this brings it back, so repeated advances
    // stay at the end.
    if (myPrim > n)
        myPrim = n;
    myVertex = 0;
}

const GEO_Primitive *GU_BVLeafIterator::getOurPrimitive() const
{
    return myGdp ? myGdp->primitives().entry(myPrim) : nullptr;
}

const GEO_Vertex *GU_BVLeafIterator::getOurVertex() const
{
    const GEO_Primitive *prim = getOurPrimitive();
    if (!prim || myVertex < 0 || myVertex >= prim->getVertexCount())
        return nullptr;
    return &prim->getVertex(myVertex);
}

void GU_BVLeafIterator::advanceSubclass()
{
    ++myPrim;
    skipToTaken();
}

void GU_BVLeafIterator::jumpSubclass(int leaf)
{
    const int n = myGdp ? myGdp->getNumPrimitives() : 0;
    // A leaf out of range or outside the group leads to the end, not to the nearest taken one.
    myPrim = (leaf >= 0 && leaf < n && takes(leaf)) ? leaf : n;
    myVertex = 0;
}

bool GU_BVLeafIterator::atEndSubclass() const
{
    return !myGdp || myPrim >= myGdp->getNumPrimitives();
}

void GU_BVLeafIterator::rewindSubclass()
{
    myPrim = 0;
    skipToTaken();
}

UT_Vector3 GU_BVLeafIterator::calcBarycenterSubclass() const
{
    const GEO_Primitive *prim = getOurPrimitive();
    UT_Vector3 sum(0, 0, 0);
    if (!prim || prim->getVertexCount() == 0)
        return sum;
    for (int i = 0; i < prim->getVertexCount(); ++i)
        sum += rowVecMult(UT_Vector3(prim->getVertex(i).getPt()->getPos()), myXform);
    return sum / fpreal32(prim->getVertexCount());
}

bool GU_BVLeafIterator::atEndVertexSubclass() const
{
    return getOurVertex() == nullptr;
}

UT_Vector4 GU_BVLeafIterator::getVertexSubclass()
{
    const GEO_Vertex *v = getOurVertex();
    if (!v)
        return UT_Vector4(0, 0, 0, 1);
    const UT_Vector3 p = rowVecMult(UT_Vector3(v->getPt()->getPos()), myXform);
    return UT_Vector4(p.x(), p.y(), p.z(), 1);
}
