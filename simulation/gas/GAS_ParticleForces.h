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
#include "UT_Vector3.h"

#include <tuple>
#include <vector>

class GU_Detail;
class UT_JobInfo;

class GAS_ParticleForces : public GAS_SubSolver
{
public:
    struct gas_GrainSphere
    {
        UT_Vector3 myCenter;
        float myRadius;
        int myOwner;
    };
    class gas_GrainObject
    {
    public:
        virtual ~gas_GrainObject() {}
        void instanceFrom(const gas_GrainObject &prototype, int owner, const UT_DMatrix4 &xform);

        std::vector<gas_GrainSphere> mySpheres;
        int myOwner = -1;
    };
    // Contact slots per grain in "contactkeys" and "contactshear".
    static const int theContactSlots = 12;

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
    void calcForces(SIM_Object *obj, GU_Detail *gdp, SIM_Time timestep);
    // The contact law without history: a damped Hertzian normal force and a
    // viscous friction capped at it.
    static UT_Vector3 computeRepulsiveForce(const UT_Vector3 &point, float penetration,
                                            const UT_Vector3 &normal, const UT_Vector3 &relvel,
                                            float stiffness, float damping, float friction);
    // The same with the contact's tangential displacement, turned into the
    // tangent plane: its spring adds k sqrt(pen) x shear to the friction
    // below the cap; shear is then moved by the sliding over dt and held
    // within the cap.
    static UT_Vector3 computeContactForce(float penetration, const UT_Vector3 &normal,
                                          const UT_Vector3 &relvel, float stiffness,
                                          float damping, float friction, float dt,
                                          UT_Vector3 &shear);

    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    int clearForcesInvokePartial(const std::tuple<GU_Detail *> &args, const UT_JobInfo &info);
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
    int applyForcesInvokePartial(const std::tuple<GU_Detail *, SIM_Time> &args,
                                 const UT_JobInfo &info);

protected:
    explicit GAS_ParticleForces(const SIM_DataFactory *factory);
    ~GAS_ParticleForces() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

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
