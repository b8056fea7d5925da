/*
 * Smooths simulation fields by handing each of their raw components to one of two diffusion
 * methods. The solve step turns the timestep into dt, looks up the matching data and works out the
 * kind of each field by trying casts in turn. Scalar, vector and matrix fields thus all end in
 * doDiffuse, which reads the node's options afresh for each component. A field is marked as
 * modified once, after its last component is done.
 */
#include "GAS_Diffuse.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

GAS_Diffuse::GAS_Diffuse(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_Diffuse::~GAS_Diffuse() {}

bool
GAS_Diffuse::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    const float dt = (float)getTimeStepLength(timestep);
    SIM_DataArray data;
    getMatchingData(data, obj, "field");
    for (unsigned i = 0; i < data.entries(); ++i)
    {
        // A failed cast yields null and falls through to the next kind; data that is none of the
        // three is left untouched.
        if (SIM_ScalarField *s =
                static_cast<SIM_ScalarField *>(castPointerToType(data(i), "SIM_ScalarField")))
        {
            doDiffuse(s->getField(), dt);
            s->handleModification();
        }
        else if (SIM_VectorField *v = static_cast<SIM_VectorField *>(
                     castPointerToType(data(i), "SIM_VectorField")))
        {
            for (int axis = 0; axis < 3; ++axis)
                doDiffuse(v->getField(axis), dt);
            v->handleModification();
        }
        else if (SIM_MatrixField *m = static_cast<SIM_MatrixField *>(
                     castPointerToType(data(i), "SIM_MatrixField")))
        {
            // Each of the nine components is diffused on its own, with no coupling between them.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    doDiffuse(m->getField(r, c), dt);
            m->handleModification();
        }
    }
    return true;
}

void
GAS_Diffuse::doDiffuse(SIM_RawField *field, float dt)
{
    const float rate = (float)getOptions().getOptionF("diffuse");
    const float cfl = (float)getOptions().getOptionF("cflcond");
    // Fewer than one sweep would divide the rate by zero or run backwards.
    const int miniter = std::max<int>(1, (int)getOptions().getOptionI("miniter"));
    const int maxiter = (int)getOptions().getOptionI("maxiter");
    // Relaxation splits the total amount evenly over exactly miniter sweeps: rate 2, dt 0.04 and
    // miniter 4 pass 0.02 per sweep, 0.08 in all. The other method takes the whole 0.08 and is the
    // only one that uses cflcond and maxiter.
    if (getOptions().getOptionB("relax"))
        field->diffuse(rate * dt / miniter, miniter, nullptr);
    else
        field->moveAlongCurvature(dt * rate, cfl, miniter, maxiter);
}

const SIM_DopDescription *
GAS_Diffuse::getDopDescription()
{
    static PRM_Name theField("field", "Field");
    static PRM_Name theRate("diffuse", "Diffusion Rate");
    static PRM_Name theCfl("cflcond", "CFL Condition");
    static PRM_Name theRelax("relax", "Relaxation Method");
    static PRM_Name theMin("miniter", "Min Iterations");
    static PRM_Name theMax("maxiter", "Max Iterations");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    static PRM_Default theMaxDefault(100);
    // The rate defaults to 0, so the amount handed to either method is 0 until the user sets it.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_FLT_J, 1, &theRate, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theCfl, PRMpointOneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theRelax, PRMzeroDefaults),
        PRM_Template(PRM_INT_J, 1, &theMin, PRMoneDefaults),
        PRM_Template(PRM_INT_J, 1, &theMax, &theMaxDefault),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasdiffuse", "Gas Diffuse", "Diffuse",
                                             "GAS_Diffuse", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Diffuse, GAS_SubSolver, "Gas Diffuse", getDopDescription())
