#ifndef SIM_NOISESTANDARD_H
#define SIM_NOISESTANDARD_H

// Fractal noise from the utility library's generator: the position less
// offset, times frequency, through fractaldepth octaves of turbulence.

#include "SIM_Noise.h"
#include "UT_Noise.h"

class SIM_NoiseStandard : public SIM_Noise
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getNoiseStandardDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_NoiseStandard(const SIM_DataFactory *factory);
    ~SIM_NoiseStandard() override;

    // SIM_Noise's hooks: the range (+-1.7 for sparse noise, else +-1); the turbulence at pos (m)
    // with "roughness" and "attenuation"; the noise reset when "noisetype" or "seed" changes.
    void getNoiseLimitsSubclass(fpreal32 &min, fpreal32 &max) const override;
    fpreal32 getNoiseSubclass(const UT_Vector3 &pos) const override;
    void getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &noise) const override;
    void optionChangedSubclass(const char *name) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_NoiseStandard)

    // pos less "offset" (m) times "frequency" (1/m); "fractaldepth" as a count (0 when negative).
    UT_Vector3 samplePoint(const UT_Vector3 &pos) const;
    unsigned octaves() const;

    // The noise generator of the type and seed set.
    UT_Noise myNoise;
};

#endif
