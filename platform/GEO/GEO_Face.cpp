/*
 * Keeps an ordered run of vertices as an open or closed outline and derives its normal, its area
 * and positions along it. Normal and area come from one sum over the edges, while evaluation
 * follows straight edges in vertex order, so reversing the vertices turns both the normal and the
 * direction of travel.
 */
#include "GEO_Face.h"

#include "GEO_Point.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <cmath>

int
GEO_Face::appendVertex(GEO_Point *pt)
{
    appendVertexRecord(pt);
    return getVertexCount() - 1;
}

// An index out of range means append; the position actually used is returned.
int
GEO_Face::insertVertex(GEO_Point *pt, int where)
{
    if (where < 0 || where > int(myVertices.size()))
        where = int(myVertices.size());
    insertVertexRecord(pt, where);
    return where;
}

void
GEO_Face::copyTypeData(const GEO_Primitive &src)
{
    myClosed = static_cast<const GEO_Face &>(src).myClosed;
}

// The length is twice the area and the direction follows vertex order: the unit square (0, 0), (1,
// 0), (1, 1), (0, 1) gives z = 2.
UT_Vector3
GEO_Face::newellSum() const
{
    UT_Vector3 n(0, 0, 0);
    const size_t nv = myVertices.size();
    if (nv < 3)
        return n;
    for (size_t i = 0; i < nv; ++i)
    {
        const GEO_Point *a = myVertices[i].getPt();
        const GEO_Point *b = myVertices[(i + 1) % nv].getPt();
        if (!a || !b)
            continue;
        const UT_Vector4 &p = a->getPos();
        const UT_Vector4 &q = b->getPos();
        n.x() += (p.y() - q.y()) * (p.z() + q.z());
        n.y() += (p.z() - q.z()) * (p.x() + q.x());
        n.z() += (p.x() - q.x()) * (p.y() + q.y());
    }
    return n;
}

UT_Vector3
GEO_Face::computeNormal() const
{
    UT_Vector3 n = newellSum();
    const fpreal32 l = n.length();
    return l > 0 ? n / l : UT_Vector3(0, 0, 0);
}

fpreal32
GEO_Face::calcArea() const
{
    return myClosed ? 0.5f * newellSum().length() : 0.0f;
}

int
GEO_Face::evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32) const
{
    return evaluate(u, pos, 0);
}

int
GEO_Face::evaluate(fpreal32 u, UT_Vector4 &pos, int deriv) const
{
    const int n = int(myVertices.size());
    if (n == 0)
        return -1;
    const int edges = myClosed ? n : n - 1;
    if (edges <= 0)
    {
        if (!myVertices[0].getPt())
            return -1;
        pos = deriv ? UT_Vector4(0, 0, 0, 0) : myVertices[0].getPt()->getPos();
        return 0;
    }
    const fpreal32 t = std::min(std::max(u, 0.0f), 1.0f) * fpreal32(edges);
    // On a closed square, u = 0.625 gives t = 2.5, halfway along edge 2. At u = 1 the limit keeps
    // edge 3 with f = 1, which lands on vertex 0.
    const int i = std::min(edges - 1, int(t));
    const fpreal32 f = t - fpreal32(i);
    const GEO_Point *a = myVertices[size_t(i)].getPt();
    const GEO_Point *b = myVertices[size_t((i + 1) % n)].getPt();
    if (!a || !b)
        return -1;
    if (deriv)
    {
        pos = (b->getPos() - a->getPos()) * fpreal32(edges);
        pos.w() = 0;
    }
    else
        pos = a->getPos() + (b->getPos() - a->getPos()) * f;
    return 0;
}

void
GEO_Face::reverse()
{
    std::reverse(myVertices.begin(), myVertices.end());
}
