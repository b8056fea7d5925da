#ifndef SIM_SWITCHVALUE_H
#define SIM_SWITCHVALUE_H

// The index of the sub-solver of a switch solver that solves an object.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_SwitchValue : public SIM_Data, public SIM_OptionsUser
{
public:
    // The index "switch" of the sub-solver to use.
    int getSwitchValue() const { return (int)getOptions().getOptionI("switch"); }
    void setSwitchValue(int v) { getOptions().setOptionI("switch", v); }

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSwitchValueDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_SwitchValue(const SIM_DataFactory *factory);
    ~SIM_SwitchValue() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_SwitchValue)
};

#endif
