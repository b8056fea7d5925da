/*
 * Derives an orientation from one geometry point of the referenced object. The frame is built up
 * from the inside out: the point's own attributes, then the geometry's transform, then the
 * object's position, with the option "r" applied relative to the result. The guide position comes
 * from the same point, and a world position is turned into a point number by a nearest-point
 * search. Details are read between readLock and unlock, and point data must not be used after the
 * unlock.
 */
#include "SIM_ConAnchorObjPointRot.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"
#include "UT_DMatrix3.h"

#include <limits>

SIM_ConAnchorObjPointRot::SIM_ConAnchorObjPointRot(const SIM_DataFactory *factory)
    : SIM_ConAnchorObjRotational(factory)
{
}

SIM_ConAnchorObjPointRot::~SIM_ConAnchorObjPointRot() {}

void
SIM_ConAnchorObjPointRot::initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                                  const SIM_Object *object)
{
    if (!object || !object->getGeometry())
    {
        setPoint(-1);
        return;
    }
    // The transform takes object space to world space, so it is inverted before pos is brought
    // into the object's frame for the search.
    UT_DMatrix4 xform;
    SIMgetPositionTransform(xform, *object);
    xform.invert();
    setPoint(findNearestPoint(*object, rowVecMult(pos, xform)));
}

UT_Vector3
SIM_ConAnchorObjPointRot::getGuidePositionSubclass(const SIM_Time &t) const
{
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return UT_Vector3(0, 0, 0);
    // The origin stands in when there is no usable point, which puts the guide at the origin of
    // the object's geometry frame.
    UT_Vector4 h(0, 0, 0, 1);
    if (const SIM_Geometry *geo = object->getGeometry())
    {
        const int n = getPoint();
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        if (gdp && n >= 0 && n < gdp->getNumPoints())
            h = gdp->points()(n)->getPos();
        gdh.unlock(gdp);
    }
    UT_DMatrix4 xform;
    SIMgetGeometryTransform(xform, *object);
    return UT_Vector3(rowVecMult(h, xform));
}

bool
SIM_ConAnchorObjPointRot::buildUpOutFrame(const UT_Vector3 &up, const UT_Vector3 &out,
                                          UT_DMatrix4 &frame)
{
    UT_Vector3 o = out;
    o.normalize();
    // Written as a negated comparison so that a NaN length is refused along with a zero one.
    const fpreal32 oo = o.dot(o);
    if (!(oo > std::numeric_limits<fpreal32>::min()))
        return false;
    // Removes from up its part along out. With out (0, 0, 2) and up (0, 1, 1), o is (0, 0, 1) and
    // u becomes (0, 1, 0). The test below compares squared lengths, so 1e-10 refuses an up within
    // about 1e-5 radians of out, whatever the length of up.
    UT_Vector3 u = up - o * (up.dot(o) / oo);
    // Up along out (or zero) leaves no direction across it.
    if (!(u.length2() > 1e-10f * up.length2()) || !(up.length2() > 0))
        return false;
    u.normalize();
    // For u (0, 1, 0) and o (0, 0, 1) this gives (1, 0, 0), a right-handed frame. The axes fill
    // the rows because vectors are multiplied from the left.
    const UT_Vector3 x = u.cross(o);
    frame = UT_DMatrix4(x.x(), x.y(), x.z(), 0, u.x(), u.y(), u.z(), 0, o.x(), o.y(), o.z(), 0, 0,
                        0, 0, 1);
    return true;
}

UT_Quaternion
SIM_ConAnchorObjPointRot::getOrientationSubclass(const SIM_Time &t) const
{
    const UT_Quaternion q = eulerToQuaternion(getOptions().getOptionV3("r"));
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return q;
    UT_DMatrix4 m;
    SIMgetPositionTransform(m, *object);
    if (const SIM_Geometry *geo = object->getGeometry())
    {
        const int n = getPoint();
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        if (gdp)
        {
            UT_DMatrix4 gxform;
            geo->getTransform(gxform);
            // With row vectors the left factor acts first, so the geometry's transform goes before
            // the object's position; the point's frame is later put in front of both.
            m = gxform * m;
            if (n >= 0 && n < gdp->getNumPoints())
            {
                const GEO_Point *pt = gdp->points()(n);
                UT_String name;
                getOptions().getOptionS("orientattribname", name);
                // The size is in bytes: 16 for the four floats of a quaternion, and 12 for the
                // three of a vector further down.
                const int orientoff =
                    name.isstring() ? gdp->pointAttribs().getOffset(name, 16, GB_ATTRIB_FLOAT)
                                    : -1;
                // An orient attribute takes precedence; up and out are looked up only when it is
                // unnamed or not found.
                if (orientoff >= 0)
                {
                    const UT_Quaternion pq(pt->castAttribData<fpreal32>(orientoff));
                    UT_DMatrix4 qm;
                    pq.getTransformMatrix(qm);
                    m = qm * m;
                }
                else
                {
                    UT_String upname, outname;
                    getOptions().getOptionS("upattribname", upname);
                    getOptions().getOptionS("outattribname", outname);
                    const int upoff =
                        upname.isstring()
                            ? gdp->pointAttribs().getOffset(upname, 12, GB_ATTRIB_VECTOR)
                            : -1;
                    const int outoff =
                        outname.isstring()
                            ? gdp->pointAttribs().getOffset(outname, 12, GB_ATTRIB_VECTOR)
                            : -1;
                    UT_DMatrix4 frame;
                    // The offsets are tested first because they index the point's data. If either
                    // is missing or the two directions give no frame, m keeps just the object's
                    // transforms.
                    if (upoff >= 0 && outoff >= 0 &&
                        buildUpOutFrame(UT_Vector3(pt->castAttribData<fpreal32>(upoff)),
                                        UT_Vector3(pt->castAttribData<fpreal32>(outoff)), frame))
                        m = frame * m;
                }
            }
        }
        gdh.unlock(gdp);
    }
    UT_DMatrix3 rot;
    m.extractRotate(rot);
    UT_Quaternion result;
    result.updateFromRotationMatrix(rot);
    // Quaternion products depend on order: q on the right makes "r" a turn within the frame found
    // above.
    result *= q;
    return result;
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConAnchorObjPointRot, SIM_ConAnchorObjRotational)
