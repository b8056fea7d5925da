/*
 * Ties a position to one geometry point of the referenced object. A world position is reduced to
 * the number of the nearest point, and from then on position and velocity are worked out from the
 * object at the time asked for, so the anchor moves with that point. Leaf classes decide how the
 * number is stored.
 */
#include "SIM_ConAnchorObjPointPos.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "SIM_Utils.h"

SIM_ConAnchorObjPointPos::SIM_ConAnchorObjPointPos(const SIM_DataFactory *factory)
    : SIM_ConAnchorObjSpatial(factory)
{
}

SIM_ConAnchorObjPointPos::~SIM_ConAnchorObjPointPos() {}

void
SIM_ConAnchorObjPointPos::initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                                  const SIM_Object *object)
{
    if (!object || !object->getGeometry())
    {
        // With no geometry to search, -1 replaces the point set before.
        setPoint(-1);
        return;
    }
    UT_Vector3 local = pos;
    if (const SIM_Position *position = object->getPosition())
    {
        UT_DMatrix4 inv;
        position->getInverseTransform(inv);
        local = rowVecMult(pos, inv);
    }
    setPoint(findNearestPoint(*object, local));
}

UT_Vector3
SIM_ConAnchorObjPointPos::getPositionSubclass(const SIM_Time &t) const
{
    UT_Vector3 p = getOptions().getOptionV3("offset");
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return p;
    if (const SIM_Geometry *geo = object->getGeometry())
    {
        const int n = getPoint();
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        // A number past the current point count leaves p as the offset alone. A point at (2, 0, 0)
        // with offset (0, 1, 0) gives (2, 1, 0) here; the transform comes after the sum, so the
        // offset turns with the object.
        if (gdp && n >= 0 && n < gdp->getNumPoints())
            p += UT_Vector3(gdp->points()(n)->getPos());
        gdh.unlock(gdp);
    }
    UT_DMatrix4 xform;
    SIMgetGeometryTransform(xform, *object);
    return rowVecMult(p, xform);
}

UT_Vector3
SIM_ConAnchorObjPointPos::getVelocitySubclass(const SIM_Time &t) const
{
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return UT_Vector3(0, 0, 0);
    return object->getVelocityAtPoint(getPoint());
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConAnchorObjPointPos, SIM_ConAnchorObjSpatial)
