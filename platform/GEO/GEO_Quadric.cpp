/*
 * Holds what the centre-and-transform shapes share. The 3x3 transform is stored here, but the
 * translation lives in the point of vertex 0, so moving that point moves the shape. Derived kinds
 * supply localSurface in unit space; evaluation and tessellated area pass its result through
 * localToWorld.
 */
#include "GEO_Quadric.h"

#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

GEO_Quadric::GEO_Quadric(GEO_Detail *parent) : GEO_Primitive(parent), myXform(1.0f) {}

void
GEO_Quadric::copyTypeData(const GEO_Primitive &src)
{
    if (const GEO_Quadric *q = dynamic_cast<const GEO_Quadric *>(&src))
        myXform = q->myXform;
}

double
GEO_Quadric::surfaceArea(int nu, int nv) const
{
    double area = 0;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
        {
            const fpreal32 u0 = fpreal32(i) / nu, u1 = fpreal32(i + 1) / nu;
            const fpreal32 v0 = fpreal32(j) / nv, v1 = fpreal32(j + 1) / nv;
            const UT_Vector3 a = localToWorld(localSurface(u0, v0));
            const UT_Vector3 b = localToWorld(localSurface(u1, v0));
            const UT_Vector3 c = localToWorld(localSurface(u1, v1));
            const UT_Vector3 d = localToWorld(localSurface(u0, v1));
            // The quad is split along its a-c diagonal; where an edge collapses, as at a sphere's
            // pole, one triangle simply adds zero.
            area += 0.5 * double(cross(b - a, c - a).length() + cross(c - a, d - a).length());
        }
    return area;
}

GEO_Vertex &
GEO_Quadric::setCenterPoint(GEO_Point *pt)
{
    // Reusing vertex 0 keeps a repeated call from adding a second vertex.
    if (myVertices.empty())
        return appendVertexRecord(pt);
    myVertices[0].setPt(pt);
    return myVertices[0];
}

UT_Vector3
GEO_Quadric::getCenter() const
{
    if (getVertexCount() < 1 || !getVertex(0).getPt())
        return UT_Vector3(0, 0, 0);
    return UT_Vector3(getVertex(0).getPt()->getPos());
}

void
GEO_Quadric::getTransform4(UT_Matrix4 &m) const
{
    m.identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = myXform(r, c);
    const UT_Vector3 t = getCenter();
    // Vectors are rows multiplied from the left, so the translation goes in the last row.
    m(3, 0) = t.x();
    m(3, 1) = t.y();
    m(3, 2) = t.z();
}

void
GEO_Quadric::setTransform4(const UT_Matrix4 &m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            myXform(r, c) = m(r, c);
    // This moves the point itself, and with it whatever else uses that point; without a centre
    // point the translation is dropped.
    if (getVertexCount() > 0)
        if (GEO_Point *pt = getVertex(0).getPt())
            pt->setPos(m(3, 0), m(3, 1), m(3, 2));
}

void
GEO_Quadric::setTransform4(const UT_Matrix4 &m, GEO_Point *center)
{
    myXform = UT_Matrix3(m);
    // Only a newly made point takes the translation of m; a point passed in keeps its own
    // position.
    if (!center)
    {
        center = getParent()->insertPoint();
        center->setPos(m(3, 0), m(3, 1), m(3, 2));
    }
    setCenterPoint(center);
}

UT_Vector3
GEO_Quadric::localToWorld(const UT_Vector3 &p) const
{
    return rowVecMult(p, myXform) + getCenter();
}

bool
GEO_Quadric::worldToLocal(const UT_Vector3 &p, UT_Vector3 &local) const
{
    UT_Matrix3 inv;
    // A singular transform has no inverse; local is then left untouched.
    if (myXform.invert(inv) != 0)
        return false;
    local = rowVecMult(p - getCenter(), inv);
    return true;
}

UT_Vector3
GEO_Quadric::localSurface(fpreal32, fpreal32) const
{
    // Kinds without a surface mapping, such as GEO_PrimVolume, thus evaluate to their centre for
    // any (u, v).
    return UT_Vector3(0, 0, 0);
}

int
GEO_Quadric::evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v) const
{
    if (getVertexCount() < 1)
        return -1;
    const UT_Vector3 p = localToWorld(localSurface(u, v));
    pos.assign(p.x(), p.y(), p.z(), 1.0f);
    return 0;
}
