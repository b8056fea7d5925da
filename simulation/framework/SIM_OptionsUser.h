#ifndef SIM_OPTIONSUSER_H
#define SIM_OPTIONSUSER_H

// Mix-in that gives a data type an option set; a change of a value is a
// modification of the item.

#include "SIM_Options.h"

class SIM_Data;

class SIM_OptionsUser
{
public:
    explicit SIM_OptionsUser(SIM_Data *data);
    virtual ~SIM_OptionsUser();

    SIM_OptionsUser(const SIM_OptionsUser &) = delete;
    SIM_OptionsUser &operator=(const SIM_OptionsUser &) = delete;

    const SIM_Options &getOptions() const { return myOptions; }
    SIM_Options &getOptions() { return myOptions; }

    void optionChanged(const char *name);

protected:
    // Base: handleModification(-1) on the item.
    virtual void optionChangedSubclass(const char *name);

private:
    SIM_Data *myData;
    SIM_Options myOptions;
};

#endif
