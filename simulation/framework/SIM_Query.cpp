#include "SIM_Query.h"

SIM_Query::SIM_Query(const SIM_Data *owner) : myOwner(owner) {}

SIM_Query::~SIM_Query() {}

bool
SIM_Query::deleteIfDataModifiedSubclass() const
{
    return false;
}
