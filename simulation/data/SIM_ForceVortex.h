#ifndef SIM_FORCEVORTEX_H
#define SIM_FORCEVORTEX_H

// Makes points orbit the open polylines and curves of the attached
// geometry.  Point attributes give each vertex's orbit: radius, speed
// (linear or angular in degrees per second), optional axis direction,
// maximum distance and lift.  Orbits are interpolated between vertices at
// "density" samples per unit length; a point is pushed by the single
// sample whose circle passes nearest to it: a drag toward the orbit's
// speed, a centripetal term and a lift along the axis.  Sets of points are
// evaluated as threaded jobs.

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GEO_Point;
class GEO_Primitive;
class GU_Detail;
class GU_RayIntersect;
class SIM_Geometry;
class sim_VortexOrbits;

class SIM_ForceVortex : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceVortexDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceVortex(const SIM_DataFactory *factory);
    ~SIM_ForceVortex() override;

    // The guide: the curves with their orbit circles, one geometry for the first root shown;
    // nothing without curves.
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    // The orbit force (N) of the nearest curve sample for one point, and for a set of points in
    // parallel jobs (false when the arrays' lengths differ); no torque.
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                          const fpreal32 mass, UT_Vector3 &force,
                          UT_Vector3 &torque) const override;
    bool getForceSetSubclass(const SIM_Object &object, const UT_Vector3Array &positions,
                             const UT_Vector3Array &velocities, const UT_Vector3Array &angvels,
                             const UT_FloatArray &masses, UT_Vector3Array &forces,
                             UT_Vector3Array &torques) const override;

    // The arguments of one job of a set: positions, velocities, masses, forces, torques, orbits.
    typedef std::tuple<const UT_Vector3Array &, const UT_Vector3Array &, const UT_FloatArray &,
                       UT_Vector3Array &, UT_Vector3Array &, const sim_VortexOrbits *>
        ForceSetArgs;
    // One job's share of a set: the orbits (null when the force has no
    // usable curves) are shared by every job.
    void calculateForceSetPartial(const UT_Vector3Array &positions,
                                  const UT_Vector3Array &velocities,
                                  const UT_FloatArray &masses, UT_Vector3Array &forces,
                                  UT_Vector3Array &torques, const sim_VortexOrbits *orbits,
                                  const UT_JobInfo &info) const;
    UT_INVOKE_PARTIAL_CONST(calculateForceSet, ForceSetArgs)

    // The record of vertex i of a curve; false when it cannot be placed (no
    // such vertex, or a lone polygon vertex with no neighbour to aim at).
    bool getPointData(const GEO_Primitive *&prim, const GU_RayIntersect &isect,
                      const UT_DMatrix4 &xform, int diroff, int radoff, int maxdoff, int i,
                      int fallback, const GEO_Point *&pt, UT_Vector3 &pos, UT_Vector3 &dir,
                      fpreal32 &u, fpreal32 &radius, fpreal32 &maxdist, UT_Quaternion &orient,
                      fpreal32 uscale) const;
    // The point of vertex b minus that of vertex a, as stored.
    static UT_Vector3 getPolyOrbitalDirection(const GEO_Primitive *prim, int a, int b);

    // One circle of radius r about the axis of orient at c, and a second of
    // radius rmax unless that is within 1e-5 of zero.
    void createCircleGuide(GU_Detail *gdp, const UT_Vector3 &c, const UT_Quaternion &orient,
                           fpreal32 r, fpreal32 rmax, int divisions, int coloroffset,
                           const UT_Vector3 &color) const;

private:
    const SIM_Geometry *getCurveGeometry() const;
    const GU_RayIntersect *getIntersect(const SIM_Geometry &geo) const;
    // The vertex records of every curve taking part; with samples, also
    // the force parameters and the sample table.
    void buildOrbits(const GU_Detail &gdp, const GU_RayIntersect &isect, const UT_DMatrix4 &xform,
                     int radoff, int veloff, int diroff, int maxdoff, int liftoff, int fallback,
                     bool samples, sim_VortexOrbits &orbits) const;
    // The orbits of an evaluation: false without curves, radius and speed
    // attributes or intersector.  gdp is the geometry, read-locked by the
    // caller until the orbits are no longer used.
    bool getEvaluationOrbits(const GU_Detail *gdp, const SIM_Geometry &geo,
                             sim_VortexOrbits &orbits) const;

    SIM_DECLARE_DATATYPE(SIM_ForceVortex)
};

#endif
