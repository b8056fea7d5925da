/*
 * Defines the plain sub-data holder: its constructor, its description and its registration with
 * the factory.
 */
#include "SIM_Container.h"

#include "SIM_DopDescription.h"

SIM_Container::SIM_Container(const SIM_DataFactory *factory) : SIM_Data(factory) {}

SIM_Container::~SIM_Container() {}

const SIM_DopDescription *
SIM_Container::getContainerDopDescription()
{
    // Built on the first call and kept, so the returned pointer stays valid.
    static const SIM_DopDescription theDescription(true, "container", "Container", "Container",
                                                   "SIM_Container", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_Container, SIM_Data, "Data Container", getContainerDopDescription())
