#ifndef GAS_PARTICLEFORCES_H
#define GAS_PARTICLEFORCES_H

// Grain contacts: every particle is a cluster of spheres from a prototype
// shape, placed by its position, "pscale" and "orient". Overlapping spheres
// of different grains, and spheres reaching into volume colliders, push
// with a damped Hertzian spring and a capped friction into "force" and
// "torque", optionally turned into "v" and "w".
//
// Friction is Coulomb friction with a tangential spring: each contact keeps
// its tangential displacement from step to step in the point attributes
// "contactkeys" (which contact each slot holds) and "contactshear", so that
// resting grains stick (up to the normal force) instead of creeping. A new
// contact feels only the viscous part, as a contact without history. The
// viscous part is held below what one step can take out of the contact's
// effective mass (with the grains' turning), so light grains do not
// tremble at rest.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_Vector3.h"

#include <tuple>
#include <vector>

class GU_Detail;

class GAS_ParticleForces : public GAS_SubSolver
{
public:
    // One sphere of a grain: its centre (m), radius (m) and owning grain point (-1 in a prototype).
    struct gas_GrainSphere
    {
        // Centre (m), in the prototype's space or the world's.
        UT_Vector3 myCenter;
        // Radius (m).
        float myRadius;
        // The grain's point number; -1 in a prototype.
        int myOwner;
    };
    // A grain's spheres: a prototype, or one placed for a point.
    class gas_GrainObject
    {
    public:
        // Nothing to release beyond the spheres.
        virtual ~gas_GrainObject() {}
        // Becomes the prototype placed by xform (radii scaled by its x axis's length), owned by
        // point owner.
        void instanceFrom(const gas_GrainObject &prototype, int owner, const UT_DMatrix4 &xform);

        // The spheres, and the point that owns them (-1 for a prototype).
        std::vector<gas_GrainSphere> mySpheres;
        int myOwner = -1;
    };
    // Contact slots per grain in "contactkeys" and "contactshear".
    static const int theContactSlots = 12;

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // The spheres of every grain, grain after grain, into mySpheres; grain
    // p's are mySpheres[myFirst[p]] .. mySpheres[myFirst[p + 1] - 1]. False
    // (no grains) without "pscale" or "orient".
    bool createGrainObjects(SIM_Object *obj, GU_Detail *gdp);
    // A prototype from the sphere primitives of a geometry; false without
    // geometry.
    static bool buildGrainFromGdp(const GU_Detail *gdp, gas_GrainObject &grain);
    // Files the spheres in cells of twice the largest radius and the pad.
    void buildGrid(float pad = 0);
    // The close pairs of the first n grains, kept while no sphere has moved
    // (or grown) by half the skin since they were found.
    void updateNear(int n);
    // Writes every grain's contact force and torque into "force" and "torque"; nothing without
    // them, "pscale", "v", "w" or grains.
    void calcForces(SIM_Object *obj, GU_Detail *gdp, SIM_Time timestep);
    // The contact law without history: a damped Hertzian normal force and a
    // viscous friction capped at it. penetration in m, relvel in m/s; the
    // stiffness is per m^1.5 of penetration, the damping per m/s and m^0.5,
    // the friction per m/s of sliding; point is not read.
    static UT_Vector3 computeRepulsiveForce(const UT_Vector3 &point, float penetration,
                                            const UT_Vector3 &normal, const UT_Vector3 &relvel,
                                            float stiffness, float damping, float friction);
    // The same with the contact's tangential displacement, turned into the
    // tangent plane: its spring adds k sqrt(pen) x shear to the friction
    // below the cap; shear (m) is then moved by the sliding over dt (s) and
    // held within the cap. The cap is the normal force, none when that
    // pulls: the friction never points along the sliding.
    static UT_Vector3 computeContactForce(float penetration, const UT_Vector3 &normal,
                                          const UT_Vector3 &relvel, float stiffness,
                                          float damping, float friction, float dt,
                                          UT_Vector3 &shear);

    // Job body: zeroes "force" and "torque" on this job's share of the points.
    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    // The job adapter of clearForcesPartial.
    UT_INVOKE_PARTIAL(clearForces, std::tuple<GU_Detail *>)
    // Job body: v += force / density * dt and w += torque / (density 0.4 pscale^2) * dt (m/s,
    // rad/s).
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
    // The job adapter of applyForcesPartial.
    UT_INVOKE_PARTIAL(applyForces, std::tuple<GU_Detail *, SIM_Time>)

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ParticleForces(const SIM_DataFactory *factory);
    ~GAS_ParticleForces() override;

    // Adds the grain contact forces of "geo" (and their velocity change with "computev") when
    // "dopressure" is on; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ParticleForces)

private:
    // Scratch kept between solves so that no step allocates anew.
    std::vector<gas_GrainSphere> mySpheres;
    std::vector<int> myFirst;
    // Sphere numbers by cell bucket (myBucketStart has a bucket's first),
    // the cell key of each sphere, and the bucket count less one.
    struct gas_FiledSphere
    {
        UT_Vector3 myCenter;
        float myRadius;
        int myOwner;
        int mySphere;
        uint64 myKey;
    };
    std::vector<int> myBucketStart;
    std::vector<gas_FiledSphere> myFiled;
    std::vector<uint64> mySphereKeys;
    uint64 myBucketMask = 0;
    // A box of cells indexed directly when it holds few enough cells, else
    // cells found through buckets.
    bool myDense = false;
    int64 myDims[3] = {0, 0, 0};
    float myCellSize = 0;
    UT_Vector3 myOrigin;
    std::vector<UT_Vector3> myX, myV, myW, myF, myT;
    // For each sphere the spheres of higher grains within reach and the
    // skin when they were found, in sphere order:
    // myNear[myNearStart[s]] .. myNear[myNearStart[s + 1] - 1]; the spheres
    // and grains as they were then.
    std::vector<int> myNearStart, myNear, myNearFirst;
    std::vector<gas_GrainSphere> myNearSpheres;
    float mySkin = 0;
    int myNearGrains = -1;
    std::vector<float> myInvMass, myInvInertia;
};

#endif
