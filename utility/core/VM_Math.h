#ifndef VM_MATH_H
#define VM_MATH_H

// Kernels that apply one operation to whole float arrays, four floats at a
// time on the vector unit and one by one where it cannot.  A kernel with
// n <= 0 does nothing; a destination may be the same array as a source.
// The f- and i- approximations (fdivSIMD, fsqrtSIMD, isqrtSIMD, invertSIMD)
// are used only when the destination and every array operand share their
// misalignment (address mod 16, in floats), and then only on the aligned
// groups of four; the leading and trailing elements get exact arithmetic.
// Float-to-integer results saturate to the int range, NaN giving 0.

#include "SYS_Types.h"

class VM_Math
{
public:
    // True until initLibrary() runs; callers that test it may take the
    // vector kernels, otherwise they loop themselves.
    static bool theSIMD;

    // Runs initLibrary() and returns theSIMD.
    static bool isSIMD();
    // Once per process: reads the processor features, then turns theSIMD
    // off whatever they say ("Disabling SSE vector functions." on standard
    // error when CORVANE_VERBOSE_ERROR is set and does not begin with "0").
    static void initLibrary();

    alignas(16) static const float theZero4SF[4];
    alignas(16) static const int32 theZero4SI[4];
    alignas(16) static const int32 theOneBits[4];

    // d[i] = 1 when the comparison holds, else 0 (neSIMD: 1 for NaN).
    static void ltSIMD(int32 *d, const float *a, const float *b, int n);
    static void ltSIMD(int32 *d, const float *a, float b, int n);
    static void leSIMD(int32 *d, const float *a, const float *b, int n);
    static void leSIMD(int32 *d, const float *a, float b, int n);
    static void gtSIMD(int32 *d, const float *a, const float *b, int n);
    static void gtSIMD(int32 *d, const float *a, float b, int n);
    static void geSIMD(int32 *d, const float *a, const float *b, int n);
    static void geSIMD(int32 *d, const float *a, float b, int n);
    static void eqSIMD(int32 *d, const float *a, const float *b, int n);
    static void eqSIMD(int32 *d, const float *a, float b, int n);
    static void neSIMD(int32 *d, const float *a, const float *b, int n);
    static void neSIMD(int32 *d, const float *a, float b, int n);
    static void fastltSIMD(int32 *d, const float *a, const float *b, int n);
    static void fastltSIMD(int32 *d, const float *a, float b, int n);
    static void fastleSIMD(int32 *d, const float *a, const float *b, int n);
    static void fastleSIMD(int32 *d, const float *a, float b, int n);
    static void fastgtSIMD(int32 *d, const float *a, const float *b, int n);
    static void fastgtSIMD(int32 *d, const float *a, float b, int n);
    static void fastgeSIMD(int32 *d, const float *a, const float *b, int n);
    static void fastgeSIMD(int32 *d, const float *a, float b, int n);
    static void fasteqSIMD(int32 *d, const float *a, const float *b, int n);
    static void fasteqSIMD(int32 *d, const float *a, float b, int n);
    static void fastneSIMD(int32 *d, const float *a, const float *b, int n);
    static void fastneSIMD(int32 *d, const float *a, float b, int n);

    static void addSIMD(float *d, const float *a, const float *b, int n);
    static void addSIMD(float *d, const float *a, float b, int n);
    static void subSIMD(float *d, const float *a, const float *b, int n);
    static void subSIMD(float *d, const float *a, float b, int n);
    static void subSIMD(float *d, float a, const float *b, int n);
    static void mulSIMD(float *d, const float *a, const float *b, int n);
    static void mulSIMD(float *d, const float *a, float b, int n);
    static void divSIMD(float *d, const float *a, const float *b, int n);
    static void divSIMD(float *d, float a, const float *b, int n);
    // a * (approximate reciprocal of b) on the vector groups.
    static void fdivSIMD(float *d, const float *a, const float *b, int n);
    static void fdivSIMD(float *d, float a, const float *b, int n);
    static void vmmaxSIMD(float *d, const float *a, const float *b, int n);
    static void vmmaxSIMD(float *d, const float *a, float b, int n);
    static void vmminSIMD(float *d, const float *a, const float *b, int n);
    static void vmminSIMD(float *d, const float *a, float b, int n);

    static void sqrtSIMD(float *d, const float *a, int n);
    // Reciprocal of the approximate reciprocal square root on vector groups.
    static void fsqrtSIMD(float *d, const float *a, int n);
    // 1 / sqrt(a); approximate on vector groups.
    static void isqrtSIMD(float *d, const float *a, int n);
    // 1 / a; approximate on vector groups.
    static void invertSIMD(float *d, const float *a, int n);
    static void negateSIMD(float *d, const float *a, int n);
    static void absSIMD(float *d, const float *a, int n);
    // low when a <= low, else high when a >= high, else a.
    static void clampSIMD(float *d, const float *a, float low, float high, int n);

    // d = d + a * b
    static void maddSIMD(float *d, const float *a, const float *b, int n);
    static void maddSIMD(float *d, const float *a, float b, int n);
    // d = d * scale + offset
    static void scaleoffsetSIMD(float *d, const float *scale, const float *offset, int n);
    static void scaleoffsetSIMD(float *d, float scale, const float *offset, int n);
    static void scaleoffsetSIMD(float *d, const float *scale, float offset, int n);
    static void scaleoffsetSIMD(float *d, float scale, float offset, int n);
    static void setSIMD(float *d, float v, int n);

    // Largest integer not above a.
    static void floorSIMD(int32 *d, const float *a, int n);
    // a truncated toward zero.
    static void castSIMD(int32 *d, const float *a, int n);
    // i = floor of the value, f = the value - i; the first form works on f
    // in place.
    static void splitFloatSIMD(int32 *i, float *f, int n);
    static void splitFloatSIMD(int32 *i, float *f, const float *a, int n);

    // clamp(a * s + o + 0.5, 0, m); the integer forms truncate and keep the
    // low 8 or 16 bits.
    static void wpointSIMD(float *d, const float *a, float s, float m, float o, int n);
    static void wpointSIMD(uint8 *d, const float *a, float s, float m, float o, int n);
    static void wpointSIMD(uint16 *d, const float *a, float s, float m, float o, int n);
    // (a - black) * (1 / white); bytes with white 255 and black 0 come from
    // a table of i / 255 rounded to six decimals.
    static void iwpointSIMD(float *d, const uint8 *a, float white, float black, int n);
    static void iwpointSIMD(float *d, const uint16 *a, float white, float black, int n);
    static void iwpointSIMD(float *d, const float *a, float white, float black, int n);

    // In place on n packed vectors; m is a 4x4 matrix, row by row.  A vector
    // whose skip byte is non-zero is left unchanged.
    //   Row forms: v * m; column forms: m * v.
    //   44: 4-vectors.  34: 3-vectors as (v, 1), first three kept.
    //   44_3: 4-vectors, first three by the upper-left 3x3, fourth kept.
    //   34_3: 3-vectors by the upper-left 3x3.
    static void mulRowVec44(float *v, const float *m, int n, const uint8 *skip = nullptr);
    static void mulColVec44(float *v, const float *m, int n, const uint8 *skip = nullptr);
    static void mulRowVec34(float *v, const float *m, int n, const uint8 *skip = nullptr);
    static void mulColVec34(float *v, const float *m, int n, const uint8 *skip = nullptr);
    static void mulRowVec44_3(float *v, const float *m, int n, const uint8 *skip = nullptr);
    static void mulColVec44_3(float *v, const float *m, int n, const uint8 *skip = nullptr);
    static void mulRowVec34_3(float *v, const float *m, int n, const uint8 *skip = nullptr);
    static void mulColVec34_3(float *v, const float *m, int n, const uint8 *skip = nullptr);

    // Componentwise with one 4-vector u, on n packed 4-vectors.
    static void vadd4u4(float *v, const float *u, int n, const uint8 *skip = nullptr);
    static void vsub4u4(float *v, const float *u, int n, const uint8 *skip = nullptr);
    static void vmul4u4(float *v, const float *u, int n, const uint8 *skip = nullptr);
};

// Four floats with only the sign bit set.
alignas(16) extern const uint32 VMsseNegateMask[4];

#endif
