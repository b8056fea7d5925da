#ifndef GAS_PARTICLEFORCES_H
#define GAS_PARTICLEFORCES_H

// Grain contacts: every particle is a cluster of spheres from a prototype
// shape, placed by its position, "pscale" and "orient". Overlapping spheres
// of different grains, and spheres reaching into volume colliders, push
// with a damped Hertzian spring and a capped friction into "force" and
// "torque", optionally turned into "v" and "w".

#include "GAS_SubSolver.h"
#include "UT_Vector3.h"

#include <tuple>
#include <vector>

class GU_Detail;
class UT_JobInfo;
template <typename T> class UT_HashGrid;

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
    typedef UT_HashGrid<const gas_GrainSphere *> gas_SphereGrid;

    static const SIM_DopDescription *getDopDescription();

    void createGrainObjects(SIM_Object *obj, GU_Detail *gdp,
                            std::vector<gas_GrainObject> &grains);
    // A prototype from the sphere primitives of a geometry; false without
    // geometry.
    static bool buildGrainFromGdp(const GU_Detail *gdp, gas_GrainObject &grain);
    static gas_SphereGrid *buildHashGrid(const std::vector<gas_GrainObject> &grains);
    void calcForces(SIM_Object *obj, GU_Detail *gdp, const std::vector<gas_GrainObject> &grains,
                    SIM_Time timestep);
    static UT_Vector3 computeRepulsiveForce(const UT_Vector3 &point, float penetration,
                                            const UT_Vector3 &normal, const UT_Vector3 &relvel,
                                            float stiffness, float damping, float friction);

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
};

#endif
