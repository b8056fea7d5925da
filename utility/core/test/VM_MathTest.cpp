/*
 * Checks the array kernels of VM_Math against plain scalar rules evaluated one element at a time.
 * The usual path is a table of cases, each pairing a kernel with its rule; a test fills the
 * arrays, runs the kernel at several lengths and offsets, then recomputes the elements and
 * compares, often bit for bit. The helpers at the top supply awkward inputs and aligned storage.
 * The switch VM_Math::theSIMD is state shared by the whole process, so the tests that set it
 * directly put it back at their end. The last test needs the library in its initial state and
 * therefore works in child processes.
 */
#include "VM_Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const float theNaN = std::numeric_limits<float>::quiet_NaN();
const float theInf = std::numeric_limits<float>::infinity();

bool
sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Inputs with signs, fractions, zeros of both signs, huge values and NaN.
float
input(int i, int salt)
{
    static const float pool[] = {1.5f,  -2.25f, 0.0f,    -0.0f, 3.0f,  1e-3f, -7.0f,    100.5f, theNaN, 0.3f,
                                 -0.5f, 2.0f,   8.0e6f,  -1e9f, theInf, 4e9f, -theInf, 0.75f,  -3.5f,  1e30f};
    const int count = int(sizeof(pool) / sizeof(pool[0]));
    return pool[(i * 7 + salt * 3) % count];
}

// Aligned storage from which arrays start 0 to 3 floats past a boundary.
struct Buffers
{
    alignas(16) float a[64];
    alignas(16) float b[64];
    alignas(16) float d[64];
    alignas(16) int32 i[64];
};

// One signature for all kernels: destination, two sources, count. Scalar and one-operand kernels
// fit in through lambdas that ignore the source they do not need.
typedef std::function<void(float *, const float *, const float *, int)> BinaryKernel;
// Gives the expected result for one pair of source elements.
typedef std::function<float(float, float)> BinaryRule;

struct BinaryCase
{
    const char *name;
    BinaryKernel kernel;
    BinaryRule rule;
};

} // namespace

// Runs each kernel for lengths 0 to 13, which covers no full group of four, several groups, and
// every possible remainder. The results must equal the scalar rule bit for bit, so no
// approximation is accepted here.
TEST(VM_Math, ExactKernelsAtEveryAlignmentAndLength)
{
    const float s = 2.5f;
    // The form of the max and min rules matters for NaN and for zeros of opposite sign: the
    // comparison is then false and the second operand is the answer. The clamp rule works the
    // other way, as a NaN fails both comparisons and passes through unchanged.
    const BinaryCase cases[] = {
        {"add", [](float *d, const float *a, const float *b, int n) { VM_Math::addSIMD(d, a, b, n); },
         [](float a, float b) { return a + b; }},
        {"add scalar", [s](float *d, const float *a, const float *, int n) { VM_Math::addSIMD(d, a, s, n); },
         [s](float a, float) { return a + s; }},
        {"sub", [](float *d, const float *a, const float *b, int n) { VM_Math::subSIMD(d, a, b, n); },
         [](float a, float b) { return a - b; }},
        {"sub scalar", [s](float *d, const float *a, const float *, int n) { VM_Math::subSIMD(d, a, s, n); },
         [s](float a, float) { return a - s; }},
        {"scalar sub", [s](float *d, const float *, const float *b, int n) { VM_Math::subSIMD(d, s, b, n); },
         [s](float, float b) { return s - b; }},
        {"mul", [](float *d, const float *a, const float *b, int n) { VM_Math::mulSIMD(d, a, b, n); },
         [](float a, float b) { return a * b; }},
        {"mul scalar", [s](float *d, const float *a, const float *, int n) { VM_Math::mulSIMD(d, a, s, n); },
         [s](float a, float) { return a * s; }},
        {"div", [](float *d, const float *a, const float *b, int n) { VM_Math::divSIMD(d, a, b, n); },
         [](float a, float b) { return a / b; }},
        {"scalar div", [s](float *d, const float *, const float *b, int n) { VM_Math::divSIMD(d, s, b, n); },
         [s](float, float b) { return s / b; }},
        {"max", [](float *d, const float *a, const float *b, int n) { VM_Math::vmmaxSIMD(d, a, b, n); },
         [](float a, float b) { return a > b ? a : b; }},
        {"max scalar", [s](float *d, const float *a, const float *, int n) { VM_Math::vmmaxSIMD(d, a, s, n); },
         [s](float a, float) { return a > s ? a : s; }},
        {"min", [](float *d, const float *a, const float *b, int n) { VM_Math::vmminSIMD(d, a, b, n); },
         [](float a, float b) { return a < b ? a : b; }},
        {"min scalar", [s](float *d, const float *a, const float *, int n) { VM_Math::vmminSIMD(d, a, s, n); },
         [s](float a, float) { return a < s ? a : s; }},
        {"sqrt", [](float *d, const float *a, const float *, int n) { VM_Math::sqrtSIMD(d, a, n); },
         [](float a, float) { return std::sqrt(a); }},
        {"negate", [](float *d, const float *a, const float *, int n) { VM_Math::negateSIMD(d, a, n); },
         [](float a, float) { return -a; }},
        {"abs", [](float *d, const float *a, const float *, int n) { VM_Math::absSIMD(d, a, n); },
         [](float a, float) { return std::fabs(a); }},
        {"clamp", [](float *d, const float *a, const float *, int n) { VM_Math::clampSIMD(d, a, -1.0f, 2.0f, n); },
         [](float a, float) { return a <= -1.0f ? -1.0f : a >= 2.0f ? 2.0f : a; }},
        {"set", [s](float *d, const float *, const float *, int n) { VM_Math::setSIMD(d, s, n); },
         [s](float, float) { return s; }},
        {"wpoint",
         [](float *d, const float *a, const float *, int n) { VM_Math::wpointSIMD(d, a, 3.0f, 10.0f, 0.25f, n); },
         [](float a, float) {
             // The order of the additions is part of the expectation, because another order may
             // round differently. For a=1.5 the value is 4.5+0.25+0.5=5.25, which is kept; 100.5
             // is capped to 10, and -0.5 gives -0.75, which becomes 0.
             float v = a * 3.0f + 0.25f + 0.5f;
             // NaN needs its own test, since v <= 0.0f is false for it and it would otherwise end
             // up as 10.
             return std::isnan(v) || v <= 0.0f ? 0.0f : v < 10.0f ? v : 10.0f;
         }},
        {"iwpoint", [](float *d, const float *a, const float *, int n) { VM_Math::iwpointSIMD(d, a, 4.0f, 1.0f, n); },
         [](float a, float) { return (a - 1.0f) * 0.25f; }},
    };

    Buffers buf;
    for (const BinaryCase &c : cases)
        for (int da = 0; da < 4; ++da)
            for (int sa = 0; sa < 4; ++sa)
                for (int n = 0; n <= 13; ++n)
                {
                    // The offset of b is derived from the other two, so the sources agree with
                    // each other only when da is 0. With da=1 and sa=3, a starts 3 floats past a
                    // boundary, b at 0 and d at 1.
                    float *a = buf.a + sa, *b = buf.b + (sa + da) % 4, *d = buf.d + da;
                    // Refilled for every run, because the kernel has overwritten part of d. The 40
                    // elements reach well beyond the highest one checked, index 3+13=16.
                    for (int k = 0; k < 40; ++k)
                    {
                        buf.a[k] = input(k, 0);
                        buf.b[k] = input(k, 5);
                        buf.d[k] = -123.0f;
                    }
                    c.kernel(d, a, b, n);
                    for (int k = 0; k < n; ++k)
                        ASSERT_TRUE(sameBits(d[k], c.rule(a[k], b[k])))
                            << c.name << " n=" << n << " k=" << k << " got " << d[k] << " for " << a[k] << ", " << b[k];
                    // The element after the last must still hold its fill value, which catches a
                    // kernel that writes a whole group for a partial remainder. With n=0 this is
                    // the only check, on d[0].
                    ASSERT_EQ(d[n], -123.0f) << c.name;
                }
}

// Covers kernels whose destination is also an input. The rules take the old destination value from
// input(k, 1), because by the time they are evaluated d already holds the result.
TEST(VM_Math, AccumulatingKernelsInPlace)
{
    Buffers buf;
    for (int n : {1, 4, 7, 13})
        for (int off = 0; off < 4; ++off)
        {
            std::vector<float> expect(n);
            float *d = buf.d + off;
            // Has to run before every kernel, as the preceding one replaced the contents of d. It
            // captures by reference and so uses the n and d of the current loop pass.
            auto fill = [&] {
                for (int k = 0; k < n; ++k)
                {
                    d[k] = input(k, 1);
                    buf.a[k] = input(k, 2);
                    buf.b[k] = input(k, 3);
                }
            };
            struct
            {
                std::function<void()> run;
                std::function<float(int)> rule;
            } kernels[] = {
                {[&] { VM_Math::maddSIMD(d, buf.a, buf.b, n); },
                 [&](int k) { return input(k, 1) + buf.a[k] * buf.b[k]; }},
                {[&] { VM_Math::maddSIMD(d, buf.a, 0.5f, n); }, [&](int k) { return input(k, 1) + buf.a[k] * 0.5f; }},
                {[&] { VM_Math::scaleoffsetSIMD(d, buf.a, buf.b, n); },
                 [&](int k) { return input(k, 1) * buf.a[k] + buf.b[k]; }},
                {[&] { VM_Math::scaleoffsetSIMD(d, 2.0f, buf.b, n); },
                 [&](int k) { return input(k, 1) * 2.0f + buf.b[k]; }},
                {[&] { VM_Math::scaleoffsetSIMD(d, buf.a, -1.0f, n); },
                 [&](int k) { return input(k, 1) * buf.a[k] - 1.0f; }},
                {[&] { VM_Math::scaleoffsetSIMD(d, 3.0f, 0.25f, n); },
                 [&](int k) { return input(k, 1) * 3.0f + 0.25f; }},
                {[&] { VM_Math::addSIMD(d, d, d, n); }, [&](int k) { return input(k, 1) + input(k, 1); }},
            };
            for (auto &kernel : kernels)
            {
                fill();
                kernel.run();
                for (int k = 0; k < n; ++k)
                    ASSERT_TRUE(sameBits(d[k], kernel.rule(k))) << n << " " << off << " " << k;
            }
        }
}

// Separates the elements that may be approximate from those that must be exact. Approximation is
// tolerated only in full groups of four where all the arrays used share the same alignment;
// leading, trailing and differently aligned elements must match the scalar result bit for bit.
TEST(VM_Math, ApproximationsOnlyOnSharedAlignedGroups)
{
    struct
    {
        const char *name;
        std::function<void(float *, const float *, const float *, int)> run;
        std::function<float(float, float)> exact;
        // Relative to the exact result: a quotient of 50 with 1e-3f may be off by 0.05.
        float tolerance;
    } cases[] = {
        {"fdiv", [](float *d, const float *a, const float *b, int n) { VM_Math::fdivSIMD(d, a, b, n); },
         [](float a, float b) { return a / b; }, 1e-3f},
        {"scalar fdiv", [](float *d, const float *, const float *b, int n) { VM_Math::fdivSIMD(d, 2.0f, b, n); },
         [](float, float b) { return 2.0f / b; }, 1e-3f},
        {"fsqrt", [](float *d, const float *a, const float *, int n) { VM_Math::fsqrtSIMD(d, a, n); },
         [](float a, float) { return std::sqrt(a); }, 2e-3f},
        {"isqrt", [](float *d, const float *a, const float *, int n) { VM_Math::isqrtSIMD(d, a, n); },
         [](float a, float) { return 1.0f / std::sqrt(a); }, 1e-3f},
        {"invert", [](float *d, const float *a, const float *, int n) { VM_Math::invertSIMD(d, a, n); },
         [](float a, float) { return 1.0f / a; }, 1e-3f},
    };
    Buffers buf;
    for (int k = 0; k < 64; ++k)
    {
        buf.a[k] = 3.0f + float(k);
        // Falls as k grows but stays positive over the elements used. The highest index is
        // 1+15=16, where b is 7-5.92=1.08, so the divisions never come near zero.
        buf.b[k] = 7.0f - 0.37f * float(k);
    }
    for (auto &c : cases)
    {
        // Seven elements 8 bytes past a boundary: 2 leading, 1 trailing, one group.
        c.run(buf.d + 2, buf.a + 2, buf.b + 2, 7);
        for (int k = 0; k < 7; ++k)
        {
            float exact = c.exact(buf.a[2 + k], buf.b[2 + k]);
            // Starting at index 2, elements 0 and 1 lead up to the boundary at index 4, elements 2
            // to 5 fill the group at indices 4 to 7, and element 6 is left over.
            if (k < 2 || k == 6)
                EXPECT_TRUE(sameBits(buf.d[2 + k], exact)) << c.name << " " << k;
            else
                EXPECT_NEAR(buf.d[2 + k], exact, std::fabs(exact) * c.tolerance) << c.name << " " << k;
        }
        // Misalignments that differ: all one by one, exact.
        for (int n : {1, 5, 9, 16})
        {
            c.run(buf.d, buf.a + 1, buf.b + 1, n);
            for (int k = 0; k < n; ++k)
                EXPECT_TRUE(sameBits(buf.d[k], c.exact(buf.a[1 + k], buf.b[1 + k]))) << c.name << " " << n << " " << k;
        }
        // Fewer elements than reach the boundary.
        c.run(buf.d + 1, buf.a + 1, buf.b + 1, 2);
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(sameBits(buf.d[1 + k], c.exact(buf.a[1 + k], buf.b[1 + k]))) << c.name;
        // Aligned: groups first, the n mod 4 last exact.
        c.run(buf.d, buf.a, buf.b, 10);
        for (int k = 0; k < 10; ++k)
        {
            float exact = c.exact(buf.a[k], buf.b[k]);
            if (k >= 8)
                EXPECT_TRUE(sameBits(buf.d[k], exact)) << c.name << " " << k;
            else
                EXPECT_NEAR(buf.d[k], exact, std::fabs(exact) * c.tolerance) << c.name << " " << k;
        }
    }
}

// Runs each comparison in four forms, plain and fast, against an array and against a scalar. The
// result must be exactly 1 or 0, not an all-ones mask, and the fast forms have to meet the same
// rule as the plain ones.
TEST(VM_Math, Comparisons)
{
    // The kernel names are overloaded; initialising a member of one of these pointer types is what
    // selects the array or the scalar overload.
    typedef void (*ArrayForm)(int32 *, const float *, const float *, int);
    typedef void (*ScalarForm)(int32 *, const float *, float, int);
    struct
    {
        ArrayForm array, fastArray;
        ScalarForm scalar, fastScalar;
        std::function<bool(float, float)> rule;
    } cases[] = {
        {VM_Math::ltSIMD, VM_Math::fastltSIMD, VM_Math::ltSIMD, VM_Math::fastltSIMD,
         [](float a, float b) { return a < b; }},
        {VM_Math::leSIMD, VM_Math::fastleSIMD, VM_Math::leSIMD, VM_Math::fastleSIMD,
         [](float a, float b) { return a <= b; }},
        {VM_Math::gtSIMD, VM_Math::fastgtSIMD, VM_Math::gtSIMD, VM_Math::fastgtSIMD,
         [](float a, float b) { return a > b; }},
        {VM_Math::geSIMD, VM_Math::fastgeSIMD, VM_Math::geSIMD, VM_Math::fastgeSIMD,
         [](float a, float b) { return a >= b; }},
        {VM_Math::eqSIMD, VM_Math::fasteqSIMD, VM_Math::eqSIMD, VM_Math::fasteqSIMD,
         [](float a, float b) { return a == b; }},
        {VM_Math::neSIMD, VM_Math::fastneSIMD, VM_Math::neSIMD, VM_Math::fastneSIMD,
         [](float a, float b) { return !(a == b); }},
    };
    const int n = 19;
    Buffers buf;
    for (int k = 0; k < n; ++k)
    {
        buf.a[k] = input(k, 0);
        // Equal pairs are what tells < from <= and > from >=; random pairs alone could pass with
        // the two confused.
        buf.b[k] = (k % 3) ? input(k, 4) : buf.a[k]; // equal pairs too, and NaN against NaN
    }
    for (auto &c : cases)
        for (int form = 0; form < 4; ++form)
        {
            // 0.3f is itself in the input pool and turns up at a[7], since 7*7%20=9, so the scalar
            // forms meet an equal pair as well. The value 0.0f for the array forms is never used.
            const float scalarB = form < 2 ? 0.0f : 0.3f;
            // 7 is neither of the valid results, so an element the kernel leaves out is noticed,
            // as is a write beyond n.
            for (int k = 0; k < 64; ++k)
                buf.i[k] = 7;
            switch (form)
            {
            case 0: c.array(buf.i, buf.a, buf.b, n); break;
            case 1: c.fastArray(buf.i, buf.a, buf.b, n); break;
            case 2: c.scalar(buf.i, buf.a, scalarB, n); break;
            default: c.fastScalar(buf.i, buf.a, scalarB, n); break;
            }
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(buf.i[k], c.rule(buf.a[k], form < 2 ? buf.b[k] : scalarB) ? 1 : 0) << form << " " << k;
            ASSERT_EQ(buf.i[n], 7);
        }
    int32 r[2];
    // Puts NaN against a NaN scalar, then an ordinary number against it; both must count as not
    // equal.
    const float nan2[2] = {theNaN, 1.0f};
    VM_Math::neSIMD(r, nan2, theNaN, 2);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 1);
}

// Fixes the conversion rules. Floor rounds down while cast drops the fraction, so -2.75 gives -3
// and -2, and the split fraction is measured from the floor: -2.75-(-3)=0.25. Values outside the
// int32 range saturate with fraction 0, infinities saturate with a NaN fraction, and NaN converts
// to 0.
TEST(VM_Math, FloorCastAndSplit)
{
    struct
    {
        float x;
        int32 floor, cast;
        float frac;
    } cases[] = {
        {-2.0f, -2, -2, 0.0f},
        {-0.5f, -1, 0, 0.5f},
        {2.75f, 2, 2, 0.75f},
        {-2.75f, -3, -2, 0.25f},
        {-0.0f, 0, 0, -0.0f},
        {0.0f, 0, 0, 0.0f},
        {8388607.5f, 8388607, 8388607, 0.5f},
        {-8388607.5f, -8388608, -8388607, 0.5f},
        {16777216.0f, 16777216, 16777216, 0.0f},
        {2147483520.0f, 2147483520, 2147483520, 0.0f},
        {-2147483648.0f, INT32_MIN, INT32_MIN, 0.0f},
        {3e9f, INT32_MAX, INT32_MAX, 0.0f},
        {-3e9f, INT32_MIN, INT32_MIN, 0.0f},
        {theInf, INT32_MAX, INT32_MAX, theNaN},
        {-theInf, INT32_MIN, INT32_MIN, theNaN},
        {theNaN, 0, 0, theNaN},
    };
    const int count = int(sizeof(cases) / sizeof(cases[0]));
    // Each value in every position of a 4-wide group and in the tail.
    const int n = 4 * count + 3;
    std::vector<float> a(n), f(n);
    std::vector<int32> fl(n), ca(n), sp(n), sp2(n);
    for (int k = 0; k < n; ++k)
        a[k] = cases[(k + k / count) % count].x;
    VM_Math::floorSIMD(fl.data(), a.data(), n);
    VM_Math::castSIMD(ca.data(), a.data(), n);
    VM_Math::splitFloatSIMD(sp.data(), f.data(), a.data(), n);
    std::vector<float> inPlace = a;
    // This overload reads its input from the array that receives the fractions, hence the copy,
    // which keeps a intact for the other checks.
    VM_Math::splitFloatSIMD(sp2.data(), inPlace.data(), n);
    for (int k = 0; k < n; ++k)
    {
        const auto &c = cases[(k + k / count) % count];
        ASSERT_EQ(fl[k], c.floor) << c.x << " at " << k;
        ASSERT_EQ(ca[k], c.cast) << c.x << " at " << k;
        ASSERT_EQ(sp[k], c.floor) << c.x << " at " << k;
        ASSERT_EQ(sp2[k], c.floor) << c.x << " at " << k;
        if (std::isnan(c.frac))
            ASSERT_TRUE(std::isnan(f[k])) << c.x;
        else
            ASSERT_TRUE(sameBits(f[k], c.frac)) << c.x << " at " << k << " got " << f[k];
        // NaN results are accepted whatever their bits; all others must match the two-array form
        // exactly.
        ASSERT_TRUE(sameBits(inPlace[k], f[k]) || (std::isnan(inPlace[k]) && std::isnan(f[k])));
    }
}

// Scaling, offset, rounding and limiting as in the float form, followed by truncation to an
// integer. For bytes 0.25 gives 63.75+0.5=64.25, stored as 64; negative values and NaN give 0.
TEST(VM_Math, WhitePointToIntegers)
{
    const float values[] = {0.0f, 0.5f, 0.99f, 1.0f, -0.3f, 2.0f, 0.25f, theNaN, 1e30f, 0.7f, 0.123f};
    const int n = 4 * 11 + 3;
    std::vector<float> a(n);
    for (int k = 0; k < n; ++k)
        a[k] = values[(k + k / 11) % 11];
    // One extra element with a recognisable fill shows whether a kernel writes past n.
    std::vector<uint8> b(n + 1, 0xee);
    std::vector<uint16> w(n + 1, 0xeeee);
    VM_Math::wpointSIMD(b.data(), a.data(), 255.0f, 255.0f, 0.0f, n);
    VM_Math::wpointSIMD(w.data(), a.data(), 1000.0f, 70000.0f, 3.0f, n);
    for (int k = 0; k < n; ++k)
    {
        float v = a[k] * 255.0f + 0.0f + 0.5f;
        float c = std::isnan(v) || v <= 0 ? 0.0f : v < 255.0f ? v : 255.0f;
        ASSERT_EQ(b[k], uint8(int32(c))) << a[k];
        v = a[k] * 1000.0f + 3.0f + 0.5f;
        c = std::isnan(v) || v <= 0 ? 0.0f : v < 70000.0f ? v : 70000.0f;
        // The limit of 70000 does not fit 16 bits, so 1e30f is stored as 70000-65536=4464. The
        // step through int32 is needed, because converting an out-of-range float directly to
        // uint16 is undefined in C++.
        ASSERT_EQ(w[k], uint16(int32(c))) << a[k]; // low 16 bits above 65535
    }
    EXPECT_EQ(b[n], 0xee);
    EXPECT_EQ(w[n], 0xeeee);
    uint8 one;
    const float x = 0.5f / 255.0f;
    VM_Math::wpointSIMD(&one, &x, 255.0f, 255.0f, 0.0f, 1);
    EXPECT_EQ(one, 1); // rounding half up
}

// Converts integers back to floats. Bytes with white 255 and black 0 are expected to follow a rule
// of their own, the decimal value rounded to six places; other ranges use subtraction and
// multiplication by the reciprocal.
TEST(VM_Math, InverseWhitePoint)
{
    std::vector<uint8> bytes(256);
    std::vector<uint16> shorts(256);
    for (int i = 0; i < 256; ++i)
    {
        bytes[i] = uint8(i);
        shorts[i] = uint16(i * 257);
    }
    std::vector<float> out(256);
    VM_Math::iwpointSIMD(out.data(), bytes.data(), 255.0f, 0.0f, 256);
    for (int i = 0; i < 256; ++i)
    {
        char text[32];
        // Builds the expected value through text: 1/255=0.0039215... prints as 0.003922, and the
        // nearest float to that is required, not the nearest to the true quotient.
        std::snprintf(text, sizeof(text), "%.6f", i / 255.0);
        ASSERT_EQ(out[i], std::strtof(text, nullptr)) << i;
    }
    EXPECT_EQ(out[1], 0.003922f);
    EXPECT_EQ(out[255], 1.0f);

    VM_Math::iwpointSIMD(out.data(), bytes.data(), 200.0f, 10.0f, 255);
    // Multiplies by the reciprocal, which can differ from a division in the last bit. Byte 210
    // gives 200*(1/200)=1, byte 0 gives about -0.05. The count of 255 leaves a remainder of three.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(out[i], (float(i) - 10.0f) * (1.0f / 200.0f)) << i;
    VM_Math::iwpointSIMD(out.data(), shorts.data(), 65535.0f, 0.0f, 253);
    for (int i = 0; i < 253; ++i)
        ASSERT_EQ(out[i], float(i * 257) * (1.0f / 65535.0f)) << i;
}

// Runs each in-place matrix kernel with the vector path on and off, on aligned and misaligned
// storage, with and without a skip list. Both paths must give the same bits as the rule, so the
// order in which the products are summed is part of the contract.
TEST(VM_Math, MatrixKernels)
{
    const float m[16] = {1.5f, -2.0f, 0.25f, 3.0f, 0.5f, 4.0f, -1.0f, 0.125f,
                         2.0f, 0.75f, 5.0f, -0.5f, 10.0f, -20.0f, 30.0f, 1.0f};
    // The matrix is stored by rows. Row-vector kernels combine a column of it for each result,
    // column-vector kernels a row.
    auto M = [&](int r, int c) { return m[4 * r + c]; };
    const int n = 9;
    const uint8 skip[n] = {0, 1, 0, 0, 0, 1, 0, 0, 0};
    alignas(16) float store[4 * n + 4];
    const bool saved = VM_Math::theSIMD;

    struct
    {
        const char *name;
        void (*kernel)(float *, const float *, int, const uint8 *);
        // Floats from one vector to the next: 4, or 3 for packed vectors.
        int stride;
        std::function<void(const float *, float *)> rule;
    } cases[] = {
        {"row44", VM_Math::mulRowVec44, 4, [&](const float *v, float *r) {
             for (int j = 0; j < 4; ++j)
                 r[j] = v[0] * M(0, j) + v[1] * M(1, j) + v[2] * M(2, j) + v[3] * M(3, j);
         }},
        {"col44", VM_Math::mulColVec44, 4, [&](const float *v, float *r) {
             for (int i = 0; i < 4; ++i)
                 r[i] = M(i, 0) * v[0] + M(i, 1) * v[1] + M(i, 2) * v[2] + M(i, 3) * v[3];
         }},
        {"row34", VM_Math::mulRowVec34, 3, [&](const float *v, float *r) {
             for (int j = 0; j < 3; ++j)
                 r[j] = v[0] * M(0, j) + v[1] * M(1, j) + v[2] * M(2, j) + M(3, j);
         }},
        {"col34", VM_Math::mulColVec34, 3, [&](const float *v, float *r) {
             for (int i = 0; i < 3; ++i)
                 r[i] = M(i, 0) * v[0] + M(i, 1) * v[1] + M(i, 2) * v[2] + M(i, 3);
         }},
        {"row44_3", VM_Math::mulRowVec44_3, 4, [&](const float *v, float *r) {
             for (int j = 0; j < 3; ++j)
                 r[j] = v[0] * M(0, j) + v[1] * M(1, j) + v[2] * M(2, j);
             // The _3 variants use only the upper left 3x3 part, and a fourth component passes
             // through unchanged.
             r[3] = v[3];
         }},
        {"col44_3", VM_Math::mulColVec44_3, 4, [&](const float *v, float *r) {
             for (int i = 0; i < 3; ++i)
                 r[i] = M(i, 0) * v[0] + M(i, 1) * v[1] + M(i, 2) * v[2];
             r[3] = v[3];
         }},
        {"row34_3", VM_Math::mulRowVec34_3, 3, [&](const float *v, float *r) {
             for (int j = 0; j < 3; ++j)
                 r[j] = v[0] * M(0, j) + v[1] * M(1, j) + v[2] * M(2, j);
         }},
        {"col34_3", VM_Math::mulColVec34_3, 3, [&](const float *v, float *r) {
             for (int i = 0; i < 3; ++i)
                 r[i] = M(i, 0) * v[0] + M(i, 1) * v[1] + M(i, 2) * v[2];
         }},
    };
    for (auto &c : cases)
        for (int simd = 0; simd < 2; ++simd)
            for (int off : {0, 1})
                for (bool useSkip : {false, true})
                {
                    VM_Math::theSIMD = simd != 0;
                    float *v = store + off;
                    // Keeps the input, since the kernel overwrites v and each result component
                    // depends on the whole original vector.
                    std::vector<float> orig(c.stride * n);
                    for (int k = 0; k < c.stride * n; ++k)
                        v[k] = orig[k] = 0.37f * float(k) - 2.0f;
                    c.kernel(v, m, n, useSkip ? skip : nullptr);
                    for (int k = 0; k < n; ++k)
                    {
                        float r[4];
                        // A nonzero skip entry means the vector must be left exactly as it was; a
                        // null list means none is skipped.
                        if (useSkip && skip[k])
                            std::memcpy(r, &orig[c.stride * k], c.stride * sizeof(float));
                        else
                            c.rule(&orig[c.stride * k], r);
                        for (int j = 0; j < c.stride; ++j)
                            ASSERT_TRUE(sameBits(v[c.stride * k + j], r[j]))
                                << c.name << " simd " << simd << " off " << off << " vector " << k << "." << j;
                    }
                }
    VM_Math::theSIMD = saved;
}

// Combines one fixed 4-vector with every vector of an array. Float k belongs to vector k/4 and
// component k%4: k=5 holds -0.5 and meets u[1]=-2, giving -2.5, 1.5 and 1 for the three kernels.
// Vector 2, floats 8 to 11, is skipped.
TEST(VM_Math, VectorWithOneVector)
{
    const float u[4] = {1.0f, -2.0f, 0.5f, 8.0f};
    const uint8 skip[6] = {0, 0, 1, 0, 0, 0};
    alignas(16) float store[28];
    const bool saved = VM_Math::theSIMD;
    struct
    {
        void (*kernel)(float *, const float *, int, const uint8 *);
        float (*rule)(float, float);
    } cases[] = {
        {VM_Math::vadd4u4, [](float a, float b) { return a + b; }},
        {VM_Math::vsub4u4, [](float a, float b) { return a - b; }},
        {VM_Math::vmul4u4, [](float a, float b) { return a * b; }},
    };
    for (auto &c : cases)
        for (int simd = 0; simd < 2; ++simd)
            for (int n : {3, 6})
                for (int off : {0, 2})
                {
                    VM_Math::theSIMD = simd != 0;
                    float *v = store + off;
                    for (int k = 0; k < 4 * n; ++k)
                        v[k] = 0.5f * float(k) - 3.0f;
                    c.kernel(v, u, n, skip);
                    for (int k = 0; k < 4 * n; ++k)
                    {
                        float o = 0.5f * float(k) - 3.0f;
                        ASSERT_EQ(v[k], skip[k / 4] ? o : c.rule(o, u[k % 4])) << simd << " " << n << " " << k;
                    }
                }
    VM_Math::theSIMD = saved;
}

// Zero and negative counts must both be treated as nothing to do. A kernel that took a negative
// count as unsigned, or handled one group before testing it, would change these arrays.
TEST(VM_Math, NothingForEmptyCounts)
{
    float d[4] = {1, 2, 3, 4};
    const float a[4] = {5, 6, 7, 8};
    int32 i[4] = {9, 9, 9, 9};
    VM_Math::addSIMD(d, a, a, 0);
    VM_Math::fdivSIMD(d, a, a, -3);
    VM_Math::floorSIMD(i, a, -1);
    VM_Math::ltSIMD(i, a, 1.0f, 0);
    const float m[16] = {};
    VM_Math::mulRowVec44(d, m, 0);
    VM_Math::mulColVec34(d, m, -2);
    EXPECT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[3], 4.0f);
    EXPECT_EQ(i[0], 9);
}

namespace
{

// Meant for a child process, as it does not return. Exit status 0 means that the switch was on at
// the start, that both calls to isSIMD answered false, and that the switch is now off. The second
// call shows whether repeating the initialisation repeats the message.
void
initTwiceAndReport()
{
    bool before = VM_Math::theSIMD;
    bool first = VM_Math::isSIMD();
    bool second = VM_Math::isSIMD();
    _exit(before && !first && !second && !VM_Math::theSIMD ? 0 : 1);
}

// The variable has to be in place before the first isSIMD call, where the message is expected. The
// change stays in the child's environment.
void
initVerbose(const char *value)
{
    setenv("CORVANE_VERBOSE_ERROR", value, 1);
    initTwiceAndReport();
}

} // namespace

// The anchored patterns demand the message exactly once, or no output at all. The text is not
// judged by its numeric value: "yes" must print and "0x" must not, although neither starts with a
// nonzero number.
TEST(VM_Math, InitLibraryTurnsTheVectorPathOff)
{
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program afresh instead of continuing from a fork, so
    // it sees theSIMD and the one-time initialisation untouched by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(initVerbose("1"), ::testing::ExitedWithCode(0), "^Disabling SSE vector functions.\n$");
    EXPECT_EXIT(initVerbose("yes"), ::testing::ExitedWithCode(0), "^Disabling SSE vector functions.\n$");
    EXPECT_EXIT(initVerbose("0"), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(initVerbose("0x"), ::testing::ExitedWithCode(0), "^$");
    GTEST_FLAG_SET(death_test_style, savedStyle);
}
