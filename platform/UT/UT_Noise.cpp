/*
 * Computes repeatable 3D noise from a seed. setSeed shuffles a permutation table for the two
 * gradient noises and keeps the seed that cellHash mixes into the per-cell random streams of the
 * sparse and cellular noises. turbulence sums octaves of noise, which picks the algorithm by type,
 * scales its value and clamps it to the range that limit gives. The sampling methods change no
 * member, so the set-up calls come first and sampling follows.
 */
#include "UT_Noise.h"

#include "UT_Vector3.h"

#include <cmath>

namespace {

inline uint32
fmix(uint32 h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return h;
}

// A uniform float in [0, 1) from a 32-bit word.
inline float
unitFloat(uint32 h)
{
    // The top 24 bits fit a float's mantissa exactly, so the largest result is 16777215/16777216
    // and rounding cannot reach 1.
    return (float)(h >> 8) * (1.0F / 16777216.0F);
}

// Successive words of a stream seeded with h.
inline uint32
nextWord(uint32 &h)
{
    h += 0x9e3779b9U;
    return fmix(h);
}

// Lattice coordinate of x; 0 for values too large for an int (and NaN),
// whose noise is then only clamped.
inline int
floorInt(float x)
{
    const float f = std::floor(x);
    // The bound of 2e9 lies inside the int range, which leaves room for the neighbour cells at +1
    // and -1 and for adding a table byte.
    return (f > -2.0e9F && f < 2.0e9F) ? (int)f : 0;
}

inline float
lerp(float a, float b, float t)
{
    return a + t * (b - a);
}

// v within [-limit, limit]; NaN gives 0.
inline float
clampTo(float v, float limit)
{
    if (v > limit)
        return limit;
    if (v >= -limit)
        return v;
    return v < -limit ? -limit : 0.0F;
}

// 256 unit vectors spread over the sphere, the same in every process.
struct ut_GradientTable
{
    float g[256][3];

    ut_GradientTable()
    {
        uint32 h = 0x2545f491U;
        for (int i = 0; i < 256; ++i)
        {
            // A uniform z with a uniform angle spreads points evenly over the sphere's area. The
            // two draws are separate statements so that their order in the stream is fixed.
            const float z = 1.0F - 2.0F * unitFloat(nextWord(h));
            const float phi = 6.2831853F * unitFloat(nextWord(h));
            // Rounding could push 1 - z * z just below zero, whose square root would be NaN.
            const float r = std::sqrt(std::fmax(0.0F, 1.0F - z * z));
            g[i][0] = r * std::cos(phi);
            g[i][1] = r * std::sin(phi);
            g[i][2] = z;
        }
    }
};

const ut_GradientTable &
gradients()
{
    // Built by the first call; C++ makes the initialisation of a local static happen once even
    // when threads race for it.
    static const ut_GradientTable theTable;
    return theTable;
}

// The twelve cube edge directions, four of them twice, indexed by 4 bits.
inline float
edgeGradient(int h, float x, float y, float z)
{
    h &= 15;
    // Bits 0 and 1 give the signs and the value of h picks the two axes. For h = 5, u is x and v
    // is z, giving -x + z; h = 12 gives y + x, the same direction as h = 0.
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// Offsets that decorrelate the components of the vector form.
const float theOffsets[3][3] = {
    {0.0F, 0.0F, 0.0F}, {31.4159F, -47.8531F, 12.7931F}, {-21.1337F, 9.7127F, 81.3719F}};

} // namespace

UT_Noise::UT_Noise(unsigned seed, UT_NoiseType type) : mySeed(0), myType(UT_NOISE_FAST)
{
    setType(type);
    setSeed(seed);
}

void
UT_Noise::setType(UT_NoiseType type)
{
    // The range test relies on the enumeration being contiguous from UT_NOISE_FAST to
    // UT_NOISE_ALLIGATOR.
    myType = (type >= UT_NOISE_FAST && type <= UT_NOISE_ALLIGATOR) ? type : UT_NOISE_FAST;
}

void
UT_Noise::setSeed(unsigned seed)
{
    mySeed = seed;
    // Starting again from the identity makes the table depend on the new seed alone, not on an
    // earlier shuffle.
    for (int i = 0; i < 256; ++i)
        myPerm[i] = (uint8)i;
    uint32 h = fmix(seed ^ 0x6d2b79f5U);
    for (int i = 255; i > 0; --i)
    {
        // A Fisher-Yates step: j runs from 0 to i, so an entry may stay where it is and the table
        // remains a permutation of 0 to 255.
        const int j = (int)(nextWord(h) % (uint32)(i + 1));
        const uint8 t = myPerm[i];
        myPerm[i] = myPerm[j];
        myPerm[j] = t;
    }
}

uint32
UT_Noise::cellHash(int x, int y, int z) const
{
    uint32 h = fmix(mySeed + 0x1b873593U);
    // Mixing after each coordinate makes their order count, so cells (1, 2, 3) and (2, 1, 3) get
    // unrelated streams.
    h = fmix(h ^ (uint32)x);
    h = fmix(h ^ (uint32)y);
    return fmix(h ^ (uint32)z);
}

float
UT_Noise::gradientNoise(float x, float y, float z, bool quintic) const
{
    const int ix = floorInt(x), iy = floorInt(y), iz = floorInt(z);
    const float fx = x - (float)ix, fy = y - (float)iy, fz = z - (float)iz;

    float u, v, w;
    if (quintic)
    {
        // 6t^5 - 15t^4 + 10t^3 has zero first and second derivatives at 0 and 1, so cells join
        // without a jump in curvature. The cubic below only matches the first derivative.
        u = fx * fx * fx * (fx * (fx * 6.0F - 15.0F) + 10.0F);
        v = fy * fy * fy * (fy * (fy * 6.0F - 15.0F) + 10.0F);
        w = fz * fz * fz * (fz * (fz * 6.0F - 15.0F) + 10.0F);
    }
    else
    {
        u = fx * fx * (3.0F - 2.0F * fx);
        v = fy * fy * (3.0F - 2.0F * fy);
        w = fz * fz * (3.0F - 2.0F * fz);
    }

    const ut_GradientTable &table = gradients();
    float c[8];
    for (int k = 0; k < 8; ++k)
    {
        // Bits 0, 1 and 2 of k are the corner's x, y and z steps, so c[0] and c[1] differ in x
        // alone; the lerps below depend on this order.
        const int dx = k & 1, dy = (k >> 1) & 1, dz = (k >> 2) & 1;
        // Masking with 255 repeats the lattice every 256 cells and also works for negative
        // coordinates: -1 & 255 is 255.
        const int h = myPerm[(myPerm[(myPerm[(ix + dx) & 255] + iy + dy) & 255] + iz + dz) & 255];
        const float rx = fx - (float)dx, ry = fy - (float)dy, rz = fz - (float)dz;
        if (quintic)
            c[k] = edgeGradient(h, rx, ry, rz);
        else
            c[k] = table.g[h][0] * rx + table.g[h][1] * ry + table.g[h][2] * rz;
    }
    const float x00 = lerp(c[0], c[1], u), x10 = lerp(c[2], c[3], u);
    const float x01 = lerp(c[4], c[5], u), x11 = lerp(c[6], c[7], u);
    return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

float
UT_Noise::sparseNoise(float x, float y, float z) const
{
    // Three impulses of random weight per unit cell, each spreading as
    // (1 - r^2)^3 within unit distance.
    const int ix = floorInt(x), iy = floorInt(y), iz = floorInt(z);
    float sum = 0.0F;
    // An impulse reaches less than one unit, so those that touch the point lie in its own cell or
    // the 26 around it.
    for (int cz = iz - 1; cz <= iz + 1; ++cz)
        for (int cy = iy - 1; cy <= iy + 1; ++cy)
            for (int cx = ix - 1; cx <= ix + 1; ++cx)
            {
                uint32 h = cellHash(cx, cy, cz);
                for (int k = 0; k < 3; ++k)
                {
                    const float px = (float)cx + unitFloat(nextWord(h));
                    const float py = (float)cy + unitFloat(nextWord(h));
                    const float pz = (float)cz + unitFloat(nextWord(h));
                    const float weight = 2.0F * unitFloat(nextWord(h)) - 1.0F;
                    const float dx = x - px, dy = y - py, dz = z - pz;
                    const float r2 = dx * dx + dy * dy + dz * dz;
                    if (r2 < 1.0F)
                    {
                        const float t = 1.0F - r2;
                        sum += weight * t * t * t;
                    }
                }
            }
    return sum;
}

float
UT_Noise::alligatorNoise(float x, float y, float z) const
{
    // One feature point of random brightness per cell; a point takes the
    // brightness of its nearest feature, fading to the bottom of the range
    // where the nearest two are equally far.
    const int ix = floorInt(x), iy = floorInt(y), iz = floorInt(z);
    float d1 = 1e30F, d2 = 1e30F, bright = 0.0F;
    for (int cz = iz - 1; cz <= iz + 1; ++cz)
        for (int cy = iy - 1; cy <= iy + 1; ++cy)
            for (int cx = ix - 1; cx <= ix + 1; ++cx)
            {
                uint32 h = cellHash(cx, cy, cz);
                const float dx = x - ((float)cx + unitFloat(nextWord(h)));
                const float dy = y - ((float)cy + unitFloat(nextWord(h)));
                const float dz = z - ((float)cz + unitFloat(nextWord(h)));
                const float d = dx * dx + dy * dy + dz * dz;
                if (d < d1)
                {
                    // The former nearest becomes the second nearest. The brightness is the cell's
                    // fourth random word, drawn here because other cells do not need it.
                    d2 = d1;
                    d1 = d;
                    bright = unitFloat(nextWord(h));
                }
                else if (d < d2)
                    d2 = d;
            }
    // The gap between the nearest two features, in cell units, makes the seams.
    const float gap = std::fmin(1.0F, 2.0F * (std::sqrt(d2) - std::sqrt(d1)));
    // With bright 0 and gap 1 this gives -0.5, near bright 1 it approaches 1, and a gap of 0 gives
    // -1 for any brightness.
    return 2.0F * (0.25F + 0.75F * bright) * gap - 1.0F;
}

float
UT_Noise::noise(float x, float y, float z) const
{
    switch (myType)
    {
        case UT_NOISE_SPARSE:
            return clampTo(0.8F * sparseNoise(x, y, z), 1.7F);
        case UT_NOISE_FAST_FAST:
            return clampTo(gradientNoise(x, y, z, true), 1.0F);
        case UT_NOISE_ALLIGATOR:
            return clampTo(alligatorNoise(x, y, z), 1.0F);
        case UT_NOISE_FAST:
        default:
            return clampTo(1.35F * gradientNoise(x, y, z, false), 1.0F);
    }
}

float
UT_Noise::turbulence(const UT_Vector3 &pos, unsigned octaves, float rough,
                     float attenuation) const
{
    if (!octaves)
        return 0.0F;
    float sum = 0.0F, norm = 0.0F, amp = 1.0F, freq = 1.0F;
    for (unsigned i = 0; i < octaves; ++i)
    {
        sum += amp * noise(pos.x() * freq, pos.y() * freq, pos.z() * freq);
        // Magnitudes are summed so that a negative rough, whose weights alternate in sign, cannot
        // cancel the divisor. Three octaves at 0.5 weigh 1, 0.5 and 0.25 and divide by 1.75.
        norm += std::fabs(amp);
        amp *= rough;
        freq *= 2.0F;
    }
    const float lim = limit();
    float v = norm > 0.0F ? clampTo(sum / norm, lim) : 0.0F;
    if (attenuation != 1.0F && attenuation > 0.0F && v != 0.0F)
    {
        // The power acts on the fraction of the range and the sign is put back afterwards. With
        // lim 1, v = -0.25 and attenuation 0.5 the result is -0.5.
        const float a = std::pow(std::fabs(v) / lim, attenuation) * lim;
        v = v < 0.0F ? -a : a;
    }
    return v;
}

void
UT_Noise::turbulence(const UT_Vector3 &pos, unsigned octaves, UT_Vector3 &result, float rough,
                     float attenuation) const
{
    for (int c = 0; c < 3; ++c)
    {
        // The first offset is zero, so component 0 equals the scalar turbulence at pos.
        const UT_Vector3 p(pos.x() + theOffsets[c][0], pos.y() + theOffsets[c][1],
                           pos.z() + theOffsets[c][2]);
        result(c) = turbulence(p, octaves, rough, attenuation);
    }
}
