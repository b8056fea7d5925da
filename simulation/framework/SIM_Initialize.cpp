#include "SIM_Initialize.h"

#include "SIM_ActiveValue.h"
#include "SIM_BlendFactor.h"
#include "SIM_Container.h"
#include "SIM_ContainerAlt.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_EmptyData.h"

namespace
{
SIM_CreateDataFactoryFunc theCoreTypes[] = {
    SIM_Container::createDataFactory,   SIM_ContainerAlt::createDataFactory,
    SIM_EmptyData::createDataFactory,   SIM_ActiveValue::createDataFactory,
    SIM_BlendFactor::createDataFactory,
};
} // namespace

extern "C" void
initializeSIM()
{
    static bool theInitialized = false;
    if (theInitialized)
        return;
    theInitialized = true;
    // Function-local statics: destroyed at process exit.
    static SIM_DataFactoryCreator theCreators[] = {
        SIM_DataFactoryCreator(theCoreTypes[0]), SIM_DataFactoryCreator(theCoreTypes[1]),
        SIM_DataFactoryCreator(theCoreTypes[2]), SIM_DataFactoryCreator(theCoreTypes[3]),
        SIM_DataFactoryCreator(theCoreTypes[4]),
    };
    (void)theCreators;
}
