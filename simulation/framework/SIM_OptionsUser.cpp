/*
 * Hands its option set to the data item and, unless a subclass overrides the hook, answers option
 * changes with handleModification(-1).
 */
#include "SIM_OptionsUser.h"

#include "SIM_Data.h"

SIM_OptionsUser::SIM_OptionsUser(SIM_Data *data) : myData(data), myOptions(this)
{
    if (myData)
        myData->setOptionsPointer(&myOptions);
}

SIM_OptionsUser::~SIM_OptionsUser() {}

void
SIM_OptionsUser::optionChanged(const char *name)
{
    optionChangedSubclass(name);
}

void
SIM_OptionsUser::optionChangedSubclass(const char *)
{
    if (myData)
        myData->handleModification(-1);
}
