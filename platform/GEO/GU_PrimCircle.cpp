/*
 * Appends a circle primitive to the detail and, when a polygon is asked for, samples that circle
 * for the polygon's points and then deletes it.
 */
#include "GU_PrimCircle.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_Vector3.h"

#include <algorithm>

GEO_Primitive *
GU_PrimCircle::build(const GU_PrimCircleParms &parms, unsigned type)
{
    GU_Detail *gdp = parms.gdp;
    if (!gdp || (type != GEOPRIMCIRCLE && type != GEOPRIMPOLY))
        return nullptr;
    GU_PrimCircle *c = static_cast<GU_PrimCircle *>(gdp->appendPrimitive(GEOPRIMCIRCLE));
    c->setTransform4(parms.xform, parms.ptref);
    if (type == GEOPRIMCIRCLE)
        return c;
    // The polygon replaces the circle (and the centre point it made).
    const int n = std::max(3, parms.divisions);
    GU_PrimPoly *poly = GU_PrimPoly::build(gdp, n, parms.closed ? 0 : 1, 1);
    for (int i = 0; i < n; ++i)
    {
        UT_Vector4 p;
        // i / n stops short of 1, so the first point is not repeated: 4 divisions sample 0, 0.25,
        // 0.5 and 0.75.
        c->evaluatePoint(p, fpreal32(i) / fpreal32(n), 0);
        poly->getVertex(i).getPt()->setPos(UT_Vector3(p));
    }
    // Fetched before the circle goes; a caller's ptref is left alone.
    GEO_Point *made = parms.ptref ? nullptr : c->getVertex(0).getPt();
    gdp->deletePrimitive(c, 0);
    if (made)
        gdp->deletePoint(made, 0);
    return gdp->primitives().last();
}
