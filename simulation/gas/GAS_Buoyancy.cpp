/*
 * Adds a buoyant velocity change to a velocity field, in proportion to how far the local
 * temperature lies from the field's mean. The solve step looks up both fields and the step length,
 * and addBuoyancyForces then works through the three velocity components one after another. The
 * mean is taken once, before the loop, so all voxels are compared with the same value.
 */
#include "GAS_Buoyancy.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

#include <cfloat>

GAS_Buoyancy::GAS_Buoyancy(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_Buoyancy::~GAS_Buoyancy() {}

bool
GAS_Buoyancy::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    SIM_VectorField *velocity = getVectorField(obj, "velocity");
    SIM_ScalarField *temperature = getScalarField(obj, "temperature");
    // A missing field counts as nothing to do, not as a failed solve.
    if (!velocity || !temperature)
        return true;
    addBuoyancyForces(velocity, temperature, (float)getTimeStepLength(timestep));
    return true;
}

void
GAS_Buoyancy::addBuoyancyForces(SIM_VectorField *velocity, const SIM_ScalarField *temperature,
                                float dt)
{
    const float lift = (float)getOptions().getOptionF("lift");
    UT_Vector3 dir = getOptions().getOptionV3("dir");
    const float len2 = dir.length2();
    // Scales the direction to unit length, so its magnitude does not act as a second lift factor:
    // (0, 3, 4) becomes (0, 0.6, 0.8). A zero vector skips the division and stays zero, and the
    // loop below then passes over all three axes.
    if (len2 > FLT_MIN && len2 != 1)
        dir /= std::sqrt(len2);
    const UT_Vector3 b = dir * dt;
    const float average = temperature->getField()->average();
    UT_Interrupt *boss = UTgetInterrupt();
    for (int axis = 0; axis < 3; ++axis)
    {
        // The limit applies to direction times step, before the lift comes in. With a step of 1/24
        // s, a direction component below about 0.00024 is skipped however large the lift is.
        if (b[axis] >= -1e-5f && b[axis] <= 1e-5f)
            continue;
        UT_VoxelArrayIteratorF vit(velocity->getField(axis)->fieldNC());
        for (vit.rewind(); !vit.atEnd(); vit.advance())
        {
            // Polled once per tile to keep the check cheap. The break leaves this axis only, and
            // voxels already visited keep their change.
            if (vit.isStartOfTile() && boss->opInterrupt())
                break;
            UT_Vector3 p;
            // The position is asked for per axis, as the components of a velocity field may be
            // sampled at different places. The temperature is then read by position, so the two
            // fields need not share a layout.
            velocity->indexToPos(axis, vit.x(), vit.y(), vit.z(), p);
            const float t = temperature->getValue(p);
            // With a temperature of 310, a mean of 300, a lift of 0.5 and b of 0.04 the voxel
            // gains 10 * 0.5 * 0.04 = 0.2. Below the mean the sign flips and the push goes against
            // the direction.
            vit.setValue(vit.getValue() + (t - average) * lift * b[axis]);
        }
    }
    velocity->handleModification();
}

const SIM_DopDescription *
GAS_Buoyancy::getDopDescription()
{
    static PRM_Name theTemperature("temperature", "Temperature");
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theDir("dir", "Buoyancy Dir");
    static PRM_Name theLift("lift", "Buoyancy Lift");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    // By default the lift points along the y axis with strength 1.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theTemperature),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_DIRECTION, 3, &theDir, PRMyaxisDefaults),
        PRM_Template(PRM_FLT_J, 1, &theLift, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasbuoyancy", "Gas Buoyancy", "Buoyancy",
                                             "GAS_Buoyancy", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Buoyancy, GAS_SubSolver, "Gas Buoyancy", getDopDescription())
