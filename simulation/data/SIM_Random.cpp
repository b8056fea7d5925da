/*
 * Derives floats, integers, ranges and yes/no draws from the 32-bit values of urandom, which each
 * generator supplies.
 */
#include "SIM_Random.h"

#include <cstring>

SIM_Random::SIM_Random(const SIM_DataFactory *factory) : SIM_Data(factory) {}

SIM_Random::~SIM_Random() {}

namespace
{
// The float in [1, 2) whose mantissa is the low 23 bits of u.
fpreal32
oneToTwo(uint32 u)
{
    // The fixed exponent gives 1.0 and u fills the mantissa: u = 0x400000 makes 0x3fc00000, which
    // is 1.5, so frandom returns 0.5.
    const uint32 bits = 0x3f800000u | (u & 0x007fffffu);
    fpreal32 f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
} // namespace

fpreal32
SIM_Random::frandom()
{
    return oneToTwo(urandom()) - 1.0f;
}

fpreal32
SIM_Random::frandom0()
{
    return oneToTwo(urandom()) - 1.5f;
}

int
SIM_Random::choice(int n)
{
    if (n == 0)
        return 0;
    if (n > 0)
        return (int)(urandom() % (uint32)n);
    // Negated as unsigned because -n would overflow for the lowest int.
    const uint32 m = 0u - (uint32)n;
    return -(int)(urandom() % m);
}

int
SIM_Random::irange(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    // irange(3, 1) swaps to 1 and 3, and choice(3) adds 0 to 2.
    return a + choice((int)((uint32)b - (uint32)a + 1u));
}

fpreal32
SIM_Random::frange(fpreal32 a, fpreal32 b)
{
    const fpreal32 t = frandom();
    return t * b + (1.0f - t) * a;
}

bool
SIM_Random::chance(fpreal32 p)
{
    if (p <= 0)
        return false;
    if (p >= 1)
        return true;
    return p > frandom();
}

SIM_IMPLEMENT_CLASSTYPE(SIM_Random, SIM_Data)
