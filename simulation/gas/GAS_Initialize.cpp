/*
 * Registers the gas data types with the simulation's data factories through a single entry point.
 * For each type, initializeGAS holds a static creator built from that class's createDataFactory.
 * Registration therefore happens on the first call, and a repeated call adds nothing. The C
 * linkage keeps the function's name unmangled, so that it can be looked up by its plain name.
 */
#include "GAS_Initialize.h"

#include "GAS_AdjustElasticity.h"
#include "GAS_AdjustParticleCoordinates.h"
#include "GAS_Advect.h"
#include "GAS_BuildCollisionMask.h"
#include "GAS_BuildRelationshipMask.h"
#include "GAS_Buoyancy.h"
#include "GAS_Calculate.h"
#include "GAS_ComputeParticleAttributes.h"
#include "GAS_CorrectByMarkers.h"
#include "GAS_Diffuse.h"
#include "GAS_Elasticity.h"
#include "GAS_EnforceBoundary.h"
#include "GAS_ExternalForces.h"
#include "GAS_Extrapolate.h"
#include "GAS_Feedback.h"
#include "GAS_FieldToParticle.h"
#include "GAS_Integrator.h"
#include "GAS_ParticleForces.h"
#include "GAS_ParticleMoveToIso.h"
#include "GAS_ParticlePressure.h"
#include "GAS_ParticleToField.h"
#include "GAS_ParticleToSDF.h"
#include "GAS_ProjectNonDivergent.h"
#include "GAS_ReinitializeSDF.h"
#include "GAS_SandForces.h"
#include "GAS_SeedMarkers.h"
#include "GAS_SeedParticles.h"
#include "GAS_SPHDensity.h"
#include "GAS_SPHForces.h"
#include "GAS_Solver.h"
#include "GAS_StrainForces.h"
#include "GAS_StrainIntegrate.h"
#include "GAS_SubStep.h"
#include "GAS_SurfaceTension.h"
#include "GAS_VelocityStretch.h"
#include "GAS_VorticleForces.h"
#include "SIM_DataFactoryCreator.h"

// Pastes the class name into the variable's name, so GAS_Advect gives GAS_AdvectCreator and each
// type has its own object. The macro ends in a semicolon, which is why its uses have none.
#define GAS_REGISTER_TYPE(CLASS)                                                          \
    static SIM_DataFactoryCreator CLASS##Creator(CLASS::createDataFactory);

// In table order; the types of the other rows join as they are built.
extern "C" void
initializeGAS()
{
    // The creators are built from top to bottom and destroyed in reverse order at exit. A new type
    // needs both its header above and a line here. Listing a class twice does not compile, because
    // both lines would declare the same variable.
    GAS_REGISTER_TYPE(GAS_AdjustElasticity)
    GAS_REGISTER_TYPE(GAS_AdjustParticleCoordinates)
    GAS_REGISTER_TYPE(GAS_Advect)
    GAS_REGISTER_TYPE(GAS_BuildCollisionMask)
    GAS_REGISTER_TYPE(GAS_BuildRelationshipMask)
    GAS_REGISTER_TYPE(GAS_Buoyancy)
    GAS_REGISTER_TYPE(GAS_Calculate)
    GAS_REGISTER_TYPE(GAS_ComputeParticleAttributes)
    GAS_REGISTER_TYPE(GAS_CorrectByMarkers)
    GAS_REGISTER_TYPE(GAS_Diffuse)
    GAS_REGISTER_TYPE(GAS_Elasticity)
    GAS_REGISTER_TYPE(GAS_EnforceBoundary)
    GAS_REGISTER_TYPE(GAS_Extrapolate)
    GAS_REGISTER_TYPE(GAS_ExternalForces)
    GAS_REGISTER_TYPE(GAS_Feedback)
    GAS_REGISTER_TYPE(GAS_FieldToParticle)
    GAS_REGISTER_TYPE(GAS_Integrator)
    GAS_REGISTER_TYPE(GAS_ParticleMoveToIso)
    GAS_REGISTER_TYPE(GAS_ParticlePressure)
    GAS_REGISTER_TYPE(GAS_ParticleForces)
    GAS_REGISTER_TYPE(GAS_ParticleToField)
    GAS_REGISTER_TYPE(GAS_ParticleToSDF)
    GAS_REGISTER_TYPE(GAS_ProjectNonDivergent)
    GAS_REGISTER_TYPE(GAS_ReinitializeSDF)
    GAS_REGISTER_TYPE(GAS_SandForces)
    GAS_REGISTER_TYPE(GAS_SeedMarkers)
    GAS_REGISTER_TYPE(GAS_SeedParticles)
    GAS_REGISTER_TYPE(GAS_Solver)
    GAS_REGISTER_TYPE(GAS_SPHDensity)
    GAS_REGISTER_TYPE(GAS_SPHForces)
    GAS_REGISTER_TYPE(GAS_SubStep)
    GAS_REGISTER_TYPE(GAS_SurfaceTension)
    GAS_REGISTER_TYPE(GAS_StrainForces)
    GAS_REGISTER_TYPE(GAS_StrainIntegrate)
    GAS_REGISTER_TYPE(GAS_VorticleForces)
    GAS_REGISTER_TYPE(GAS_VelocityStretch)
}
