/*
 * Supplies what rotational anchors share: zero defaults for guide position and angular velocity,
 * the constraint filters and the guide drawing. A concrete type must provide the orientation,
 * which everything directional here goes through. The filters turn the constrained direction into
 * world space with it before splitting the rotation directions, and the guide draws its tubes from
 * the same orientation.
 */
#include "SIM_ConAnchorRotational.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimTube.h"
#include "SIM_Options.h"
#include "SIM_Utils.h"
#include "UT_XformOrder.h"

#include <cmath>

namespace
{
// A capped tube along the orientation's Y axis at the point.
void
createTube(GU_Detail *gdp, GEO_Point *pt, fpreal32 radius, fpreal32 height,
           const UT_Quaternion &orient, const UT_Vector3 &color)
{
    // The colour is a primitive attribute, so each tube keeps its own colour in a detail it shares
    // with other guide geometry.
    const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    GU_PrimTubeParms parms(gdp, pt);
    GU_CapOptions caps;
    caps.firstUCap = 1;
    caps.lastUCap = 1;
    UT_Matrix4 rot;
    orient.getTransformMatrix(rot);
    // The order matters: the scale acts on the tube's own axes, then comes the rotation, then the
    // move to the point. Scaling after the rotation would skew a tilted tube.
    UT_Matrix4 xform(1.0f);
    xform.scale(radius, height, radius);
    xform = xform * rot;
    xform.translate(UT_Vector3(pt->getPos()));
    parms.xform = xform;
    GU_PrimTube *tube = GU_PrimTube::build(parms, caps, GEOPRIMTUBE);
    // A negative attribute handle leaves the tube uncoloured but still built.
    if (tube && cd >= 0)
    {
        fpreal32 *v = tube->castAttribData<fpreal32>(cd);
        v[0] = color.x();
        v[1] = color.y();
        v[2] = color.z();
    }
}
} // namespace

SIM_ConAnchorRotational::SIM_ConAnchorRotational(const SIM_DataFactory *factory)
    : SIM_ConAnchor(factory)
{
}

SIM_ConAnchorRotational::~SIM_ConAnchorRotational() {}

UT_Vector3
SIM_ConAnchorRotational::getGuidePositionSubclass(const SIM_Time &) const
{
    return UT_Vector3(0, 0, 0);
}

UT_Vector3
SIM_ConAnchorRotational::getAngularVelocitySubclass(const SIM_Time &) const
{
    return UT_Vector3(0, 0, 0);
}

UT_Quaternion
SIM_ConAnchorRotational::eulerToQuaternion(const UT_Vector3 &degrees)
{
    // The angles are converted on a copy, since the quaternion update takes radians. For example
    // (90, 0, 0) becomes about (1.571, 0, 0) and gives the quaternion (0.707, 0, 0, 0.707).
    UT_Vector3 r = degrees;
    r.degToRad();
    UT_XformOrder order;
    order.reorder(1, 0);
    UT_Quaternion q;
    q.updateFromEuler(r, order);
    return q;
}

UT_Vector3
SIM_ConAnchorRotational::getWorldConDir(const SIM_Time &t) const
{
    return getOrientation(t).rotate(getConDir());
}

void
SIM_ConAnchorRotational::getConDOFFilter(UT_Matrix3 &filter, const SIM_Time &t) const
{
    // One call fills both projections; the unconstrained one lands in a local and is dropped.
    // getUnconDOFFilter swaps the two arguments.
    UT_Matrix3 other;
    getConDOFFilters(getNumConDOFs(), getWorldConDir(t), filter, other);
}

void
SIM_ConAnchorRotational::getUnconDOFFilter(UT_Matrix3 &filter, const SIM_Time &t) const
{
    UT_Matrix3 other;
    getConDOFFilters(getNumConDOFs(), getWorldConDir(t), other, filter);
}

void
SIM_ConAnchorRotational::buildAnchorGuideGeometrySubclass(const SIM_Options &options,
                                                          const GU_DetailHandle &gdh,
                                                          const SIM_Relationship &rel,
                                                          const SIM_Time &t) const
{
    if (gdh.isNull())
        return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    const fpreal32 r = guideRadius(options);
    const UT_Vector3 color = guideColor(options);
    GEO_Point *pt = gdp->insertPoint();
    pt->setPos(getGuidePosition(t));
    const UT_Quaternion q = getOrientation(t);
    const int condof = getNumConDOFs();
    if (condof == 1 || condof == 2)
    {
        // The stored direction is relative to the anchor, so it is rotated into world space before
        // the tube's Y axis is turned onto it.
        UT_Vector3 n = q.rotate(getOptions().getOptionV3("condir"));
        n.normalize();
        UT_Quaternion turn;
        turn.updateFromVectors(UT_Vector3(0, 1, 0), n);
        // One constrained degree gives a flat disc across the direction, two give a thin rod along
        // it. With r = 0.1 the disc has radius 0.15 and height 0.01, the rod radius 0.01 and
        // height 0.3. Other counts draw neither.
        if (condof == 1)
            createTube(gdp, pt, 1.5f * r, 0.1f * r, turn, color);
        else
            createTube(gdp, pt, 0.1f * r, 3.0f * r, turn, color);
    }
    // A quaternion holds the sine and cosine of half the angle, so 45 degrees here makes a 90
    // degree turn. The turns about x and z take the tube's Y axis onto the z and x axes, giving
    // three crossed tubes with the unturned one.
    const fpreal32 s = (fpreal32)std::sin(M_PI / 4), c = (fpreal32)std::cos(M_PI / 4);
    createTube(gdp, pt, 0.5f * r, 2.0f * r, q, color);
    createTube(gdp, pt, 0.5f * r, 2.0f * r, q * UT_Quaternion(s, 0, 0, c), color);
    createTube(gdp, pt, 0.5f * r, 2.0f * r, q * UT_Quaternion(0, 0, s, c), color);
    // The link starts at the tubes' point and writes into the same detail, so it has to be added
    // before the unlock.
    if (const SIM_Object *object = getReferencedObject(t))
        SIMbuildAnchorGuideObjectLink(gdp, pt, *object, options, rel);
    gdh.unlock(gdp);
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConAnchorRotational, SIM_ConAnchor)
