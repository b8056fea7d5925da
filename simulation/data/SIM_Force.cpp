/*
 * Supplies the default behaviour that concrete forces inherit, and runs a force over the points of
 * a geometry. The point hook is the root: the default disc and ball hooks call getForce, which
 * dispatches to the derived class, and scale what comes back. getPointForces also ends in
 * getForce, once a point, and hands each result to a callback. A derived class can therefore
 * override getForceSubclass alone, calling applyNoise itself where noise sub-data should count.
 */
#include "SIM_Force.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Motion.h"
#include "SIM_Noise.h"
#include "SIM_PointForceCallback.h"
#include "SIM_Position.h"
#include "UT_Matrix.h"

#include <cmath>

namespace
{
// The immediate noise sub-data of a force, in sub-data order.
void
noisesOf(const SIM_Data &data, UT_PtrArray<const SIM_Noise *> &noises)
{
    // Asked once a point: a force without sub-data has no filter to run.
    if (data.getNumSubData() == 0)
        return;
    SIM_ConstDataArray found;
    data.filterConstSubData(found, nullptr, SIM_DataFilterByType("SIM_Noise"), nullptr,
                            SIM_DataFilterNone());
    for (int i = 0; i < (int)found.entries(); ++i)
        noises.append(static_cast<const SIM_Noise *>(found(i)->getConstPointerToType("SIM_Noise")));
}
} // namespace

SIM_Force::SIM_Force(const SIM_DataFactory *factory) : SIM_Data(factory) {}

SIM_Force::~SIM_Force() {}

void
SIM_Force::getForceJacobian(const SIM_Object &object, const UT_Vector3 &position,
                            const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                            const fpreal32 mass, UT_Matrix &dfdx, UT_Matrix &dfdv) const
{
    dfdx.init(1, 6, 1, 6);
    // Cleared here so that a hook can write just the blocks it knows; one that writes nothing
    // reports no dependence on position or velocity.
    dfdx.zero(1, 6, 1, 6);
    dfdv.init(1, 6, 1, 6);
    dfdv.zero(1, 6, 1, 6);
    getForceJacobianSubclass(object, position, velocity, angvel, mass, dfdx, dfdv);
}

void
SIM_Force::getPointForces(SIM_PointForceCallback &callback, const SIM_Object &object,
                          const GU_ConstDetailHandle &gdh, const UT_DMatrix4 &xform,
                          const SIM_Position *position, const SIM_Motion *motion,
                          const bool worldspace) const
{
    // With a null handle, or a lock that yields no detail, the callback is not called at all.
    if (gdh.isNull())
        return;
    GU_DetailHandleAutoReadLock lock(gdh);
    const GU_Detail *gdp = lock.getGdp();
    if (!gdp)
        return;

    // Points are multiplied as row vectors, so the left factor applies first: xform, then the
    // position's transform.
    UT_DMatrix4 m = xform;
    if (position)
    {
        UT_DMatrix4 pm;
        position->getTransform(pm);
        m = m * pm;
    }
    // A singular transform keeps velocities as they are.
    UT_DMatrix4 minv;
    // Preset because the outcome of invert is not checked.
    minv.identity();
    m.invert(minv);

    // A missing attribute shows as a negative offset, which the loop tests before it reads through
    // it.
    const GB_AttributeDict *dict = gdp->getAttribDict(GEO_POINT_DICT);
    const int massoff = dict ? dict->getOffset(GEO_Detail::getStdAttributeName(GEO_ATTRIBUTE_MASS),
                                               (int)sizeof(fpreal32), GB_ATTRIB_FLOAT)
                             : -1;
    const int veloff = gdp->findVelocityAttribute(GEO_POINT_DICT);

    UT_Vector3 w(0, 0, 0);
    if (motion)
    {
        // The option holds degrees while getForce takes radians; every point gets this same
        // angular velocity.
        w = motion->getOptions().getOptionV3("angvel");
        w.degToRad();
    }

    const GEO_PointList &pts = gdp->points();
    const int n = pts.entries();
    for (int i = 0; i < n; ++i)
    {
        const GEO_Point *pt = pts(i);
        const UT_Vector4 &p4 = pt->getPos();
        UT_Vector3 p(p4.x(), p4.y(), p4.z());
        UT_Vector3 v(0, 0, 0);
        if (veloff >= 0)
            v = *pt->castAttribData<UT_Vector3>(veloff);
        // For a pure rotation, a column product with the inverse equals a row product with m, so
        // the velocity turns the same way as the position.
        v = colVecMult3(minv, v);
        if (motion)
            v += motion->getVelocityAtPosition(p);
        p = rowVecMult(p, m);
        const fpreal32 mass = massoff >= 0 ? *pt->castAttribData<fpreal32>(massoff) : 1.0f;

        UT_Vector3 force, torque;
        getForce(object, p, v, w, mass, force, torque);
        if (!worldspace)
        {
            // A column product with m itself turns the opposite way: if m rotates x onto y, a
            // world force along y comes back along x.
            force = colVecMult3(m, force);
            torque = colVecMult3(m, torque);
        }
        callback.forceCallback(pt->getNum(), force, torque);
    }
}

void
SIM_Force::applyNoise(const UT_Vector3 &pos, UT_Vector3 &force) const
{
    UT_PtrArray<const SIM_Noise *> noises;
    noisesOf(*this, noises);
    for (int i = 0; i < (int)noises.entries(); ++i)
    {
        UT_Vector3 n;
        noises(i)->getNoise(pos, n);
        // Several noises multiply up: force (2, 4, 6) under (0.5, 1, 1) and (1, 0.5, 0) becomes
        // (1, 2, 0).
        force *= n;
    }
}

void
SIM_Force::applyNoise(const UT_Vector3 &pos, UT_Vector3 &force, UT_Vector3 &torque) const
{
    UT_PtrArray<const SIM_Noise *> noises;
    noisesOf(*this, noises);
    for (int i = 0; i < (int)noises.entries(); ++i)
    {
        UT_Vector3 n;
        // Sampled once per noise, so force and torque get the same factors.
        noises(i)->getNoise(pos, n);
        force *= n;
        torque *= n;
    }
}

void
SIM_Force::getForceSubclass(const SIM_Object &, const UT_Vector3 &, const UT_Vector3 &,
                            const UT_Vector3 &, const fpreal32, UT_Vector3 &force,
                            UT_Vector3 &torque) const
{
    force.assign(0, 0, 0);
    torque.assign(0, 0, 0);
}

bool
SIM_Force::getForceSetSubclass(const SIM_Object &, const UT_Vector3Array &, const UT_Vector3Array &,
                               const UT_Vector3Array &, const UT_FloatArray &, UT_Vector3Array &,
                               UT_Vector3Array &) const
{
    return false;
}

void
SIM_Force::getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                    const UT_Vector3 &, const fpreal32 radius,
                                    const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                    const fpreal32 mass, UT_Vector3 &force,
                                    UT_Vector3 &torque) const
{
    // This reaches the derived class's point hook. A point hook that itself calls getForceOnCircle
    // needs its own circle hook, or the two would call each other without end.
    getForce(object, position, velocity, angvel, mass, force, torque);
    const fpreal32 area = (fpreal32)((fpreal64)radius * (fpreal64)radius * M_PI);
    force *= area;
    torque *= area;
}

void
SIM_Force::getForceOnSphereSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                    const fpreal32 radius, const UT_Vector3 &velocity,
                                    const UT_Vector3 &angvel, const fpreal32 mass,
                                    UT_Vector3 &force, UT_Vector3 &torque) const
{
    getForce(object, position, velocity, angvel, mass, force, torque);
    const fpreal64 r = radius;
    // Radius 2 gives 8 * 4.18879, about 33.51.
    const fpreal32 volume = (fpreal32)(r * (r * 4.1887902047863905 * r));
    force *= volume;
    torque *= volume;
}

void
SIM_Force::getForceJacobianSubclass(const SIM_Object &, const UT_Vector3 &, const UT_Vector3 &,
                                    const UT_Vector3 &, const fpreal32, UT_Matrix &,
                                    UT_Matrix &) const
{
}

int
SIM_Force::getOptimalForceSamplingSubclass() const
{
    return SIM_FORCE_SAMPLE_POINT;
}

SIM_IMPLEMENT_CLASSTYPE(SIM_Force, SIM_Data)
