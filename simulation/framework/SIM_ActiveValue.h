#ifndef SIM_ACTIVEVALUE_H
#define SIM_ACTIVEVALUE_H

// Switches an object's solving on (active 1) and off (below 1).

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_ActiveValue : public SIM_Data, public SIM_OptionsUser
{
public:
    // The value "active": 1 solves the object, below 1 leaves it static.
    fpreal64 getActive() const { return getOptions().getOptionF("active"); }
    void setActive(fpreal64 v) { getOptions().setOptionF("active", v); }

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getActiveValueDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ActiveValue(const SIM_DataFactory *factory);
    ~SIM_ActiveValue() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ActiveValue)
};

#endif
