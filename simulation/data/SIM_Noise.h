#ifndef SIM_NOISE_H
#define SIM_NOISE_H

// A scalar or vector value at any world position, mapped from the raw
// range of the subclass's noise onto minvalue .. maxvalue.  With the
// option scalarnoise on, the vector form repeats the scalar value.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_Vector3.h"

class SIM_Noise : public SIM_Data, public SIM_OptionsUser
{
public:
    // The range the raw noise lies in.
    void getNoiseLimits(fpreal32 &min, fpreal32 &max) const { getNoiseLimitsSubclass(min, max); }
    // The noise at a world position (m), mapped from the raw range onto "minvalue" to
    // "maxvalue" (the minimum for an empty raw range); the vector form maps each component.
    fpreal32 getNoise(const UT_Vector3 &pos) const;
    void getNoise(const UT_Vector3 &pos, UT_Vector3 &noise) const;

protected:
    // Made by the data factory only.
    explicit SIM_Noise(const SIM_DataFactory *factory);
    ~SIM_Noise() override;

    // The range the noise takes, written by each noise type.
    virtual void getNoiseLimitsSubclass(fpreal32 &min, fpreal32 &max) const = 0;
    // Base: the x component of the vector form.  Subclasses override at
    // least one of the two.
    virtual fpreal32 getNoiseSubclass(const UT_Vector3 &pos) const;
    // Base: the scalar form in every component.
    virtual void getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &noise) const;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_Noise)
};

#endif
