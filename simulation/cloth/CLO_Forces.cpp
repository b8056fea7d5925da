/*
 * Defines the constructor, destructor and class type shared by cloth force models.
 */
#include "CLO_Forces.h"

CLO_Forces::CLO_Forces(const SIM_DataFactory *factory) : SIM_Data(factory), SIM_OptionsUser(this)
{
}

CLO_Forces::~CLO_Forces() {}

SIM_IMPLEMENT_CLASSTYPE(CLO_Forces, SIM_Data)
