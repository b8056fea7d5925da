#ifndef UT_NOISE_H
#define UT_NOISE_H

#include "SYS_Types.h"
#include "UT_VectorTypes.h"

// Seeded 3D noise with fractal turbulence. Results depend only on the seed,
// the type and the arguments. Raw values lie within [-1, 1], and within
// [-1.7, 1.7] for the sparse convolution type.
class UT_Noise
{
public:
    enum UT_NoiseType
    {
        UT_NOISE_FAST = 0,      // gradient noise, cubic Hermite blend
        UT_NOISE_SPARSE = 1,    // sparse convolution of random impulses
        UT_NOISE_FAST_FAST = 2, // gradient noise, quintic blend, edge gradients
        UT_NOISE_ALLIGATOR = 3  // cellular: bright cells, dark seams
    };

    explicit UT_Noise(unsigned seed = 0, UT_NoiseType type = UT_NOISE_FAST);

    // Values outside the enumeration select UT_NOISE_FAST.
    void setType(UT_NoiseType type);
    UT_NoiseType getType() const { return myType; }
    void setSeed(unsigned seed);
    unsigned getSeed() const { return mySeed; }

    // Fractal sum of octaves: octave i samples pos * 2^i with weight
    // rough^i; the sum is divided by the sum of the weights' magnitudes, so
    // it keeps the type's range. attenuation shapes the result: its
    // magnitude, as a fraction of the range, is raised to that power (1
    // leaves it alone). No octaves give 0.
    float turbulence(const UT_Vector3 &pos, unsigned octaves, float rough = 0.5F,
                     float attenuation = 1.0F) const;
    // Three independent turbulences, one per component.
    void turbulence(const UT_Vector3 &pos, unsigned octaves, UT_Vector3 &noise,
                    float rough = 0.5F, float attenuation = 1.0F) const;

private:
    // The range of the raw values of the current type.
    float limit() const { return myType == UT_NOISE_SPARSE ? 1.7F : 1.0F; }
    float noise(float x, float y, float z) const;
    float gradientNoise(float x, float y, float z, bool quintic) const;
    float sparseNoise(float x, float y, float z) const;
    float alligatorNoise(float x, float y, float z) const;
    uint32 cellHash(int x, int y, int z) const;

    uint8 myPerm[256];
    unsigned mySeed;
    UT_NoiseType myType;
};

#endif
