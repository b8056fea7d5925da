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
    static const SIM_DopDescription *getDopDescription();

    void applySpringsPartial(GU_Detail *gdp, float k, SIM_Time timestep, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(applySprings, std::tuple<GU_Detail *, float, SIM_Time>)
    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(clearForces, GU_Detail *)
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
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
    explicit GAS_Elasticity(const SIM_DataFactory *factory);
    ~GAS_Elasticity() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_Elasticity)
};

#endif
