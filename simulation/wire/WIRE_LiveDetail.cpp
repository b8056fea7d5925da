/*
 * Binds a wire object's writable geometry to its rest input and prepares that geometry for
 * solving. initialize finds or creates the live copy, checks it against the input, appends the
 * state attributes and then builds a temporary WIRE_LiveDetail to fill in mass, orientation and
 * rigid motion. The constructor looks up the byte offsets once, so attributes have to be appended
 * before an instance is made. Point reads and writes go through those offsets, and a negative
 * offset means the attribute is absent. Velocities are stored in geometry space, so code that
 * mixes them with world-space motion converts with toWorld and toObject.
 */
#include "WIRE_LiveDetail.h"

#include "GB_AttribType.h"
#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_DetailHandleAutoWriteLock.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "SIM_Solver.h"
#include "SIM_Utils.h"
#include "UT_Matrix3.h"
#include "UT_Vector4.h"

const UT_Vector3 WIRE_LiveDetail::myZero(0, 0, 0);

namespace
{
// Appended by initialize when externalForces is set; finternal and tinternal are not listed
// because internalForces governs them.
const char *const theVectorForces[] = {"fexternal", "texternal", "fcollision", "fconstraint",
                                       "tconstraint"};

// Asks for a 12-byte vector, three 4-byte floats, which is the layout getVector and setVector read
// and write.
int
vectorOffset(const GU_Detail *gdp, const char *name)
{
    return gdp->pointAttribs().getOffset(name, 12, GB_ATTRIB_VECTOR);
}

const char *
velocityName()
{
    return GEO_Detail::getStdAttributeName(GEO_ATTRIBUTE_VELOCITY);
}
} // namespace

// The offsets are taken from live as it is now and not looked up again, so a change to its point
// attributes calls for a new instance. live is borrowed and has to stay valid while this object is
// used.
WIRE_LiveDetail::WIRE_LiveDetail(SIM_Object &object, GU_Detail *live, const GU_Detail *input)
    : WIRE_InputDetail(object, input), myLive(live)
{
    SIMgetGeometryTransform(myTransform, object);
    // invert works in place, so the transform is copied first. The conjugate below is made the
    // same way; for a unit quaternion it is the inverse rotation.
    myInverse = myTransform;
    myInverse.invert();
    UT_DMatrix3 rot;
    myTransform.extractRotate(rot);
    myRotation.updateFromRotationMatrix(rot);
    myRotationConj = myRotation;
    myRotationConj.conjugate();

    const GB_AttributeDict &a = live->pointAttribs();
    myMassOffset = a.getOffset("mass", 4, GB_ATTRIB_FLOAT);
    myVelocityOffset = vectorOffset(live, velocityName());
    myOrientOffset = a.getOffset("orient", 16, GB_ATTRIB_FLOAT);
    myAngVelOffset = vectorOffset(live, "angvel");
    myFExternal = vectorOffset(live, "fexternal");
    myTExternal = vectorOffset(live, "texternal");
    myFInternal = vectorOffset(live, "finternal");
    myTInternal = vectorOffset(live, "tinternal");
    myFCollision = vectorOffset(live, "fcollision");
    myFConstraint = vectorOffset(live, "fconstraint");
    myTConstraint = vectorOffset(live, "tconstraint");
}

// Compares counts, primitive by primitive in order, and does not look at which points the vertices
// use. Two curves of 3 and 5 vertices do not match two of 4 and 4, though the totals agree.
bool
WIRE_LiveDetail::hasCompatibleTopologies(const GU_Detail &a, const GU_Detail &b)
{
    if (a.points().entries() != b.points().entries() ||
        a.primitives().entries() != b.primitives().entries())
        return false;
    for (int i = 0; i < a.primitives().entries(); ++i)
        if (a.primitives()(i)->getVertexCount() != b.primitives()(i)->getVertexCount())
            return false;
    return true;
}

bool
WIRE_LiveDetail::initialize(SIM_Engine &engine, SIM_Solver *solver, SIM_Object &object,
                            bool internalForces, bool externalForces)
{
    // Has to be asked before createNamedSubData, after which the sub-data exists and a new copy
    // could no longer be told from an old one.
    const bool fresh = !object.getConstNamedSubData("Geometry");
    SIM_GeometryCopy *copy = static_cast<SIM_GeometryCopy *>(SIM_Data::castPointerToType(
        object.createNamedSubData("Geometry", "SIM_GeometryCopy",
                                  SIM_SUBDATA_RETURN_EXISTING | SIM_SUBDATA_COPY_REPLACED),
        "SIM_GeometryCopy"));
    const SIM_Geometry *input = static_cast<const SIM_Geometry *>(
        SIM_Data::castConstPointerToType(object.getConstNamedSubData("InputGeometry"),
                                         "SIM_Geometry"));
    if (!input)
    {
        engine.addError(&object, solver, 2, "InputGeometry", UT_ERROR_ERROR);
        return false;
    }
    if (!copy)
    {
        engine.addError(&object, solver, 2, "Geometry", UT_ERROR_ERROR);
        return false;
    }

    // Both returns below this point call releaseGeometry on the copy, to match lockGeometry here.
    GU_DetailHandleAutoWriteLock liveLock(copy->lockGeometry());
    GU_DetailHandleAutoReadLock inputLock(GU_ConstDetailHandle(input->getGeometry()));
    GU_Detail *live = liveLock.getGdp();
    const GU_Detail *in = inputLock.getGdp();
    // a copy made here starts as the input
    if (fresh && live && in)
        live->duplicate(*in);
    // The base class works on the input while results go to the live point of the same index, so
    // differing counts stop here, before attributes are added.
    if (!live || !in || !hasCompatibleTopologies(*live, *in))
    {
        copy->releaseGeometry();
        engine.addError(&object, solver, 16, "Geometry and InputGeometry", UT_ERROR_ERROR);
        return false;
    }

    GB_AttributeDict &attribs = live->pointAttribs();
    // Taken before the append below; afterwards orient is present either way, and orientations
    // that came with the geometry would be overwritten or defaults left unset.
    const bool hadOrient = attribs.getOffset("orient", 16, GB_ATTRIB_FLOAT) >= 0;
    const UT_Quaternion ident;
    const fpreal32 zeroMass = 0;
    attribs.append(velocityName(), 12, GB_ATTRIB_VECTOR, myZero.data());
    attribs.append("orient", 16, GB_ATTRIB_FLOAT, ident.data());
    attribs.append("angvel", 12, GB_ATTRIB_VECTOR, myZero.data());
    attribs.append("mass", 4, GB_ATTRIB_FLOAT, &zeroMass);
    if (internalForces)
    {
        attribs.append("finternal", 12, GB_ATTRIB_VECTOR, myZero.data());
        attribs.append("tinternal", 12, GB_ATTRIB_VECTOR, myZero.data());
    }
    if (externalForces)
        for (const char *name : theVectorForces)
            attribs.append(name, 12, GB_ATTRIB_VECTOR, myZero.data());

    {
        // Built only now, so that its constructor finds the attributes appended above. Masses are
        // rewritten even when the geometry brought its own.
        WIRE_LiveDetail detail(object, live, in);
        const int npts = detail.getNumPoints();
        for (int i = 0; i < npts; ++i)
            *detail.getPoint(i)->castAttribData<fpreal32>(detail.myMassOffset) =
                detail.getMass(i);
        // The conjugate undoes the geometry's rotation, so a wire without its own orient starts
        // with the identity orientation in world space.
        if (!hadOrient)
            for (int i = 0; i < npts; ++i)
                detail.setOrient(i, detail.myRotationConj * ident);

        if (const SIM_Position *pos = object.getPositionForGeometry("Geometry"))
        {
            UT_Vector3 c, pivot;
            pos->getPosition(c);
            pos->getPivot(pivot);
            // The rigid motion turns about position plus pivot.
            c += pivot;
            UT_Vector3 vel(0, 0, 0), w(0, 0, 0), wdeg(0, 0, 0);
            if (const SIM_Motion *motion = static_cast<const SIM_Motion *>(
                    SIM_Data::castConstPointerToType(pos, "SIM_Motion")))
            {
                vel = motion->getOptions().getOptionV3("vel");
                wdeg = motion->getOptions().getOptionV3("angvel");
                // The cross product below needs radians while the angvel attribute is in degrees,
                // so both are kept: 90 degrees/s gives w = 1.5708 and wdeg = 90.
                w = wdeg;
                w.degToRad();
                wdeg = w * 57.29578f;
            }
            for (int i = 0; i < npts; ++i)
            {
                const UT_Vector4 pw = rowVecMult(detail.getPoint(i)->getPos(), detail.myTransform);
                const UT_Vector3 r = UT_Vector3(pw.x(), pw.y(), pw.z()) - c;
                // For w = (0, 0, 1.5708) and r = (2, 0, 0) the cross product is (0, 3.1416, 0),
                // which is added to vel.
                const UT_Vector3 vrigid = vel + w.cross(r);
                const UT_Vector3 v = detail.getVector(detail.myVelocityOffset, i);
                // The rigid motion is added to the velocity the point already has, so running
                // initialize twice on the same geometry would add it twice.
                detail.setVector(detail.myVelocityOffset, i,
                                 detail.toObject(vrigid + detail.toWorld(v)));
                const UT_Vector3 av = detail.getVector(detail.myAngVelOffset, i);
                detail.setVector(detail.myAngVelOffset, i,
                                 detail.toObject(detail.toWorld(av) + wdeg));
            }
        }
    }
    copy->releaseGeometry();
    return true;
}

// Mass, velocity, orient and angvel are not in the list, because they carry the wire's state from
// one substep to the next.
void
WIRE_LiveDetail::clearForces()
{
    const int offsets[] = {myFInternal, myTInternal,   myFExternal,  myTExternal,
                           myFCollision, myFConstraint, myTConstraint};
    const int npts = getNumPoints();
    for (int off : offsets)
        if (off >= 0)
            for (int i = 0; i < npts; ++i)
                setVector(off, i, myZero);
}

int
WIRE_LiveDetail::getNumPoints() const
{
    return myLive->points().entries();
}

GEO_Point *
WIRE_LiveDetail::getPoint(int point) const
{
    return myLive->points()(point);
}

// The point index is not checked; callers have to keep it from 0 to getNumPoints() - 1.
UT_Vector3
WIRE_LiveDetail::getVector(int offset, int point) const
{
    if (offset < 0)
        return myZero;
    const fpreal32 *v = getPoint(point)->castAttribData<fpreal32>(offset);
    return UT_Vector3(v[0], v[1], v[2]);
}

// Const although it writes: the change goes to the geometry behind myLive, not to this object, so
// the solver can store through a const reference.
void
WIRE_LiveDetail::setVector(int offset, int point, const UT_Vector3 &v) const
{
    if (offset < 0)
        return;
    fpreal32 *d = getPoint(point)->castAttribData<fpreal32>(offset);
    d[0] = v.x();
    d[1] = v.y();
    d[2] = v.z();
}

fpreal32
WIRE_LiveDetail::getFloat(int offset, int point) const
{
    return offset < 0 ? 0.0f : *getPoint(point)->castAttribData<fpreal32>(offset);
}

UT_Quaternion
WIRE_LiveDetail::getOrient(int point) const
{
    if (myOrientOffset < 0)
        return UT_Quaternion();
    return UT_Quaternion(getPoint(point)->castAttribData<fpreal32>(myOrientOffset));
}

void
WIRE_LiveDetail::setOrient(int point, const UT_Quaternion &q) const
{
    if (myOrientOffset < 0)
        return;
    fpreal32 *d = getPoint(point)->castAttribData<fpreal32>(myOrientOffset);
    for (int c = 0; c < 4; ++c)
        d[c] = q(c);
}

// Uses the 3x3 part alone, without translation, so it suits directions and velocities. Positions
// go through rowVecMult with the full matrix, as in initialize.
UT_Vector3
WIRE_LiveDetail::toWorld(const UT_Vector3 &v) const
{
    return rowVecMult3(v, myTransform);
}

// Uses the inverse matrix rather than the conjugate rotation, so scale is undone too and
// toObject(toWorld(v)) gives v back up to rounding.
UT_Vector3
WIRE_LiveDetail::toObject(const UT_Vector3 &v) const
{
    return rowVecMult3(v, myInverse);
}
