/*
 * Registers the rigid-body data types with the simulation by constructing one factory creator per
 * class when initializeRBD runs.
 */
#include "RBD_Initialize.h"

#include "RBD_ColliderBFA.h"
#include "RBD_ColliderSDF.h"
#include "RBD_Solver.h"
#include "RBD_SphereEdgeTree.h"
#include "RBD_SpherePointTree.h"
#include "RBD_State.h"
#include "RBD_Visualization.h"
#include "SIM_DataFactoryCreator.h"

// The creator is a function-local static, so the first call constructs it and a repeated call
// skips it.
#define RBD_REGISTER_TYPE(CLASS)                                                          \
    static SIM_DataFactoryCreator CLASS##Creator(CLASS::createDataFactory);

extern "C" void
initializeRBD()
{
    RBD_REGISTER_TYPE(RBD_State)
    RBD_REGISTER_TYPE(RBD_ColliderBFA)
    RBD_REGISTER_TYPE(RBD_ColliderSDF)
    RBD_REGISTER_TYPE(RBD_Solver)
    RBD_REGISTER_TYPE(RBD_SpherePointTree)
    RBD_REGISTER_TYPE(RBD_SphereEdgeTree)
    RBD_REGISTER_TYPE(RBD_Visualization)
}
