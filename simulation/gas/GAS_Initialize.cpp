#include "GAS_Initialize.h"

#include "GAS_Solver.h"
#include "GAS_SubStep.h"
#include "SIM_DataFactoryCreator.h"

#define GAS_REGISTER_TYPE(CLASS)                                                          \
    static SIM_DataFactoryCreator CLASS##Creator(CLASS::createDataFactory);

// In table order; the types of the later rows join as they are built.
extern "C" void
initializeGAS()
{
    GAS_REGISTER_TYPE(GAS_Solver)
    GAS_REGISTER_TYPE(GAS_SubStep)
}
