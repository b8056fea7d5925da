#ifndef SIM_ROOTDATAID_H
#define SIM_ROOTDATAID_H

#include "UT_String.h"

// Names a root data item: an object by id (not -1) or a relationship by name.
struct SIM_RootDataId
{
    SIM_RootDataId() : myObjectId(-1), myName(UT_String::ALWAYS_DEEP, "") {}

    int myObjectId;
    UT_String myName;
};

#endif
