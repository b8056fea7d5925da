/*
 * Pins a position to a surface location, held as a primitive number and a (u, v) pair. A
 * closest-point search in the geometry's own space picks that pair from a world position;
 * evaluating the primitive at the pair gives the position back, which then passes through the
 * geometry's transform and the object's position transform. Because the primitive is evaluated
 * again for each request, the anchor follows deformation as long as primitive numbers keep their
 * meaning.
 */
#include "SIM_ConAnchorObjPrimPos.h"

#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_MinInfo.h"
#include "GU_RayIntersect.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "UT_Vector2.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorObjPrimPos::SIM_ConAnchorObjPrimPos(const SIM_DataFactory *factory)
    : SIM_ConAnchorObjSpatial(factory)
{
}

SIM_ConAnchorObjPrimPos::~SIM_ConAnchorObjPrimPos() {}

void
SIM_ConAnchorObjPrimPos::initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                                 const SIM_Object *object)
{
    // These values stay if there is no geometry, no detail or no hit, and -1 then marks that no
    // primitive is chosen.
    int prim = -1;
    UT_Vector2 uv(0, 0);
    const SIM_Geometry *geo = object ? object->getGeometry() : nullptr;
    if (geo)
    {
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        if (gdp)
        {
            // The intersector and the primitive found through it refer to the detail, so both are
            // used up before the unlock.
            GU_RayIntersect isect(gdp);
            UT_DMatrix4 xform;
            geo->getTransform(xform);
            if (const SIM_Position *position = object->getPosition())
            {
                UT_DMatrix4 pxform;
                position->getTransform(pxform);
                // Geometry to world is the geometry's transform followed by the object's position.
                // Its inverse brings pos to the space the detail's points are in: with the object
                // moved by (5, 0, 0) and no other transform, (6, 0, 0) is searched as (1, 0, 0).
                xform = xform * pxform;
            }
            xform.invert();
            GU_MinInfo info;
            if (isect.minimumPoint(rowVecMult(pos, xform), info) && info.myPrim)
            {
                uv = UT_Vector2(info.myU, info.myV);
                prim = info.myPrim->getNum();
            }
        }
        gdh.unlock(gdp);
    }
    // Both options are written on success and failure alike, so a pair from an earlier search
    // never remains beside a new primitive number.
    getOptions().setOptionUV("primuv", uv);
    getOptions().setOptionI("primitive", prim);
}

UT_Vector3
SIM_ConAnchorObjPrimPos::getPositionSubclass(const SIM_Time &t) const
{
    const UT_Vector3 offset = getOptions().getOptionV3("offset");
    UT_Vector3 p = offset;
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return p;
    if (const SIM_Geometry *geo = object->getGeometry())
    {
        UT_DMatrix4 gxform;
        geo->getTransform(gxform);
        GU_DetailHandle gdh = geo->getGeometry();
        if (!gdh.isNull())
        {
            const GU_Detail *gdp = gdh.readLock();
            const int prim = (int)getOptions().getOptionI("primitive");
            // The stored number may be older than the geometry, so it is checked against the
            // current primitive count before indexing.
            if (gdp && prim >= 0 && prim < gdp->getNumPrimitives())
            {
                const UT_Vector2 uv = getOptions().getOptionUV("primuv");
                UT_Vector4 e(0, 0, 0, 1);
                // Faces of three and four corners at their surface (u, v), as the
                // closest-point search reports them.
                gdp->primitives()(prim)->evaluateInteriorPoint(e, uv.x(), uv.y());
                // The offset is added before the geometry's transform, so it turns and scales with
                // the surface. With w at 1, a surface point (1, 0, 0) and offset (0, 0.5, 0) give
                // (1, 0.5, 0); w is carried along because it weights the translation.
                UT_Vector4 h(e.x() + offset.x(), e.y() + offset.y(), e.z() + offset.z(), e.w());
                p = UT_Vector3(rowVecMult(h, gxform));
            }
            gdh.unlock(gdp);
        }
        else
            p = rowVecMult(offset, gxform);
    }
    if (const SIM_Position *position = object->getPosition())
    {
        UT_DMatrix4 pxform;
        position->getTransform(pxform);
        // Applied last, and to the fallback positions as well; without position data p stays in
        // the space reached so far.
        p = rowVecMult(p, pxform);
    }
    return p;
}

UT_Vector3
SIM_ConAnchorObjPrimPos::getVelocitySubclass(const SIM_Time &t) const
{
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return UT_Vector3(0, 0, 0);
    // The velocity is asked for at the anchor's own position at t, offset included, so a turning
    // object gives different values at different places.
    return object->getVelocityAtPosition(getPosition(t), false, true);
}

const SIM_DopDescription *
SIM_ConAnchorObjPrimPos::getConAnchorObjPrimPosDopDescription()
{
    // The argument to simAnchorConDofParm is false here as in the other positional type, and true
    // in the rotational ones.
    static const PRM_Template theTemplates[] = {
        simAnchorObjectParm(),
        simAnchorUseWorldSpacePosParm(),
        simAnchorWorldSpacePosParm(),
        PRM_Template(PRM_INT_J, 1, &SIMprimitiveName, &simAnchorNoneDefault),
        PRM_Template(PRM_XY_J, 2, &SIMprimUVName, PRMzeroDefaults),
        simAnchorOffsetParm(),
        simAnchorConDofParm(false),
        simAnchorConDirParm(),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "anchorobjprimpos",
                                             "Anchor: Object Primitive Position", "CurrentAnchor",
                                             "SIM_ConAnchorObjPrimPos", theTemplates);
    theDescription.setObsoleteTemplates(SIMobsoleteAnchorParms);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorObjPrimPos, SIM_ConAnchorObjSpatial,
                       "Anchor: Object Primitive Position", getConAnchorObjPrimPosDopDescription())
