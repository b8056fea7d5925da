#ifndef GAS_COMPUTEPARTICLEATTRIBUTES_H
#define GAS_COMPUTEPARTICLEATTRIBUTES_H

// Fills "density_gradient" and "neighbour_velocity", where they exist,
// from each particle's SPH neighbourhood.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GU_Detail;

class GAS_ComputeParticleAttributes : public GAS_SubSolver
{
public:
    struct Attribs
    {
        bool myDensityGradient;
        bool myNeighbourVelocity;
    };

    static const SIM_DopDescription *getDopDescription();

    void computeAttributesPartial(GU_Detail *gdp, const Attribs &attribs,
                                  const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(computeAttributes, std::tuple<GU_Detail *, Attribs>)

protected:
    explicit GAS_ComputeParticleAttributes(const SIM_DataFactory *factory);
    ~GAS_ComputeParticleAttributes() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_ComputeParticleAttributes)
};

#endif
