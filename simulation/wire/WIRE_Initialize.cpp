/*
 * Registers the wire data types by building one creator object from the factory function of each.
 */
#include "WIRE_Initialize.h"

#include "SIM_DataFactoryCreator.h"
#include "WIRE_ColliderBFA.h"
#include "WIRE_ColliderSDF.h"
#include "WIRE_ForceModel.h"
#include "WIRE_PhysicalParms.h"
#include "WIRE_Solver.h"
#include "WIRE_Visualization.h"

// The creator is a static local of the calling function, so it outlives the call and a repeated
// call constructs nothing new.
#define WIRE_REGISTER_TYPE(CLASS)                                                         \
    static SIM_DataFactoryCreator CLASS##Creator(CLASS::createDataFactory);

extern "C" void
initializeWIRE()
{
    WIRE_REGISTER_TYPE(WIRE_ColliderBFA)
    WIRE_REGISTER_TYPE(WIRE_ColliderSDF)
    WIRE_REGISTER_TYPE(WIRE_ForceModel)
    WIRE_REGISTER_TYPE(WIRE_PhysicalParms)
    WIRE_REGISTER_TYPE(WIRE_Solver)
    WIRE_REGISTER_TYPE(WIRE_Visualization)
}
