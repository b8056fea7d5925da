/*
 * Hands the factory function of each concrete cloth data type to a SIM_DataFactoryCreator; a new
 * type needs its own line here.
 */
#include "CLO_Initialize.h"

#include "CLO_ColliderBFA.h"
#include "CLO_ColliderSDF.h"
#include "CLO_Forces_Mix.h"
#include "CLO_Integrator_BW.h"
#include "CLO_MatrixPattern.h"
#include "CLO_PhysicalParms.h"
#include "CLO_Solver.h"
#include "CLO_State.h"
#include "CLO_Visualization.h"
#include "SIM_DataFactoryCreator.h"

// The creators are function-local statics, constructed on the first call of initializeCLO, so
// repeated calls construct nothing more.
#define CLO_REGISTER_TYPE(CLASS)                                                          \
    static SIM_DataFactoryCreator CLASS##Creator(CLASS::createDataFactory);

extern "C" void
initializeCLO()
{
    CLO_REGISTER_TYPE(CLO_ColliderBFA)
    CLO_REGISTER_TYPE(CLO_ColliderSDF)
    CLO_REGISTER_TYPE(CLO_Forces_Mix)
    CLO_REGISTER_TYPE(CLO_Integrator_BW)
    CLO_REGISTER_TYPE(CLO_MatrixPattern)
    CLO_REGISTER_TYPE(CLO_PhysicalParms)
    CLO_REGISTER_TYPE(CLO_Solver)
    CLO_REGISTER_TYPE(CLO_State)
    CLO_REGISTER_TYPE(CLO_Visualization)
}
