// Velocity and point queries of SIM_Object.
#include "SIM_Object.h"

#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "GU_SDF.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_PointTree.h"
#include "SIM_Position.h"
#include "SIM_SDF.h"
#include "SIM_Solver.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"

#include <cfloat>
#include <mutex>

namespace
{
// Representations are made and built under one lock, so queries running on
// several jobs never build the same one at once.
std::mutex theRepresentationLock;

// Finds or makes the named representation and has it initialised before handing it out. The lock
// spans both steps, so a caller of this function does not receive one that another job is still
// filling here.
const SIM_Data *
simBuiltRepresentation(const SIM_Geometry &geometry, const char *name, const char *type)
{
    std::lock_guard<std::mutex> guard(theRepresentationLock);
    const SIM_Data *rep = geometry.getOrCreateAlternateRepresentation(name, type);
    if (rep)
        rep->initAlternateRepresentation();
    return rep;
}

// The tree stays owned by the geometry's representation, so the pointer is only borrowed.
const GEO_PointTree *
simPointTree(const SIM_Geometry &geometry)
{
    const SIM_PointTree *tree = static_cast<const SIM_PointTree *>(SIM_Data::castConstPointerToType(
        simBuiltRepresentation(geometry, "PointTree", "SIM_PointTree"), "SIM_PointTree"));
    return tree ? tree->getTree() : nullptr;
}

const GU_SDF *
simVolume(const SIM_Geometry &geometry)
{
    // The cast checks the type by name before the static_cast relies on it; a null result is
    // passed on as no volume.
    const SIM_SDF *sdf = static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
        simBuiltRepresentation(geometry, "Volume", "SIM_SDF"), "SIM_SDF"));
    return sdf ? &sdf->getSDF() : nullptr;
}

// The rigid motion's velocity at a world position; false when the
// position is no motion.  Motion data is not a type of this library yet,
// so no position moves.
bool
simMotionVelocity(const SIM_Position *, const UT_Vector3 &, UT_Vector3 &velocity)
{
    velocity.assign(0, 0, 0);
    return false;
}

// Geometry space to world space: the geometry's transform, then the
// position's.
void
simPointTransform(const SIM_Geometry &geometry, const SIM_Position *position, UT_DMatrix4 &xform)
{
    geometry.getTransform(xform);
    if (position)
    {
        UT_DMatrix4 placed;
        position->getTransform(placed);
        // Points are row vectors multiplied from the left, so the left factor, the geometry's
        // transform, acts first.
        xform = xform * placed;
    }
}

UT_Vector3
simPointPos(const GU_Detail &gdp, int ptnum)
{
    // The fourth component is dropped, not divided by.
    const UT_Vector4 &p = gdp.points()(ptnum)->getPos();
    return UT_Vector3(p.x(), p.y(), p.z());
}

// Reads three consecutive floats at the offset, so callers first check that the attribute lookup
// gave an offset of 0 or more.
UT_Vector3
simPointVector(const GU_Detail &gdp, int ptnum, int offset)
{
    const fpreal32 *v = gdp.points()(ptnum)->castAttribData<fpreal32>(offset);
    return UT_Vector3(v[0], v[1], v[2]);
}
} // namespace

// Carries the world position into the object's space, asks getLocalVelocityAtPosition for the
// deformation there, and turns the answer back to world axes before adding it to the rigid part.
UT_Vector3
SIM_Object::getVelocityAtPosition(const UT_Vector3 &worldpos, bool usesdfvelocity,
                                  bool usepointvelocity) const
{
    const SIM_Position *position = getPosition();
    UT_Vector3 v;
    simMotionVelocity(position, worldpos, v);
    // Without a deformation request, no transform is inverted and no volume or point tree is
    // built.
    if (!usesdfvelocity && !usepointvelocity)
        return v;
    UT_Vector3 q = worldpos;
    if (position)
    {
        UT_DMatrix4 inverse;
        position->getInverseTransform(inverse);
        q = q * inverse;
    }
    UT_Vector3 d = getLocalVelocityAtPosition(q, usesdfvelocity, usepointvelocity);
    if (position)
    {
        UT_Quaternion orient;
        position->getOrientation(orient);
        UT_DMatrix3 rotation;
        orient.getRotationMatrix(rotation);
        // A velocity is a direction, so only the rotation applies. With an unrotated object at
        // (10,0,0), world point (12,0,0) is queried at (2,0,0), and a deformation of (0,1,0) comes
        // back unchanged instead of gaining the offset of 10.
        d = d * rotation;
    }
    return v + d;
}

UT_Vector3
SIM_Object::getLocalVelocityAtPosition(const UT_Vector3 &localpos, bool usesdfvelocity,
                                       bool usepointvelocity) const
{
    // The volume wins when both are asked for, and a zero from it does not fall back to the
    // points.
    if (usesdfvelocity)
        return getSDFVelocity(localpos);
    if (usepointvelocity)
        return getPointVelocity(localpos);
    return UT_Vector3(0, 0, 0);
}

// Measures the distance to the surface at the same spot in the current volume and in that of one
// step earlier, and takes the change as speed along the current gradient.
UT_Vector3
SIM_Object::getSDFVelocity(const UT_Vector3 &pos) const
{
    const UT_Vector3 zero(0, 0, 0);
    const SIM_Engine &engine = getEngine();
    const SIM_Object *previous = engine.getObjectAtTime(
        *this, engine.getSimulationTime() - engine.getTimeStep(), false);
    const SIM_Geometry *geometry = getGeometry();
    const SIM_Geometry *oldGeometry = previous ? previous->getGeometry() : nullptr;
    // An object without geometry one step back has nothing to compare with and counts as not
    // deforming.
    if (!geometry || !oldGeometry)
        return zero;
    const GU_SDF *now = simVolume(*geometry);
    const GU_SDF *before = simVolume(*oldGeometry);
    if (!now || !before)
        return zero;
    const float d1 = now->getDistance(pos);
    const float d0 = before->getDistance(pos);
    UT_Vector3 n = now->getGradient(pos);
    const float len2 = n.length2();
    // A gradient of almost no length is left as it is, because dividing by that length would blow
    // it up.
    if (len2 > FLT_MIN && len2 != 1.0f)
        n *= 1.0f / std::sqrt(len2);
    // A distance of 0.5 before and 0.3 now, with a step of 0.1 s, gives 2 m/s along the gradient.
    return n * ((d0 - d1) * (1.0f / (float)engine.getTimeStep()));
}

// Takes the nearest point's velocity attribute when the geometry has one, and otherwise derives
// the velocity from how far the point moved since the previous step.
UT_Vector3
SIM_Object::getPointVelocity(const UT_Vector3 &pos) const
{
    const UT_Vector3 zero(0, 0, 0);
    const SIM_Geometry *geometry = getGeometry();
    if (!geometry)
        return zero;
    GU_DetailHandle gdh = geometry->getGeometry();
    if (gdh.isNull())
        return zero;
    const GEO_PointTree *tree = simPointTree(*geometry);
    const int i = tree ? tree->findNearestIdx(pos) : -1;
    if (i < 0)
        return zero;
    UT_DMatrix4 xform;
    geometry->getTransform(xform);

    UT_Vector3 result = zero;
    const GU_Detail *gdp = gdh.readLock();
    // The index came from the tree, so it is checked against the locked detail before use.
    if (!gdp || i >= gdp->getNumPoints())
    {
        gdh.unlock(gdp);
        return zero;
    }
    const int offset = gdp->findVelocityAttribute(GEO_POINT_DICT);
    if (offset >= 0)
    {
        // The 3x3 part keeps rotation and scale but drops the translation, which must not shift a
        // velocity.
        result = simPointVector(*gdp, i, offset) * UT_DMatrix3(xform);
        gdh.unlock(gdp);
        return result;
    }
    // The position is copied out, so the lock can be released before the earlier geometry is read.
    const UT_Vector3 current = simPointPos(*gdp, i) * xform;
    gdh.unlock(gdp);

    const SIM_Engine &engine = getEngine();
    const SIM_Object *previous = engine.getObjectAtTime(
        *this, engine.getSimulationTime() - engine.getTimeStep(), false);
    const SIM_Geometry *oldGeometry = previous ? previous->getGeometry() : nullptr;
    if (!oldGeometry)
        return zero;
    GU_DetailHandle oldHandle = oldGeometry->getGeometry();
    const GU_Detail *oldGdp = oldHandle.readLock();
    // Points are paired by number; one whose number did not exist a step ago keeps the zero
    // result.
    if (oldGdp && i < oldGdp->getNumPoints())
    {
        UT_DMatrix4 oldXform;
        oldGeometry->getTransform(oldXform);
        // Each position uses its own geometry's transform, so a change of that transform counts as
        // movement too. From x = 1.0 to 1.2 in 0.1 s gives 2 m/s.
        result = (current - simPointPos(*oldGdp, i) * oldXform) *
                 (1.0f / (float)engine.getTimeStep());
    }
    oldHandle.unlock(oldGdp);
    return result;
}

// Unlike getPointVelocity, this uses only the stored velocity attribute for deformation and does
// not compare with the previous step.
UT_Vector3
SIM_Object::getVelocityAtPoint(int ptnum) const
{
    UT_Vector3 v(0, 0, 0);
    const SIM_Geometry *geometry = getGeometry();
    if (!geometry)
        return v;
    GU_DetailHandle gdh = geometry->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    if (gdp && ptnum >= 0 && ptnum < gdp->getNumPoints())
    {
        const SIM_Position *position = getPosition();
        const bool motion = position && position->getConstPointerToType("SIM_Motion");
        const int offset = gdp->findVelocityAttribute(GEO_POINT_DICT);
        if (motion || offset >= 0)
        {
            UT_DMatrix4 xform;
            simPointTransform(*geometry, position, xform);
            if (motion)
                simMotionVelocity(position, simPointPos(*gdp, ptnum) * xform, v);
            // The combined transform includes the object's position, so the attribute ends up in
            // world axes.
            if (offset >= 0)
                v += simPointVector(*gdp, ptnum, offset) * UT_DMatrix3(xform);
        }
    }
    gdh.unlock(gdp);
    return v;
}

UT_Vector3
SIM_Object::getPositionOfPoint(int ptnum) const
{
    UT_Vector3 p(0, 0, 0);
    const SIM_Geometry *geometry = getGeometry();
    if (!geometry)
        return p;
    GU_DetailHandle gdh = geometry->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    if (gdp && ptnum >= 0 && ptnum < gdp->getNumPoints())
    {
        UT_DMatrix4 xform;
        // A null position is fine here: the geometry's own transform then stands alone.
        simPointTransform(*geometry, getPosition(), xform);
        p = simPointPos(*gdp, ptnum) * xform;
    }
    gdh.unlock(gdp);
    return p;
}

int
SIM_Object::getNearestPoint(const UT_Vector3 &worldpos) const
{
    if (!myGeometry || myGeometry->getGeometry().isNull())
        return -1;
    UT_Vector3 q = worldpos;
    if (const SIM_Position *pos = getPosition())
    {
        UT_DMatrix4 inverse;
        pos->getInverseTransform(inverse);
        // This gives the same space in which getVelocityAtPosition makes its local queries.
        q = q * inverse;
    }
    const GEO_PointTree *tree = simPointTree(*myGeometry);
    return tree ? tree->findNearestIdx(q) : -1;
}

// The object's solver answers first, so it can apply its own rules; without one, the static lookup
// of SIM_Solver is used. Either result is narrowed to 32 bits.
fpreal32
SIM_Object::getPropertyAtPosition(const UT_Vector3 &pos, const SIM_Property &property) const
{
    if (const SIM_Solver *solver = getSolver())
        return (fpreal32)solver->getPropertyAtPosition(*this, pos, property);
    return (fpreal32)SIM_Solver::getPropertyAtPositionStatic(*this, pos, property);
}

fpreal32
SIM_Object::getPropertyAtPoint(int ptnum, const SIM_Property &property) const
{
    // The same choice as in getPropertyAtPosition, keyed by point number, which is passed on
    // unchecked.
    if (const SIM_Solver *solver = getSolver())
        return (fpreal32)solver->getPropertyAtPoint(*this, ptnum, property);
    return (fpreal32)SIM_Solver::getPropertyAtPointStatic(*this, ptnum, property);
}
