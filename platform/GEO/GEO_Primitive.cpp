/*
 * Supplies the vertex handling and the default geometry queries that primitive kinds inherit or
 * override. Each vertex pairs a point with an attribute record taken from the parent detail, so
 * adding or deleting a vertex also allocates or frees a record there.
 */
#include "GEO_Primitive.h"

#include "GB_AttributeDict.h"
#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <cmath>

GEO_Primitive::~GEO_Primitive()
{
    // The detail frees the vertex records: it may be going away itself.
}

GEO_Vertex &
GEO_Primitive::appendVertexRecord(GEO_Point *pt)
{
    return myVertices.emplace_back(pt, myParent->vertexAttribs().allocRecord());
}

GEO_Vertex &
GEO_Primitive::insertVertexRecord(GEO_Point *pt, int where)
{
    // An out-of-range index appends instead of failing.
    if (where < 0 || where > int(myVertices.size()))
        where = int(myVertices.size());
    return myVertices.insert(size_t(where),
                             GEO_Vertex(pt, myParent->vertexAttribs().allocRecord()));
}

void
GEO_Primitive::deleteVertexRecord(int i)
{
    if (i < 0 || i >= int(myVertices.size()))
        return;
    // The record must be freed before the erase, which drops the vertex holding its handle.
    myParent->vertexAttribs().freeRecord(myVertices[size_t(i)].myData);
    myVertices.erase(size_t(i));
}

void
GEO_Primitive::copyTypeData(const GEO_Primitive &)
{
}

UT_Vector3
GEO_Primitive::getBaryCenter() const
{
    const int n = getVertexCount();
    UT_Vector3 sum(0, 0, 0);
    int used = 0;
    for (int i = 0; i < n; ++i)
        if (const GEO_Point *pt = getVertex(i).getPt())
        {
            sum += UT_Vector3(pt->getPos());
            ++used;
        }
    // Vertices without a point are left out of both sum and count, so they do not pull the mean
    // towards the origin.
    return used ? sum / fpreal32(used) : sum;
}

UT_Vector3
GEO_Primitive::computeNormal() const
{
    return UT_Vector3(0, 0, 0);
}

fpreal32
GEO_Primitive::calcArea() const
{
    return 0;
}

int
GEO_Primitive::evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32) const
{
    const int n = getVertexCount();
    if (n == 0)
        return -1;
    u = std::min(std::max(u, 0.0f), 1.0f);
    // Snaps to the nearest vertex without interpolating: 5 vertices and u = 0.6 give 2.4, so
    // vertex 2.
    const int i = std::min(n - 1, int(std::lround(u * fpreal32(n - 1))));
    const GEO_Point *pt = getVertex(i).getPt();
    if (!pt)
        return -1;
    pos = pt->getPos();
    return 0;
}

int
GEO_Primitive::evaluateInteriorPoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v) const
{
    // The call is virtual, so a kind that overrides only evaluatePoint, as GEO_Quadric does, gets
    // its own version here.
    return evaluatePoint(pos, u, v);
}

void
GEO_Primitive::copyAttributeData(const GEO_Primitive &src)
{
    GB_Element::copyAttributeData(src, myParent->primitiveAttribs().getAllocSize());
}

int64
GEO_Primitive::getMemoryUsage() const
{
    // sizeof counts GEO_Primitive itself, not the derived type; GEO_PrimVolume adds its voxels in
    // an override.
    return int64(sizeof(*this) + myVertices.heapBytes()) +
           int64(myVertices.size()) * myParent->vertexAttribs().getAllocSize() +
           myParent->primitiveAttribs().getAllocSize();
}
