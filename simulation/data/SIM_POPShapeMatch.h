#ifndef SIM_POPSHAPEMATCH_H
#define SIM_POPSHAPEMATCH_H

// Strengths of a particle shape-matching behaviour (restoration, squash
// resistance, frame drag), read by the host's particle operators.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_POPShapeMatch : public SIM_Data, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getPOPShapeMatchDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_POPShapeMatch(const SIM_DataFactory *factory);
    ~SIM_POPShapeMatch() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_POPShapeMatch)
};

#endif
