#ifndef SIM_OPTIONSUSER_H
#define SIM_OPTIONSUSER_H

// Mix-in that gives a data type an option set; a change of a value is a
// modification of the item.

#include "SIM_Options.h"

class SIM_Data;

class SIM_OptionsUser
{
public:
    // The option set of the data item (which it tells of changes).
    explicit SIM_OptionsUser(SIM_Data *data);
    virtual ~SIM_OptionsUser();

    // Not copyable.
    SIM_OptionsUser(const SIM_OptionsUser &) = delete;
    SIM_OptionsUser &operator=(const SIM_OptionsUser &) = delete;

    // The options, read-only or to change.
    const SIM_Options &getOptions() const { return myOptions; }
    SIM_Options &getOptions() { return myOptions; }

    // Called when an option changed: runs the hook.
    void optionChanged(const char *name);

protected:
    // Base: handleModification(-1) on the item.
    virtual void optionChangedSubclass(const char *name);

private:
    SIM_Data *myData;
    SIM_Options myOptions;
};

#endif
