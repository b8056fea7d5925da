#ifndef SIM_CONTAINER_H
#define SIM_CONTAINER_H

// Plain data that only holds sub-data; made for the missing levels of a
// sub-data path.

#include "SIM_DataUtils.h"

class SIM_Container : public SIM_Data
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getContainerDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_Container(const SIM_DataFactory *factory);
    ~SIM_Container() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_Container)
};

#endif
