#ifndef WIRE_FORCEMODEL_H
#define WIRE_FORCEMODEL_H

// The spring and damping constants of a wire's rod segments, kept as
// options: klinear, damplinear, kangular, dampangular, adjustforlength.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

// Kept under the wire object as "ForceModel"; read by WIRE_InputDetail.
class WIRE_ForceModel : public SIM_Data, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceModelDopDescription();

protected:
    // Made by the data factory only.
    explicit WIRE_ForceModel(const SIM_DataFactory *factory);
    ~WIRE_ForceModel() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(WIRE_ForceModel)
};

#endif
