/*
 * Defines and registers the derived container type, which has just the empty description to offer.
 */
#include "SIM_ContainerAlt.h"

SIM_ContainerAlt::SIM_ContainerAlt(const SIM_DataFactory *factory) : SIM_Container(factory) {}

SIM_ContainerAlt::~SIM_ContainerAlt() {}

SIM_IMPLEMENT_DATATYPE(SIM_ContainerAlt, SIM_Container, "Data Container Alt",
                       SIM_Data::getEmptyDopDescription())
