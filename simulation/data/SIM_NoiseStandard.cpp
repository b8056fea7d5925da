/*
 * Produces fractal noise by handing a shifted and scaled position to a turbulence generator.
 * optionChangedSubclass copies the noise type and seed into myNoise when those options change,
 * while the other sampling options are read afresh for each sample. The sampling methods return
 * raw values; the base class maps them with the limits given here, which depend on the generator's
 * current type.
 */
#include "SIM_NoiseStandard.h"

#include "PRM_Shared.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

#include <algorithm>
#include <cstring>

SIM_NoiseStandard::SIM_NoiseStandard(const SIM_DataFactory *factory)
    : SIM_Noise(factory), myNoise(0)
{
}

SIM_NoiseStandard::~SIM_NoiseStandard() {}

void
SIM_NoiseStandard::getNoiseLimitsSubclass(fpreal32 &min, fpreal32 &max) const
{
    // The limits are symmetric, so a raw 0 falls midway between minvalue and maxvalue: for sparse
    // noise, (0 + 1.7) / 3.4 = 0.5.
    const fpreal32 l = (myNoise.getType() == UT_Noise::UT_NOISE_SPARSE) ? 1.7f : 1.0f;
    min = -l;
    max = l;
}

UT_Vector3
SIM_NoiseStandard::samplePoint(const UT_Vector3 &pos) const
{
    // The offset is taken off before scaling, so it stays a world distance whatever the frequency:
    // position 3, offset 1 and frequency 2 give (3 - 1) * 2 = 4.
    UT_Vector3 q = pos - getOptions().getOptionV3("offset");
    const UT_Vector3 f = getOptions().getOptionV3("frequency");
    return UT_Vector3(q.x() * f.x(), q.y() * f.y(), q.z() * f.z());
}

unsigned
SIM_NoiseStandard::octaves() const
{
    // A negative depth would wrap round to billions of octaves.
    const int64 depth = getOptions().getOptionI("fractaldepth");
    // The upper bound is applied in 64 bits, before the narrowing cast; without it a depth of 2^32
    // + 1 would be cut down to 1.
    return depth < 0 ? 0u : (unsigned)std::min<int64>(depth, 0x7fffffff);
}

fpreal32
SIM_NoiseStandard::getNoiseSubclass(const UT_Vector3 &pos) const
{
    return myNoise.turbulence(samplePoint(pos), octaves(),
                              (fpreal32)getOptions().getOptionF("roughness"),
                              (fpreal32)getOptions().getOptionF("attenuation"));
}

void
SIM_NoiseStandard::getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &noise) const
{
    myNoise.turbulence(samplePoint(pos), octaves(), noise,
                       (fpreal32)getOptions().getOptionF("roughness"),
                       (fpreal32)getOptions().getOptionF("attenuation"));
}

void
SIM_NoiseStandard::optionChangedSubclass(const char *name)
{
    // A null name stands for a change to all options at once, so both the type and the seed are
    // then brought up to date.
    if (!name || std::strcmp(name, "noisetype") == 0)
    {
        const int64 t = getOptions().getOptionI("noisetype");
        if (t != (int64)myNoise.getType())
            myNoise.setType((UT_Noise::UT_NoiseType)t);
    }
    if (!name || std::strcmp(name, "seed") == 0)
    {
        // The option is cast before it is compared, so a seed of -1 is handled as 4294967295.
        const unsigned s = (unsigned)getOptions().getOptionI("seed");
        if (s != myNoise.getSeed())
            myNoise.setSeed(s);
    }
    SIM_Noise::optionChangedSubclass(name);
}

const SIM_DopDescription *
SIM_NoiseStandard::getNoiseStandardDopDescription()
{
    // The table is static because the description made from it is returned by address and outlives
    // the call. With these defaults the noise has frequency 1 on each axis, no offset, and output
    // from 0 to 1.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_ORD, 1, &SIMnoisetypeName, PRMzeroDefaults, &SIMnoisetypeMenu),
        PRM_Template(PRM_XYZ_J, 3, &SIMfrequencyName, PRMoneDefaults),
        PRM_Template(PRM_XYZ_J, 3, &SIMoffsetName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMminvalueName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMmaxvalueName, PRMoneDefaults),
        PRM_Template(PRM_INT_J, 1, &SIMfractaldepthName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMroughnessName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMattenuationName, PRMoneDefaults),
        PRM_Template(PRM_INT_J, 1, &SIMseedName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &SIMscalarnoiseName, PRMzeroDefaults),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "noise", "Noise Field", "Noise",
                                                   "SIM_NoiseStandard", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_NoiseStandard, SIM_Noise, "Noise Field",
                       getNoiseStandardDopDescription())
