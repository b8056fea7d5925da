/*
 * Rescales a subclass's raw noise linearly onto the span from minvalue to maxvalue. The public
 * getNoise forms take raw samples from getNoiseSubclass and the raw range from getNoiseLimits. The
 * two base getNoiseSubclass forms are written in terms of each other, so a subclass that overrode
 * neither would recurse without end.
 */
#include "SIM_Noise.h"

SIM_Noise::SIM_Noise(const SIM_DataFactory *factory) : SIM_Data(factory), SIM_OptionsUser(this) {}

SIM_Noise::~SIM_Noise() {}

fpreal32
SIM_Noise::getNoise(const UT_Vector3 &pos) const
{
    const fpreal32 n = getNoiseSubclass(pos);
    const fpreal32 mn = (fpreal32)getOptions().getOptionF("minvalue");
    const fpreal32 mx = (fpreal32)getOptions().getOptionF("maxvalue");
    fpreal32 lo, hi;
    getNoiseLimits(lo, hi);
    // An empty raw range has no place to map from.
    if (hi == lo)
        return mn;
    // With raw limits -1 and 1 and outputs 0 to 1, a raw 0.5 gives 1.5 / 2 = 0.75. Nothing is
    // clamped, so a raw value beyond its limits lands beyond the output range too.
    return (n - lo) / (hi - lo) * (mx - mn) + mn;
}

void
SIM_Noise::getNoise(const UT_Vector3 &pos, UT_Vector3 &noise) const
{
    if (getOptions().getOptionB("scalarnoise"))
    {
        // The scalar form has already mapped this value, so the branch returns before the mapping
        // below could be applied a second time.
        const fpreal32 s = getNoise(pos);
        noise.assign(s, s, s);
        return;
    }
    const fpreal32 mn = (fpreal32)getOptions().getOptionF("minvalue");
    const fpreal32 mx = (fpreal32)getOptions().getOptionF("maxvalue");
    fpreal32 lo, hi;
    getNoiseLimits(lo, hi);
    getNoiseSubclass(pos, noise);
    if (hi == lo)
    {
        noise.assign(mn, mn, mn);
        return;
    }
    const fpreal32 inv = 1.0f / (hi - lo);
    for (int i = 0; i < 3; ++i)
        noise(i) = (noise(i) - lo) * inv * (mx - mn) + mn;
}

fpreal32
SIM_Noise::getNoiseSubclass(const UT_Vector3 &pos) const
{
    UT_Vector3 v;
    getNoiseSubclass(pos, v);
    return v.x();
}

void
SIM_Noise::getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &noise) const
{
    const fpreal32 s = getNoiseSubclass(pos);
    noise.assign(s, s, s);
}

SIM_IMPLEMENT_CLASSTYPE(SIM_Noise, SIM_Data)
