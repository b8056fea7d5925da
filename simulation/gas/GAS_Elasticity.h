#ifndef GAS_ELASTICITY_H
#define GAS_ELASTICITY_H

// Turns the springs of a particle geometry ("springindices" and
// "springlengths", S slots per point, a list ending at the first negative
// index) into forces on "force" and optionally into a velocity change.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>
#include <vector>

class GEO_AttributeHandle;
class GU_Detail;

class GAS_Elasticity : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Job body: adds the spring forces of k (m/s^2) to "force" (N/m^3) of this job's share; nothing
    // without a sampler or the attributes.
    void applySpringsPartial(GU_Detail *gdp, float k, SIM_Time timestep, const UT_JobInfo &info);
    // The job adapter of applySpringsPartial.
    UT_INVOKE_PARTIAL(applySprings, std::tuple<GU_Detail *, float, SIM_Time>)
    // Job body: zeroes "force" on this job's share of the points.
    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    // The job adapter of clearForcesPartial; it takes the geometry alone.
    UT_INVOKE_PARTIAL(clearForces, GU_Detail *)
    // Job body: v (m/s) += force / density * timestep (s) on this job's share.
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
    // The job adapter of applyForcesPartial.
    UT_INVOKE_PARTIAL(applyForces, std::tuple<GU_Detail *, SIM_Time>)

    // Reads the current point's springs: each partner joins the list and
    // its rest length goes into the table under its point number.  Reading
    // stops at the first negative index or at the smaller of the two
    // attributes' capacities; partners outside the table are skipped.
    // Returns the number of slots read.
    static int getSprings(const GEO_AttributeHandle &lengths, const GEO_AttributeHandle &indices,
                          std::vector<float> &table, std::vector<int> &partners);
    // The usable slot count: the smaller capacity of the two attributes.
    static int springCapacity(const GEO_AttributeHandle &lengths,
                              const GEO_AttributeHandle &indices);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Elasticity(const SIM_DataFactory *factory);
    ~GAS_Elasticity() override;

    // Adds the spring forces of "geo" (and their velocity change with "computev") when
    // "doelasticity" is on; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Elasticity)
};

#endif
