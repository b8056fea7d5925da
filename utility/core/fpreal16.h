#ifndef FPREAL16_H
#define FPREAL16_H

// 16-bit half float: sign (bit 15), exponent (bits 10-14, bias 15),
// mantissa (bits 0-9).  Half to float is one table lookup; float to half
// takes the exponent table and falls back to convert() for denormals,
// overflow, infinities and NaN.

#include "SYS_Types.h"

#include <cstring>
#include <iosfwd>

class fpreal16
{
public:
    fpreal16() = default;
    fpreal16(float f) : myBits(floatToBits(f)) {}

    operator float() const { return _toFloat[myBits]; }

    fpreal16 &operator=(float f)
    {
        myBits = floatToBits(f);
        return *this;
    }

    uint16 bits() const { return myBits; }
    void setBits(uint16 b) { myBits = b; }
    static fpreal16 fromBits(uint16 b)
    {
        fpreal16 h;
        h.myBits = b;
        return h;
    }

    // Half bits of a float: zero (either sign) gives +0; otherwise the
    // exponent table, rounding half up with the carry into the exponent.
    static uint16 floatToBits(float f)
    {
        uint32 x;
        std::memcpy(&x, &f, sizeof(x));
        if (!(x & 0x7fffffffu))
            return 0;
        uint16 e = _eLut[x >> 23];
        if (e)
            return uint16(e + (((x & 0x007fffffu) + 0x1000u) >> 13));
        return convert(int32(x));
    }
    static float bitsToFloat(uint16 b) { return _toFloat[b]; }

    // Slow path of the float to half conversion (float bits in, half bits out).
    static uint16 convert(int32 i);
    // Raises the processor's floating-point overflow condition.
    static void overflow();
    static bool selftest();

    // Half bits -> float (65536 entries) and float sign+exponent -> half
    // sign+exponent (512 entries, 0 where the slow path is needed).
    static const float *_toFloat;
    static const uint16 *_eLut;

private:
    uint16 myBits;
};

std::ostream &operator<<(std::ostream &os, fpreal16 h);
std::istream &operator>>(std::istream &is, fpreal16 &h);

#endif
