/*
 * Walks the cells of the velocity field, takes the divergence of the strain field at each cell
 * centre and adds it to the velocity, scaled by modulus, time step and a surface weight.
 * solveGasSubclass resolves the fields by parameter name and gets the step length from the base
 * class. The surface is optional: without it the whole grid is affected at full weight. Strain is
 * only read and velocity only written, so the order in which cells are visited does not change the
 * result.
 */
#include "GAS_StrainForces.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"

#include <cmath>

GAS_StrainForces::GAS_StrainForces(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_StrainForces::~GAS_StrainForces() {}

bool
GAS_StrainForces::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    SIM_VectorField *velocity = getVectorField(obj, "velocity");
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    const SIM_MatrixField *strain = getMatrixField(obj, "strain");
    if (!velocity || !strain)
        return true;
    addStrainForces(velocity, surface, strain, (float)getTimeStepLength(timestep));
    return true;
}

void
GAS_StrainForces::addStrainForces(SIM_VectorField *velocity, const SIM_ScalarField *surface,
                                  const SIM_MatrixField *strain, float dt)
{
    const float E = (float)getOptions().getOptionF("elasticmodulus");
    // Half the width of the blend band around the surface; it stays 0 without a surface, where it
    // is not used.
    const float d = surface ? surface->getVoxelDiameter() : 0.0f;
    const SIM_RawField *vx = velocity->getField(0);
    int xres, yres, zres;
    vx->getVoxelRes(xres, yres, zres);
    UT_Interrupt *boss = UTgetInterrupt();
    // The flag carries an interrupt from the row loop out to the slice loop, as break leaves only
    // one level. Rows done before it keep their change.
    bool stop = false;
    for (int k = 0; k < zres && !stop; ++k)
        for (int j = 0; j < yres; ++j)
        {
            if (boss->opInterrupt())
            {
                stop = true;
                break;
            }
            for (int i = 0; i < xres; ++i)
            {
                UT_Vector3 x;
                vx->cellIndexToPos(i, j, k, x);
                float w = 1;
                if (surface)
                {
                    const float s = surface->getValue(x);
                    if (d > 0)
                    {
                        // The weight falls linearly from 1 at s = -d through 0.5 on the surface to
                        // 0 at s = d. With d 0.2 and s 0.1 it is 1 - 0.3 / 0.4 = 0.25. Cells
                        // beyond the band are skipped, and deeper ones are held at 1.
                        w = 1 - (s + d) / (2 * d);
                        if (w < 0)
                            continue;
                        if (w > 1)
                            w = 1;
                    }
                    else if (s > 0) // no band: the hard inside test
                        continue;
                }
                UT_Vector3 f(0, 0, 0);
                // Component a sums the derivative of strain entry (a, b) along axis b over the
                // three axes, which is the row divergence of the matrix.
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        f[a] += strain->getField(a, b)->getGradient(x)[b];
                // A modulus of 0, which is the parameter's default, makes this zero, so the
                // operator has no effect until one is set.
                const UT_Vector3 change = f * (w * dt * E);
                // A strain or surface grid of no extent has no finite
                // divergence: such cells are left alone.
                if (std::isfinite(change.length2()))
                    velocity->addToCell(i, j, k, change);
            }
        }
    // Called once after the direct cell writes, also when an interrupt cut the loop short, to tell
    // the field that its contents changed.
    velocity->handleModification();
}

const SIM_DopDescription *
GAS_StrainForces::getDopDescription()
{
    static PRM_Name theSurface("surface", "Surface");
    static PRM_Name theStrain("strain", "Strain");
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theModulus("elasticmodulus", "Elastic Modulus");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &theStrain),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_FLT_J, 1, &theModulus, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasstrainforces", "Gas Strain Forces",
                                             "StrainForces", "GAS_StrainForces", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_StrainForces, GAS_SubSolver, "Gas Strain Forces", getDopDescription())
