/*
 * Appends a sphere primitive to the detail and places it by the given transform and centre point.
 */
#include "GU_PrimSphere.h"

#include "GEO_Point.h"
#include "GU_Detail.h"

GEO_Primitive *
GU_PrimSphere::build(const GU_PrimSphereParms &parms, unsigned type)
{
    if (!parms.gdp || type != GEOPRIMSPHERE)
        return nullptr;
    GU_PrimSphere *s = static_cast<GU_PrimSphere *>(parms.gdp->appendPrimitive(GEOPRIMSPHERE));
    s->setTransform4(parms.xform, parms.ptref);
    return s;
}
