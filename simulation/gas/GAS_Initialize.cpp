#include "GAS_Initialize.h"

#include "GAS_AdjustElasticity.h"
#include "GAS_AdjustParticleCoordinates.h"
#include "GAS_Advect.h"
#include "GAS_BuildCollisionMask.h"
#include "GAS_Buoyancy.h"
#include "GAS_Calculate.h"
#include "GAS_ComputeParticleAttributes.h"
#include "GAS_Diffuse.h"
#include "GAS_Elasticity.h"
#include "GAS_EnforceBoundary.h"
#include "GAS_Integrator.h"
#include "GAS_ParticleForces.h"
#include "GAS_ParticlePressure.h"
#include "GAS_ProjectNonDivergent.h"
#include "GAS_SPHDensity.h"
#include "GAS_SPHForces.h"
#include "GAS_Solver.h"
#include "GAS_SubStep.h"
#include "SIM_DataFactoryCreator.h"

#define GAS_REGISTER_TYPE(CLASS)                                                          \
    static SIM_DataFactoryCreator CLASS##Creator(CLASS::createDataFactory);

// In table order; the types of the other rows join as they are built.
extern "C" void
initializeGAS()
{
    GAS_REGISTER_TYPE(GAS_AdjustElasticity)
    GAS_REGISTER_TYPE(GAS_AdjustParticleCoordinates)
    GAS_REGISTER_TYPE(GAS_Advect)
    GAS_REGISTER_TYPE(GAS_BuildCollisionMask)
    GAS_REGISTER_TYPE(GAS_Buoyancy)
    GAS_REGISTER_TYPE(GAS_Calculate)
    GAS_REGISTER_TYPE(GAS_ComputeParticleAttributes)
    GAS_REGISTER_TYPE(GAS_Diffuse)
    GAS_REGISTER_TYPE(GAS_Elasticity)
    GAS_REGISTER_TYPE(GAS_EnforceBoundary)
    GAS_REGISTER_TYPE(GAS_Integrator)
    GAS_REGISTER_TYPE(GAS_ParticlePressure)
    GAS_REGISTER_TYPE(GAS_ParticleForces)
    GAS_REGISTER_TYPE(GAS_ProjectNonDivergent)
    GAS_REGISTER_TYPE(GAS_Solver)
    GAS_REGISTER_TYPE(GAS_SPHDensity)
    GAS_REGISTER_TYPE(GAS_SPHForces)
    GAS_REGISTER_TYPE(GAS_SubStep)
}
