#ifndef SIM_EMPTYDATA_H
#define SIM_EMPTYDATA_H

// An item that only holds an option set.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_EmptyData : public SIM_Data, public SIM_OptionsUser
{
public:
    // The options the item holds.
    const SIM_Options &getData() const { return getOptions(); }
    SIM_Options &getData() { return getOptions(); }

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getEmptyDataDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_EmptyData(const SIM_DataFactory *factory);
    ~SIM_EmptyData() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_EmptyData)
};

#endif
