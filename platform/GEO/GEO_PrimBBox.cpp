#include "GEO_PrimBBox.h"

#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GEO_Quadric.h"
#include "UT_BoundingBox.h"
#include "UT_BoundingSphere.h"

#include <cmath>

void
GEO_PrimBBox::enlarge(const GEO_Primitive &prim, UT_BoundingBox &box)
{
    const GEO_Quadric *q = dynamic_cast<const GEO_Quadric *>(&prim);
    for (int i = 0; i < prim.getVertexCount(); ++i)
    {
        const GEO_Point *pt = prim.getVertex(i).getPt();
        if (!pt)
            continue;
        const UT_Vector4 &p = pt->getPos();
        if (!q)
        {
            box.enlargeBounds(p.x(), p.y(), p.z());
            continue;
        }
        // row vectors: a corner c of the unit cube lands at p + c * T
        const UT_Matrix3 &t = q->getTransform();
        float ext[3];
        for (int a = 0; a < 3; ++a)
            ext[a] = std::fabs(t(0, a)) + std::fabs(t(1, a)) + std::fabs(t(2, a));
        box.enlargeBounds(p.x() - ext[0], p.y() - ext[1], p.z() - ext[2]);
        box.enlargeBounds(p.x() + ext[0], p.y() + ext[1], p.z() + ext[2]);
    }
}

void
GEO_PrimBBox::enlargeSphere(const GEO_Primitive &prim, UT_BoundingSphere &sphere)
{
    const GEO_Quadric *q = dynamic_cast<const GEO_Quadric *>(&prim);
    for (int i = 0; i < prim.getVertexCount(); ++i)
    {
        const GEO_Point *pt = prim.getVertex(i).getPt();
        if (!pt)
            continue;
        const UT_Vector4 &p4 = pt->getPos();
        const UT_Vector3 p(p4.x(), p4.y(), p4.z());
        if (!q)
        {
            sphere.addPoint(p);
            continue;
        }
        const UT_Matrix3 &t = q->getTransform();
        for (int k = 0; k < 8; ++k)
        {
            const UT_Vector3 c((k & 1) ? 1.f : -1.f, (k & 2) ? 1.f : -1.f, (k & 4) ? 1.f : -1.f);
            sphere.addPoint(p + c * t);
        }
    }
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
