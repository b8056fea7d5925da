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
    // Which of the two attributes a run fills.
    struct Attribs
    {
        // Fill "density_gradient", the unscaled colour gradient (1/m).
        bool myDensityGradient;
        // Fill "neighbour_velocity", the neighbours' velocity (m/s) through the unnormalized kernel.
        bool myNeighbourVelocity;
    };

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Job body: fills the chosen attributes on this job's share; nothing without a sampler or a
    // chosen attribute.
    void computeAttributesPartial(GU_Detail *gdp, const Attribs &attribs,
                                  const UT_JobInfo &info);
    // The job adapter of computeAttributesPartial.
    UT_INVOKE_PARTIAL(computeAttributes, std::tuple<GU_Detail *, Attribs>)

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ComputeParticleAttributes(const SIM_DataFactory *factory);
    ~GAS_ComputeParticleAttributes() override;

    // Fills the chosen attributes of "geo" that exist; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ComputeParticleAttributes)
};

#endif
