#ifndef SIM_BLENDFACTOR_H
#define SIM_BLENDFACTOR_H

// The weight of one sub-solver of a blend solver for an object.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_BlendFactor : public SIM_Data, public SIM_OptionsUser
{
public:
    // The weight "blend" of the sub-solver (no unit).
    fpreal64 getBlend() const { return getOptions().getOptionF("blend"); }
    void setBlend(fpreal64 v) { getOptions().setOptionF("blend", v); }
    // Whether the sub-solver starts from the blended data rather than its own.
    bool getUseBlendedData() const { return getOptions().getOptionB("useblendeddata"); }
    void setUseBlendedData(bool v) { getOptions().setOptionB("useblendeddata", v); }

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getBlendFactorDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_BlendFactor(const SIM_DataFactory *factory);
    ~SIM_BlendFactor() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_BlendFactor)
};

#endif
