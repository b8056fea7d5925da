#include "GEO_PrimBBox.h"

#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Primitive.h"
#include "GEO_Quadric.h"
#include "UT_BoundingBox.h"
#include "UT_BoundingSphere.h"


namespace
{
// Calls f with every point that spans the primitive's shape: its points,
// or for a quadric the corners of its transformed unit cube.
template <typename F>
void
forExtentPoints(const GEO_Primitive &prim, F &&f)
{
    // faces are never quadrics; their id spares the cast
    const GEO_Quadric *q = (prim.getPrimitiveId() & GEOPRIMFACE)
                               ? nullptr
                               : dynamic_cast<const GEO_Quadric *>(&prim);
    for (int i = 0; i < prim.getVertexCount(); ++i)
    {
        const GEO_Point *pt = prim.getVertex(i).getPt();
        if (!pt)
            continue;
        const UT_Vector4 &p4 = pt->getPos();
        const UT_Vector3 p(p4.x(), p4.y(), p4.z());
        if (!q)
        {
            f(p);
            continue;
        }
        // row vectors: a corner c of the unit cube lands at p + c * T
        const UT_Matrix3 &t = q->getTransform();
        for (int k = 0; k < 8; ++k)
            f(p + UT_Vector3((k & 1) ? 1.f : -1.f, (k & 2) ? 1.f : -1.f, (k & 4) ? 1.f : -1.f) * t);
    }
}
} // namespace

void
GEO_PrimBBox::enlarge(const GEO_Primitive &prim, UT_BoundingBox &box)
{
    forExtentPoints(prim, [&](const UT_Vector3 &p) { box.enlargeBounds(p); });
}

void
GEO_PrimBBox::enlargeSphere(const GEO_Primitive &prim, UT_BoundingSphere &sphere)
{
    forExtentPoints(prim, [&](const UT_Vector3 &p) { sphere.addPoint(p); });
    sphere.computeBound();
}

bool
GEO_PrimBBox::detailBBox(const GEO_Detail &gdp, UT_BoundingBox *box)
{
    box->initBounds();
    bool any = false;
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        if (prim->getVertexCount() == 0)
            continue;
        enlarge(*prim, *box);
        any = true;
    }
    return any;
}
