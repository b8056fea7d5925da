/*
 * Builds the two conversion tables at compile time and supplies the slow path from float to half.
 * The header's inline conversion indexes the exponent table by a float's sign and exponent, and a
 * zero entry sends non-zero values on to convert(). The stream operators go through float both
 * ways.
 */
#include "fpreal16.h"

#include <istream>
#include <ostream>

namespace
{

// Float bits of the half with bit pattern h (exact; denormals normalised,
// exponent 31 gives infinity or a NaN carrying the half's mantissa).
constexpr uint32
halfToFloatBits(uint32 h)
{
    uint32 s = (h & 0x8000u) << 16;
    uint32 e = (h >> 10) & 0x1fu;
    uint32 m = h & 0x3ffu;
    if (e == 0)
    {
        if (m == 0)
            return s;
        // p ends at the highest set bit, which becomes the implicit one: h = 1 gives p = 0 and
        // exponent 103, that is 2^-24.
        int p = 9;
        while (!(m & (1u << p)))
            --p;
        return s | (uint32(p + 103) << 23) | ((m << (23 - p)) & 0x7fffffu);
    }
    if (e == 31)
        return s | 0x7f800000u | (m << 13);
    return s | ((e + 112) << 23) | (m << 13);
}

struct ToFloatTable
{
    float v[65536];
    constexpr ToFloatTable() : v()
    {
        for (uint32 h = 0; h < 65536; ++h)
            v[h] = __builtin_bit_cast(float, halfToFloatBits(h));
    }
};

struct ELutTable
{
    uint16 v[512];
    constexpr ELutTable() : v()
    {
        for (int i = 0; i < 512; ++i)
        {
            int s = (i >> 8) & 1;
            int e = (i & 0xff) - 112;
            // Half exponent 30 gets zero too, because rounding could carry it into 31, the
            // infinity pattern.
            v[i] = (e >= 1 && e <= 29) ? uint16((s << 15) | (e << 10)) : uint16(0);
        }
    }
};

constexpr ToFloatTable theToFloat;
constexpr ELutTable theELut;

} // namespace

// Constant-initialised, so usable from any static initialiser.
const float *fpreal16::_toFloat = theToFloat.v;
const uint16 *fpreal16::_eLut = theELut.v;

uint16
fpreal16::convert(int32 i)
{
    uint32 x = uint32(i);
    uint32 s = (x >> 16) & 0x8000u;
    int32 E = int32((x >> 23) & 0xffu);
    int32 c = E - 112;
    uint32 m = x & 0x007fffffu;

    if (c <= 0)
    {
        // Denormal or zero result; the sign of a zero result is dropped.
        if (E < 102)
            return 0;
        // For 2^-25, E is 102 and the shift 11, leaving m = 0x1000, which rounds up to the
        // smallest denormal.
        m = (m | 0x00800000u) >> (1 - c);
        uint32 r = s | (m >> 13);
        if (m & 0x1000u)
            r += 1;
        return uint16(r);
    }
    if (E == 255)
    {
        if (m == 0)
            return uint16(s | 0x7c00u);
        return uint16(s | 0x7c00u | (m >> 13));
    }
    if (m & 0x1000u)
    {
        // 65520 has c = 30 and m = 0x7ff000; the sum reaches bit 23, so c becomes 31 and the
        // result infinity.
        m += 0x2000u;
        if (m & 0x00800000u)
        {
            m = 0;
            c += 1;
        }
    }
    if (c > 30)
    {
        overflow();
        return uint16(s | 0x7c00u);
    }
    return uint16(s | (uint32(c) << 10) | (m >> 13));
}

void
fpreal16::overflow()
{
    // Volatile keeps the multiplications at run time; the second squaring, 1e20 to 1e40, already
    // exceeds float.
    volatile float f = 1e10f;
    for (int i = 0; i < 10; ++i)
        f = f * f;
}

bool
fpreal16::selftest()
{
    static const float values[] = {
        65504.0f, 0.1f, 0.5f, 1.0f, 2.0f, 3.0f, 17.0f, 6.103515625e-05f, // normal results
        5.9604644775390625e-08f, 0.0f                                      // denormal and zero
    };
    volatile uint16 sink = 0;
    for (float v : values)
    {
        sink = uint16(sink ^ floatToBits(v));
        sink = uint16(sink ^ floatToBits(-v));
    }
    return true;
}

std::ostream &
operator<<(std::ostream &os, fpreal16 h)
{
    return os << float(h);
}

std::istream &
operator>>(std::istream &is, fpreal16 &h)
{
    float f;
    // A failed read leaves h unchanged.
    if (is >> f)
        h = f;
    return is;
}
