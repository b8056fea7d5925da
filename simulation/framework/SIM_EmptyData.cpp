/*
 * Registers a data type that carries nothing but options. Its description is built on the first
 * request and shared by later ones for the rest of the process.
 */
#include "SIM_EmptyData.h"

#include "SIM_DopDescription.h"

SIM_EmptyData::SIM_EmptyData(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_EmptyData::~SIM_EmptyData() {}

const SIM_DopDescription *
SIM_EmptyData::getEmptyDataDopDescription()
{
    static const SIM_DopDescription theDescription(true, "emptydata", "Empty Data", "EmptyData",
                                                   "SIM_EmptyData", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_EmptyData, SIM_Data, "Empty Data", getEmptyDataDopDescription())
