/*
 * Tests convexity by comparing each corner's turn with the polygon normal, and evaluates interior
 * positions in closed form for three or four vertices, falling back to evaluatePoint for other
 * counts.
 */
#include "GEO_PrimPoly.h"

#include "GEO_Point.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

bool
GEO_PrimPoly::isConvex(fpreal32 tol) const
{
    const size_t n = myVertices.size();
    if (n < 4)
        return true;
    const UT_Vector3 nml = computeNormal();
    for (size_t i = 0; i < n; ++i)
    {
        const GEO_Point *a = myVertices[i].getPt();
        // The modulo wraps the indices, so each vertex serves once as the middle corner b.
        const GEO_Point *b = myVertices[(i + 1) % n].getPt();
        const GEO_Point *c = myVertices[(i + 2) % n].getPt();
        if (!a || !b || !c)
            return false;
        const UT_Vector3 e0 = UT_Vector3(b->getPos()) - UT_Vector3(a->getPos());
        const UT_Vector3 e1 = UT_Vector3(c->getPos()) - UT_Vector3(b->getPos());
        // The cross product is not normalized, so it grows with the square of the polygon's size
        // while tol stays absolute.
        if (cross(e0, e1).dot(nml) < -tol)
            return false;
    }
    return true;
}

int
GEO_PrimPoly::evaluateInteriorPoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v) const
{
    const size_t n = myVertices.size();
    if (n == 3 || n == 4)
    {
        const GEO_Point *p[4] = {nullptr, nullptr, nullptr, nullptr};
        for (size_t i = 0; i < n; ++i)
            if (!(p[i] = myVertices[i].getPt()))
                return -1;
        // u and v are not clamped: a triangle position stays inside only for u, v >= 0 and u + v
        // <= 1.
        if (n == 3)
            pos = p[0]->getPos() + (p[1]->getPos() - p[0]->getPos()) * u +
                  (p[2]->getPos() - p[0]->getPos()) * v;
        else
            pos = p[0]->getPos() * ((1 - u) * (1 - v)) + p[1]->getPos() * (u * (1 - v)) +
                  p[2]->getPos() * (u * v) + p[3]->getPos() * ((1 - u) * v);
        return 0;
    }
    return evaluatePoint(pos, u, v);
}
