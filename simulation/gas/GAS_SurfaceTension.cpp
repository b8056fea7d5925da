/*
 * Changes each velocity component near a liquid surface by a push that grows with the curvature of
 * the surface, the tension option and the step length. solveGasSubclass finds the two fields and
 * the step length, and addSurfaceTension visits the voxels of each component and updates them in
 * place. The surface field is only read, so the order of the voxels and axes does not affect the
 * result.
 */
#include "GAS_SurfaceTension.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

#include <cfloat>
#include <cmath>

GAS_SurfaceTension::GAS_SurfaceTension(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_SurfaceTension::~GAS_SurfaceTension() {}

bool
GAS_SurfaceTension::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    SIM_VectorField *velocity = getVectorField(obj, "velocity");
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    if (!velocity || !surface)
        return false;
    addSurfaceTension(velocity, surface, (float)getTimeStepLength(timestep));
    return true;
}

void
GAS_SurfaceTension::addSurfaceTension(SIM_VectorField *velocity, const SIM_ScalarField *surface,
                                      float dt)
{
    const float sigma = (float)getOptions().getOptionF("surfacetension");
    const float d = surface->getVoxelDiameter();
    const SIM_RawField *s = surface->getField();
    // A surface of voxel diameter 0 has no band to spread the force over.
    if (d > 0)
    {
        UT_Interrupt *boss = UTgetInterrupt();
        for (int a = 0; a < 3; ++a)
        {
            // Each component is visited on its own grid and asks for its own sample positions, as
            // the three may lie at different points. An interrupt leaves only the current axis;
            // the next one asks again at its first tile.
            UT_VoxelArrayIteratorF vit(velocity->getField(a)->fieldNC());
            for (vit.rewind(); !vit.atEnd(); vit.advance())
            {
                if (vit.isStartOfTile() && boss->opInterrupt())
                    break;
                UT_Vector3 x;
                velocity->indexToPos(a, vit.x(), vit.y(), vit.z(), x);
                // The weight is 1 on the surface and falls to 0 at two voxel diameters. With d =
                // 0.1 and a distance of 0.1, q is 0.5 and delta 0.75; at 0.2 delta is 0. The
                // negated test below also skips a NaN sample.
                const float q = std::fabs(s->getValue(x)) / (2 * d);
                const float delta = 1 - q * q;
                if (!(delta >= 0))
                    continue;
                const float kappa = s->getCurvature(x);
                UT_Vector3 n = s->getGradient(x);
                const float len2 = n.length2();
                // The length test avoids dividing by zero where the field is flat; such a gradient
                // stays tiny and so does its push.
                if (len2 > FLT_MIN && len2 != 1)
                    n /= std::sqrt(len2);
                // The change is subtracted, so a positive curvature pushes against the gradient.
                // With delta 0.75, kappa 10, sigma 0.1, n[a] 1 and dt 0.04 the component drops by
                // 0.03.
                const float change = delta * kappa * sigma * n[a] * dt;
                // A surface grid of no extent in some axis has no finite
                // curvature or normal there.
                if (std::isfinite(change))
                    vit.setValue(vit.getValue() - change);
            }
        }
    }
    velocity->handleModification();
}

const SIM_DopDescription *
GAS_SurfaceTension::getDopDescription()
{
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theSurface("surface", "Surface Field");
    static PRM_Name theCollision("collision", "Collision Field");
    static PRM_Name theTension("surfacetension", "Surface Tension");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &theCollision),
        PRM_Template(PRM_FLT_J, 1, &theTension, PRMpointOneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gassurfacetension", "Gas Surface Tension",
                                             "SurfaceTension", "GAS_SurfaceTension",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_SurfaceTension, GAS_SubSolver, "Gas Surface Tension",
                       getDopDescription())
