/*
 * Updates the strain field in place, one explicit step per cell. Outside the surface the change
 * cancels the stored strain; elsewhere it is the symmetric part of the velocity gradient less a
 * plastic flow term, times the step. solveGasSubclass resolves the fields and the step length, and
 * integrateStrain does the work. A cell's update reads only its own strain, so no second buffer is
 * needed.
 */
#include "GAS_StrainIntegrate.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"

#include <algorithm>
#include <cmath>

GAS_StrainIntegrate::GAS_StrainIntegrate(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_StrainIntegrate::~GAS_StrainIntegrate() {}

bool
GAS_StrainIntegrate::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    const SIM_VectorField *velocity = getVectorField(obj, "velocity");
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    SIM_MatrixField *strain = getMatrixField(obj, "strain");
    if (!velocity || !strain)
        return true;
    integrateStrain(velocity, surface, strain, (float)getTimeStepLength(timestep));
    return true;
}

void
GAS_StrainIntegrate::integrateStrain(const SIM_VectorField *velocity,
                                     const SIM_ScalarField *surface, SIM_MatrixField *strain,
                                     float dt)
{
    const float alpha = (float)getOptions().getOptionF("alpha");
    const float gamma = (float)getOptions().getOptionF("gamma");
    // The plastic part divides by the deviatoric norm: it applies only past
    // a positive norm, also when the yield magnitude is negative.
    const float yield = std::max(gamma, 0.0f);
    // Cell counts come from the strain grid while positions come from the velocity's x grid, so
    // the two fields must share one cell layout for an index to mean the same place in both.
    const SIM_RawField *vx = velocity->getField(0);
    int xres, yres, zres;
    strain->getField(0, 0)->getVoxelRes(xres, yres, zres);
    UT_Interrupt *boss = UTgetInterrupt();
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
                const UT_Matrix3 e = strain->getCellValue(i, j, k);
                UT_Matrix3 change;
                // Adding the negated strain leaves zero whatever dt is, so strain does not linger
                // in cells the material has left. Without a surface this branch is not taken, and
                // a value of exactly 0 counts as inside.
                if (surface && surface->getValue(x) > 0)
                    change = e * -1.0f;
                else
                {
                    const UT_DMatrix3 G = velocity->getGradient(x);
                    UT_Matrix3 R;
                    // Averaging the gradient with its transpose drops the rotational part, so
                    // rigid spinning builds up no strain.
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            R(r, c) = (float)((G(r, c) + G(c, r)) * 0.5);
                    UT_Matrix3 dev = e;
                    // Taking a third of the trace off the diagonal leaves the shape-changing part:
                    // a diagonal of 0.3, 0, 0 becomes 0.2, -0.1, -0.1. Pure volume change
                    // therefore does not yield.
                    const float third = (e(0, 0) + e(1, 1) + e(2, 2)) / 3;
                    for (int r = 0; r < 3; ++r)
                        dev(r, r) -= third;
                    const float n = std::sqrt(dev.getEuclideanNorm2());
                    UT_Matrix3 P;
                    // The flow points along dev with a norm of alpha * (n - gamma): alpha 2, gamma
                    // 0.1 and n 0.5 give a factor of 1.6 and a norm of 0.8. With gamma 0, an alpha
                    // * dt of 1 takes out the whole deviatoric part in one step.
                    if (n > yield)
                        P = dev * (alpha * (n - gamma) / n);
                    change = (R - P) * dt;
                }
                // A velocity grid of no extent has no finite gradient.
                if (std::isfinite(change.getEuclideanNorm2()))
                    strain->addToCell(i, j, k, change);
            }
        }
    // Runs after an interrupt too, since the rows finished by then have already been altered.
    strain->handleModification();
}

const SIM_DopDescription *
GAS_StrainIntegrate::getDopDescription()
{
    static PRM_Name theSurface("surface", "Surface");
    static PRM_Name theStrain("strain", "Strain");
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theAlpha("alpha", "Alpha");
    static PRM_Name theGamma("gamma", "Gamma");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    // Alpha and gamma both default to 0. With alpha 0 the flow factor is zero whatever gamma is,
    // so plastic flow needs alpha to be set.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &theStrain),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_FLT_J, 1, &theAlpha, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theGamma, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasstrainintegrate", "Gas Strain Integrate",
                                             "StrainIntegrate", "GAS_StrainIntegrate",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_StrainIntegrate, GAS_SubSolver, "Gas Strain Integrate",
                       getDopDescription())
