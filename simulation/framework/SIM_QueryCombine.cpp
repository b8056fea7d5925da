#include "SIM_QueryCombine.h"

SIM_QueryCombine::SIM_QueryCombine(SIM_Query *first, SIM_Query *second)
    : SIM_Query(first ? first->getOwner() : nullptr), myFirst(first), mySecond(second)
{
}

SIM_QueryCombine::~SIM_QueryCombine()
{
    delete myFirst;
    delete mySecond;
}

bool
SIM_QueryCombine::deleteIfDataModifiedSubclass() const
{
    return (myFirst && myFirst->deleteIfDataModified()) ||
           (mySecond && mySecond->deleteIfDataModified());
}
