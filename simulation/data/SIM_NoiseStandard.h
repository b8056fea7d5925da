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
    explicit SIM_NoiseStandard(const SIM_DataFactory *factory);
    ~SIM_NoiseStandard() override;

    void getNoiseLimitsSubclass(fpreal32 &min, fpreal32 &max) const override;
    fpreal32 getNoiseSubclass(const UT_Vector3 &pos) const override;
    void getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &noise) const override;
    void optionChangedSubclass(const char *name) override;

    SIM_DECLARE_DATATYPE(SIM_NoiseStandard)

    UT_Vector3 samplePoint(const UT_Vector3 &pos) const;
    unsigned octaves() const;

    UT_Noise myNoise;
};

#endif
