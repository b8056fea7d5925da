/*
 * Applies arithmetic, comparisons, conversions and 4 by 4 matrix products to float arrays, four
 * elements at a time with SSE2 where it can. Most public methods just pair a vector operation with
 * its one-element twin and hand both to a shared loop: runExact where the two agree, runApprox
 * where the vector one is only an estimate, runCompare for 0 or 1 results. Conversions have loops
 * of their own built on toInt4 and floor4. The in-place vector and matrix methods use mulVec44,
 * mulVec3 and vecWithU, and of these only mulVec44 and vecWithU look at theSIMD.
 */
#include "VM_Math.h"

#include "SYS_ProcessorFeatures.h"
#include "UT_NumericUtil.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

// True until initLibrary() clears it. The array loops use SSE2 whatever it holds.
bool VM_Math::theSIMD = true;

alignas(16) const float VM_Math::theZero4SF[4] = {0.0f, 0.0f, 0.0f, 0.0f};
alignas(16) const int32 VM_Math::theZero4SI[4] = {0, 0, 0, 0};
alignas(16) const int32 VM_Math::theOneBits[4] = {1, 1, 1, 1};
// Just the sign bit of each lane: xor with it negates, and-not clears the sign. The alignment is
// required, as it is read with an aligned load.
alignas(16) const uint32 VMsseNegateMask[4] = {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u};

namespace
{

// Set by the first initLibrary() call, so that the setup runs once.
std::atomic<bool> theInitDone(false);

// i / 255 rounded to six decimal places.
struct ByteToFloat
{
    float v[256];
    constexpr ByteToFloat() : v()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Rounds i * 1000000 / 255 to the nearest integer by doubling both sides and adding
            // half the divisor. For i = 1, 2000255 / 510 gives 3922, stored as 0.003922; for i =
            // 255 it gives exactly 1000000, stored as 1.
            int64 micro = (int64(i) * 2000000 + 255) / 510;
            v[i] = float(double(micro) / 1e6);
        }
    }
};
constexpr ByteToFloat theByteToFloat;

// Misalignment of an array in floats: (address mod 16) / 4.
inline int
misalignment(const void *p)
{
    // An address ending in 8 gives 2, so two more floats reach the next 16-byte boundary. Assumes
    // the address is a multiple of 4.
    return int((uintptr_t(p) & 15) >> 2);
}

// ---------------------------------------------------------------------------
// Operands: an array, or a scalar repeated.

struct Arr
{
    // v(i) gives elements i to i + 3 and needs no alignment; s(i) gives one element. Scl offers
    // the same calls, so the loops need not know which kind they were given.
    const float *p;
    __m128 v(int i) const { return _mm_loadu_ps(p + i); }
    float s(int i) const { return p[i]; }
    bool sharesMisalign(int mis) const { return misalignment(p) == mis; }
};

struct Scl
{
    // Spreads the value over four lanes once, before the loop starts.
    explicit Scl(float x) : x(x), vx(_mm_set1_ps(x)) {}
    float x;
    __m128 vx;
    __m128 v(int) const { return vx; }
    float s(int) const { return x; }
    // A scalar has no address to align, so it never keeps runApprox from the vector path.
    bool sharesMisalign(int) const { return true; }
};

// Kernels whose vector and one-by-one results are identical: vectors over
// any alignment, the last n mod 4 one by one.
template <typename VF, typename SF, typename... O>
inline void
runExact(float *d, int n, VF vf, SF sf, const O &...o)
{
    // With n = 10, groups start at 0 and 4, and elements 8 and 9 are done singly. Each group is
    // loaded in full before it is stored, so d may be the same array as an operand, as in
    // maddSIMD. A count of zero or less does nothing.
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(d + i, vf(o.v(i)...));
    for (; i < n; ++i)
        d[i] = sf(o.s(i)...);
}

// Kernels with a vector approximation: the aligned groups of four go
// through the vector unit only when every array shares the destination's
// misalignment; the leading elements up to the boundary and the last
// (remaining mod 4) are done one by one, the latter from the end backwards.
template <typename VF, typename SF, typename... O>
inline void
runApprox(float *d, int n, VF vf, SF sf, const O &...o)
{
    if (n <= 0)
        return;
    // The estimate differs slightly from the exact value, so which elements go through the vector
    // unit shows in the results: the same input can give other low bits at another address or
    // count.
    const int mis = misalignment(d);
    if (!(o.sharesMisalign(mis) && ...))
    {
        for (int i = 0; i < n; ++i)
            d[i] = sf(o.s(i)...);
        return;
    }
    // With n = 11 and a misalignment of 2, head is 2 and tail is 9 % 4 = 1: elements 0, 1 and 10
    // are exact, 2 to 9 are estimates.
    int head = mis ? 4 - mis : 0;
    // A short array may end before the boundary is reached; then everything is done singly.
    if (head > n)
        head = n;
    for (int i = 0; i < head; ++i)
        d[i] = sf(o.s(i)...);
    const int tail = (n - head) % 4;
    for (int i = n - 1; i >= n - tail; --i)
        d[i] = sf(o.s(i)...);
    for (int i = head; i < n - tail; i += 4)
        _mm_storeu_ps(d + i, vf(o.v(i)...));
}

template <typename VC, typename SC, typename B>
inline void
runCompare(int32 *d, const float *a, const B &b, int n, VC vc, SC sc)
{
    const __m128i one = _mm_set1_epi32(1);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // A comparison sets all bits of a lane or none, and the and with 1 turns that into the
        // integer 1 or 0 that the single path stores.
        __m128 m = vc(_mm_loadu_ps(a + i), b.v(i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_and_si128(_mm_castps_si128(m), one));
    }
    for (; i < n; ++i)
        d[i] = sc(a[i], b.s(i)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Float to int32: truncation, saturating, NaN to 0.

inline int32
toInt(float v)
{
    // Only NaN differs from itself. The range is tested before the cast because converting an
    // out-of-range float is undefined in C++.
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32(v);
}

inline __m128i
toInt4(__m128 v)
{
    // The conversion returns 0x80000000 for NaN and for values out of range. That is already right
    // for those too low; for 2^31 and up the xor flips it to 0x7fffffff, so 3e9 gives INT32_MAX.
    __m128i t = _mm_cvttps_epi32(v);
    t = _mm_xor_si128(t, _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f))));
    // The ordered mask is empty for NaN lanes, which makes them 0 as in toInt.
    return _mm_and_si128(t, _mm_castps_si128(_mm_cmpord_ps(v, v)));
}

// The floor as a float, equal to SYSfloorIL: values of 2^23 and above in
// magnitude (and NaN) have no fraction bits and pass unchanged.
inline __m128
floor4(__m128 v)
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // Large lanes take v in the final merge, so whatever the integer conversion made of them is
    // dropped.
    __m128 small = _mm_cmplt_ps(_mm_and_ps(v, absMask), _mm_set1_ps(8388608.0f));
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    // Truncation goes towards zero, so a negative fraction lands one too high: -1.5 becomes -1,
    // which is above -1.5, and 1 is taken off to give -2.
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.0f)));
    return _mm_or_ps(_mm_and_ps(small, t), _mm_andnot_ps(small, v));
}

inline void
storeLow8(uint8 *d, __m128i x)
{
    // The packs below saturate. Keeping just the low byte first makes them wrap like a uint8 cast
    // instead: 300 is stored as 44.
    x = _mm_and_si128(x, _mm_set1_epi32(0xff));
    x = _mm_packs_epi32(x, x);
    x = _mm_packus_epi16(x, x);
    int32 w = _mm_cvtsi128_si32(x);
    std::memcpy(d, &w, 4);
}

inline void
storeLow16(uint16 *d, __m128i x)
{
    // SSE2 packs 32 to 16 bits with signed saturation only, so the low half is sign-extended
    // first. 40000 becomes -25536, which passes unchanged and has the same 16 bits as 40000.
    x = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packs_epi32(x, x));
}

inline float
wpointOne(float a, float s, float m, float o)
{
    // The added 0.5 makes a later truncation round to nearest. With s = 255, m = 255 and o = 0, an
    // input of 0.5 gives 128 and an input of 2 is held at 255.
    float v = a * s + o + 0.5f;
    // Written so that NaN fails the test and becomes 0.
    v = v > 0.0f ? v : 0.0f;
    return v < m ? v : m;
}

inline __m128
wpoint4(__m128 a, __m128 s, __m128 m, __m128 o)
{
    __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, s), o), _mm_set1_ps(0.5f));
    // The operand order matters: _mm_max_ps returns its second operand for NaN, hence 0 as in
    // wpointOne.
    v = _mm_max_ps(v, _mm_setzero_ps());
    return _mm_min_ps(v, m);
}

inline __m128
select(__m128 mask, __m128 a, __m128 b)
{
    // Lanes of the mask must be all ones (take a) or all zeros (take b).
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline bool
aligned16(const void *p)
{
    return !(uintptr_t(p) & 15);
}

// The lane is a template parameter because the shuffle needs a compile-time constant.
template <int LANE>
inline __m128
splat(__m128 x)
{
    return _mm_shuffle_ps(x, x, _MM_SHUFFLE(LANE, LANE, LANE, LANE));
}

// r0 * x + r1 * y + r2 * z + r3 * w, summed left to right.
inline __m128
combine4(__m128 v, __m128 r0, __m128 r1, __m128 r2, __m128 r3)
{
    // Float addition is not associative, so the order of the sums has to match the plain loop in
    // mulVec44 for both paths to round alike.
    __m128 acc = _mm_add_ps(_mm_mul_ps(splat<0>(v), r0), _mm_mul_ps(splat<1>(v), r1));
    acc = _mm_add_ps(acc, _mm_mul_ps(splat<2>(v), r2));
    return _mm_add_ps(acc, _mm_mul_ps(splat<3>(v), r3));
}

// v * m for 4-vectors, rows given as (r0..r3) so that lane j of the result
// is v0*r0[j] + v1*r1[j] + v2*r2[j] + v3*r3[j].
void
mulVec44(float *v, const float *r0, const float *r1, const float *r2, const float *r3, int n, const uint8 *skip)
{
    // Each vector fills 16 bytes, so an aligned start keeps every p aligned for the aligned load
    // and store. The rows are read unaligned and may lie anywhere.
    if (VM_Math::theSIMD && aligned16(v))
    {
        const __m128 a = _mm_loadu_ps(r0), b = _mm_loadu_ps(r1), c = _mm_loadu_ps(r2), e = _mm_loadu_ps(r3);
        for (int k = 0; k < n; ++k)
        {
            // A non-zero skip entry leaves that vector as it is; a null skip processes them all.
            if (skip && skip[k])
                continue;
            float *p = v + 4 * k;
            _mm_store_ps(p, combine4(_mm_load_ps(p), a, b, c, e));
        }
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        if (skip && skip[k])
            continue;
        float *p = v + 4 * k;
        // The result overwrites the input, so all four components are saved before the first
        // store.
        const float x = p[0], y = p[1], z = p[2], w = p[3];
        for (int j = 0; j < 4; ++j)
            p[j] = x * r0[j] + y * r1[j] + z * r2[j] + w * r3[j];
    }
}

void
transpose(const float *m, float *t)
{
    // The output must be a separate array, since elements are written before their mirror images
    // are read.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * j + i] = m[4 * i + j];
}

// The 3-component forms: rows r0..r2 (and the translation row r3 when
// given) combined with x, y, z; stride 3 or 4.
void
mulVec3(float *v, int stride, const float *r0, const float *r1, const float *r2, const float *r3, int n,
        const uint8 *skip)
{
    for (int k = 0; k < n; ++k)
    {
        if (skip && skip[k])
            continue;
        // With stride 4 the fourth float of each vector is neither read nor written.
        float *p = v + stride * k;
        const float x = p[0], y = p[1], z = p[2];
        for (int j = 0; j < 3; ++j)
        {
            float r = x * r0[j] + y * r1[j] + z * r2[j];
            // Adding r3 unscaled treats the vector as having a fourth component of 1. With
            // identity rows and r3 = (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
            p[j] = r3 ? r + r3[j] : r;
        }
    }
}

template <typename VF, typename SF>
void
vecWithU(float *v, const float *u, int n, const uint8 *skip, VF vf, SF sf)
{
    // Here n counts vectors, not floats. Short or unaligned input takes the plain loop, with the
    // same results.
    if (VM_Math::theSIMD && aligned16(v) && n >= 4)
    {
        const __m128 uu = _mm_loadu_ps(u);
        for (int k = 0; k < n; ++k)
        {
            if (skip && skip[k])
                continue;
            float *p = v + 4 * k;
            _mm_store_ps(p, vf(_mm_load_ps(p), uu));
        }
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        if (skip && skip[k])
            continue;
        float *p = v + 4 * k;
        for (int j = 0; j < 4; ++j)
            p[j] = sf(p[j], u[j]);
    }
}

// ---------------------------------------------------------------------------
// Element operations, vector and one by one.

const auto vAdd = [](__m128 a, __m128 b) { return _mm_add_ps(a, b); };
const auto sAdd = [](float a, float b) { return a + b; };
const auto vSub = [](__m128 a, __m128 b) { return _mm_sub_ps(a, b); };
const auto sSub = [](float a, float b) { return a - b; };
const auto vMul = [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); };
const auto sMul = [](float a, float b) { return a * b; };
const auto vDiv = [](__m128 a, __m128 b) { return _mm_div_ps(a, b); };
const auto sDiv = [](float a, float b) { return a / b; };
// Multiplies by an estimated reciprocal, good to about 12 bits, so it belongs with runApprox; its
// one-element twin is the exact sDiv.
const auto vFDiv = [](__m128 a, __m128 b) { return _mm_mul_ps(a, _mm_rcp_ps(b)); };
const auto vMax = [](__m128 a, __m128 b) { return _mm_max_ps(a, b); };
// Gives b when either side is NaN or when the two are equal, exactly as _mm_max_ps does; swapping
// the operands would break the match. sMin follows the same rule.
const auto sMax = [](float a, float b) { return a > b ? a : b; };
const auto vMin = [](__m128 a, __m128 b) { return _mm_min_ps(a, b); };
const auto sMin = [](float a, float b) { return a < b ? a : b; };
// Multiplies and adds in two steps, each rounded, and not as a fused operation.
const auto vMadd = [](__m128 d, __m128 a, __m128 b) { return _mm_add_ps(d, _mm_mul_ps(a, b)); };
const auto sMadd = [](float d, float a, float b) { return d + a * b; };

const auto vLt = [](__m128 a, __m128 b) { return _mm_cmplt_ps(a, b); };
const auto sLt = [](float a, float b) { return a < b; };
const auto vLe = [](__m128 a, __m128 b) { return _mm_cmple_ps(a, b); };
const auto sLe = [](float a, float b) { return a <= b; };
const auto vGt = [](__m128 a, __m128 b) { return _mm_cmpgt_ps(a, b); };
const auto sGt = [](float a, float b) { return a > b; };
const auto vGe = [](__m128 a, __m128 b) { return _mm_cmpge_ps(a, b); };
const auto sGe = [](float a, float b) { return a >= b; };
const auto vEq = [](__m128 a, __m128 b) { return _mm_cmpeq_ps(a, b); };
const auto sEq = [](float a, float b) { return a == b; };
// True when either side is NaN, like the C++ operator; the other five comparisons are then false.
const auto vNe = [](__m128 a, __m128 b) { return _mm_cmpneq_ps(a, b); };
const auto sNe = [](float a, float b) { return a != b; };

} // namespace

// ---------------------------------------------------------------------------

bool
VM_Math::isSIMD()
{
    initLibrary();
    return theSIMD;
}

void
VM_Math::initLibrary()
{
    // The exchange lets a single caller through, even when several threads arrive together.
    if (theInitDone.exchange(true))
        return;
    int type = 0, mask = 0;
    SYSgetProcessor(type, mask);
    // The vector path stays off whatever the SSE bit says.
    theSIMD = false;
    const char *verbose = std::getenv("CORVANE_VERBOSE_ERROR");
    // Any value that does not begin with 0 turns the message on.
    if (verbose && verbose[0] != '0')
        std::fputs("Disabling SSE vector functions.\n", stderr);
}

// Each use defines two overloads, one taking b as an array and one as a single value for all
// elements.
#define VM_COMPARE(NAME, V, S)                                                                                        \
    void VM_Math::NAME(int32 *d, const float *a, const float *b, int n) { runCompare(d, a, Arr{b}, n, V, S); }     \
    void VM_Math::NAME(int32 *d, const float *a, float b, int n) { runCompare(d, a, Scl(b), n, V, S); }

// The fast names get the same operations as the plain ones, so their results are identical.
VM_COMPARE(ltSIMD, vLt, sLt)
VM_COMPARE(leSIMD, vLe, sLe)
VM_COMPARE(gtSIMD, vGt, sGt)
VM_COMPARE(geSIMD, vGe, sGe)
VM_COMPARE(eqSIMD, vEq, sEq)
VM_COMPARE(neSIMD, vNe, sNe)
VM_COMPARE(fastltSIMD, vLt, sLt)
VM_COMPARE(fastleSIMD, vLe, sLe)
VM_COMPARE(fastgtSIMD, vGt, sGt)
VM_COMPARE(fastgeSIMD, vGe, sGe)
VM_COMPARE(fasteqSIMD, vEq, sEq)
VM_COMPARE(fastneSIMD, vNe, sNe)

#undef VM_COMPARE

void
VM_Math::addSIMD(float *d, const float *a, const float *b, int n)
{
    runExact(d, n, vAdd, sAdd, Arr{a}, Arr{b});
}

void
VM_Math::addSIMD(float *d, const float *a, float b, int n)
{
    runExact(d, n, vAdd, sAdd, Arr{a}, Scl(b));
}

void
VM_Math::subSIMD(float *d, const float *a, const float *b, int n)
{
    runExact(d, n, vSub, sSub, Arr{a}, Arr{b});
}

void
VM_Math::subSIMD(float *d, const float *a, float b, int n)
{
    runExact(d, n, vSub, sSub, Arr{a}, Scl(b));
}

void
VM_Math::subSIMD(float *d, float a, const float *b, int n)
{
    runExact(d, n, vSub, sSub, Scl(a), Arr{b});
}

void
VM_Math::mulSIMD(float *d, const float *a, const float *b, int n)
{
    runExact(d, n, vMul, sMul, Arr{a}, Arr{b});
}

void
VM_Math::mulSIMD(float *d, const float *a, float b, int n)
{
    runExact(d, n, vMul, sMul, Arr{a}, Scl(b));
}

void
VM_Math::divSIMD(float *d, const float *a, const float *b, int n)
{
    runExact(d, n, vDiv, sDiv, Arr{a}, Arr{b});
}

void
VM_Math::divSIMD(float *d, float a, const float *b, int n)
{
    runExact(d, n, vDiv, sDiv, Scl(a), Arr{b});
}

void
VM_Math::fdivSIMD(float *d, const float *a, const float *b, int n)
{
    // Estimates in the aligned middle, true quotients at the ends or when a or b is aligned
    // differently from d.
    runApprox(d, n, vFDiv, sDiv, Arr{a}, Arr{b});
}

void
VM_Math::fdivSIMD(float *d, float a, const float *b, int n)
{
    runApprox(d, n, vFDiv, sDiv, Scl(a), Arr{b});
}

void
VM_Math::vmmaxSIMD(float *d, const float *a, const float *b, int n)
{
    runExact(d, n, vMax, sMax, Arr{a}, Arr{b});
}

void
VM_Math::vmmaxSIMD(float *d, const float *a, float b, int n)
{
    runExact(d, n, vMax, sMax, Arr{a}, Scl(b));
}

void
VM_Math::vmminSIMD(float *d, const float *a, const float *b, int n)
{
    runExact(d, n, vMin, sMin, Arr{a}, Arr{b});
}

void
VM_Math::vmminSIMD(float *d, const float *a, float b, int n)
{
    runExact(d, n, vMin, sMin, Arr{a}, Scl(b));
}

void
VM_Math::sqrtSIMD(float *d, const float *a, int n)
{
    runExact(d, n, [](__m128 x) { return _mm_sqrt_ps(x); }, [](float x) { return std::sqrt(x); }, Arr{a});
}

void
VM_Math::fsqrtSIMD(float *d, const float *a, int n)
{
    // The reciprocal of the estimated reciprocal root avoids a multiply by x, which would give NaN
    // at 0: here 0 goes to infinity and back to 0.
    runApprox(d, n, [](__m128 x) { return _mm_rcp_ps(_mm_rsqrt_ps(x)); }, [](float x) { return std::sqrt(x); },
              Arr{a});
}

void
VM_Math::isqrtSIMD(float *d, const float *a, int n)
{
    // An input of 0 gives infinity on both paths.
    runApprox(d, n, [](__m128 x) { return _mm_rsqrt_ps(x); }, [](float x) { return 1.0f / std::sqrt(x); }, Arr{a});
}

void
VM_Math::invertSIMD(float *d, const float *a, int n)
{
    runApprox(d, n, [](__m128 x) { return _mm_rcp_ps(x); }, [](float x) { return 1.0f / x; }, Arr{a});
}

void
VM_Math::negateSIMD(float *d, const float *a, int n)
{
    runExact(
        d, n, [](__m128 x) { return _mm_xor_ps(x, _mm_load_ps(reinterpret_cast<const float *>(VMsseNegateMask))); },
        [](float x) { return -x; }, Arr{a});
}

void
VM_Math::absSIMD(float *d, const float *a, int n)
{
    runExact(
        d, n, [](__m128 x) { return _mm_andnot_ps(_mm_load_ps(reinterpret_cast<const float *>(VMsseNegateMask)), x); },
        [](float x) { return std::fabs(x); }, Arr{a});
}

void
VM_Math::clampSIMD(float *d, const float *a, float low, float high, int n)
{
    // The low test is applied last in the vector form and first in the single form, so in both low
    // wins where both limits apply. NaN fails both tests and passes through.
    const __m128 lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
    runExact(
        d, n,
        [lo, hi](__m128 x) {
            __m128 r = select(_mm_cmpge_ps(x, hi), hi, x);
            return select(_mm_cmple_ps(x, lo), lo, r);
        },
        [low, high](float x) { return x <= low ? low : (x >= high ? high : x); }, Arr{a});
}

void
VM_Math::maddSIMD(float *d, const float *a, const float *b, int n)
{
    // d is both the first operand and the destination: each element becomes d + a * b.
    runExact(d, n, vMadd, sMadd, Arr{d}, Arr{a}, Arr{b});
}

void
VM_Math::maddSIMD(float *d, const float *a, float b, int n)
{
    runExact(d, n, vMadd, sMadd, Arr{d}, Arr{a}, Scl(b));
}

namespace
{
// The old value of d is the factor, so these methods work in place: d becomes d * s + o.
const auto vScaleOffset = [](__m128 d, __m128 s, __m128 o) { return _mm_add_ps(_mm_mul_ps(d, s), o); };
const auto sScaleOffset = [](float d, float s, float o) { return d * s + o; };
} // namespace

void
VM_Math::scaleoffsetSIMD(float *d, const float *s, const float *o, int n)
{
    runExact(d, n, vScaleOffset, sScaleOffset, Arr{d}, Arr{s}, Arr{o});
}

void
VM_Math::scaleoffsetSIMD(float *d, float s, const float *o, int n)
{
    runExact(d, n, vScaleOffset, sScaleOffset, Arr{d}, Scl(s), Arr{o});
}

void
VM_Math::scaleoffsetSIMD(float *d, const float *s, float o, int n)
{
    runExact(d, n, vScaleOffset, sScaleOffset, Arr{d}, Arr{s}, Scl(o));
}

void
VM_Math::scaleoffsetSIMD(float *d, float s, float o, int n)
{
    runExact(d, n, vScaleOffset, sScaleOffset, Arr{d}, Scl(s), Scl(o));
}

void
VM_Math::setSIMD(float *d, float v, int n)
{
    // The only operand is the repeated scalar; the operations simply hand it on.
    runExact(d, n, [](__m128 x) { return x; }, [](float x) { return x; }, Scl(v));
}

void
VM_Math::floorSIMD(int32 *d, const float *a, int n)
{
    int i = 0;
    // Floors before converting, so -1.5 gives -2, where castSIMD gives -1. Values beyond the int32
    // range are clamped, and NaN gives 0.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), toInt4(floor4(_mm_loadu_ps(a + i))));
    for (; i < n; ++i)
        d[i] = toInt(SYSfloorIL(a[i]));
}

void
VM_Math::castSIMD(int32 *d, const float *a, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), toInt4(_mm_loadu_ps(a + i)));
    for (; i < n; ++i)
        d[i] = toInt(a[i]);
}

void
VM_Math::splitFloatSIMD(int32 *ip, float *f, int n)
{
    // The same array serves as source and fraction output, which works because each value is
    // loaded before its slot is written.
    splitFloatSIMD(ip, f, f, n);
}

void
VM_Math::splitFloatSIMD(int32 *ip, float *f, const float *a, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 x = _mm_loadu_ps(a + i);
        // The fraction is taken from the float floor and not from the stored integer, so it stays
        // in step when the integer is clamped: 3e9 gives INT32_MAX and 0. For negative input it is
        // still counted upwards: -1.25 splits into -2 and 0.75.
        __m128 fl = floor4(x);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(ip + i), toInt4(fl));
        _mm_storeu_ps(f + i, _mm_sub_ps(x, fl));
    }
    for (; i < n; ++i)
    {
        float x = a[i];
        float fl = SYSfloorIL(x);
        ip[i] = toInt(fl);
        f[i] = x - fl;
    }
}

void
VM_Math::wpointSIMD(float *d, const float *a, float s, float m, float o, int n)
{
    // This float form keeps the added 0.5 and any fraction; only the integer forms truncate.
    const __m128 vs = _mm_set1_ps(s), vm = _mm_set1_ps(m), vo = _mm_set1_ps(o);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(d + i, wpoint4(_mm_loadu_ps(a + i), vs, vm, vo));
    for (; i < n; ++i)
        d[i] = wpointOne(a[i], s, m, o);
}

void
VM_Math::wpointSIMD(uint8 *d, const float *a, float s, float m, float o, int n)
{
    const __m128 vs = _mm_set1_ps(s), vm = _mm_set1_ps(m), vo = _mm_set1_ps(o);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        storeLow8(d + i, toInt4(wpoint4(_mm_loadu_ps(a + i), vs, vm, vo)));
    // Goes through int32 first, so that a limit m above 255 wraps as in storeLow8.
    for (; i < n; ++i)
        d[i] = uint8(toInt(wpointOne(a[i], s, m, o)));
}

void
VM_Math::wpointSIMD(uint16 *d, const float *a, float s, float m, float o, int n)
{
    const __m128 vs = _mm_set1_ps(s), vm = _mm_set1_ps(m), vo = _mm_set1_ps(o);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        storeLow16(d + i, toInt4(wpoint4(_mm_loadu_ps(a + i), vs, vm, vo)));
    for (; i < n; ++i)
        d[i] = uint16(toInt(wpointOne(a[i], s, m, o)));
}

void
VM_Math::iwpointSIMD(float *d, const uint8 *a, float white, float black, int n)
{
    // The full byte range uses the six-decimal table, whose values differ slightly from a product
    // with 1 / 255.
    if (black == 0.0f && white == 255.0f)
    {
        for (int i = 0; i < n; ++i)
            d[i] = theByteToFloat.v[a[i]];
        return;
    }
    // White is the width of the range measured from black, not its upper end: with black 16 and
    // white 219, 235 maps to about 1. Both loops multiply by this reciprocal, so they round alike.
    const float inv = 1.0f / white;
    const __m128 vb = _mm_set1_ps(black), vi = _mm_set1_ps(inv);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        int32 w;
        // Copies exactly four bytes, so it needs no alignment and never reads past the group.
        // Interleaving with zeros twice then widens them to unsigned 32-bit values.
        std::memcpy(&w, a + i, 4);
        __m128i x = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(w), zero), zero);
        _mm_storeu_ps(d + i, _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(x), vb), vi));
    }
    for (; i < n; ++i)
        d[i] = (float(a[i]) - black) * inv;
}

void
VM_Math::iwpointSIMD(float *d, const uint16 *a, float white, float black, int n)
{
    const float inv = 1.0f / white;
    const __m128 vb = _mm_set1_ps(black), vi = _mm_set1_ps(inv);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // Loads eight bytes, four values; one interleave with zero is enough here.
        __m128i x = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + i)), zero);
        _mm_storeu_ps(d + i, _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(x), vb), vi));
    }
    for (; i < n; ++i)
        d[i] = (float(a[i]) - black) * inv;
}

void
VM_Math::iwpointSIMD(float *d, const float *a, float white, float black, int n)
{
    // Same mapping as the integer forms. With no clamp, input below black comes out negative when
    // white is positive.
    const float inv = 1.0f / white;
    const __m128 vb = _mm_set1_ps(black), vi = _mm_set1_ps(inv);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(d + i, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(a + i), vb), vi));
    for (; i < n; ++i)
        d[i] = (a[i] - black) * inv;
}

void
VM_Math::mulRowVec44(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    // The vector is a row on the left, so rows four floats apart in m are weighted by its
    // components.
    mulVec44(v, m, m + 4, m + 8, m + 12, n, skip);
}

void
VM_Math::mulColVec44(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    // A matrix times a column is the transposed matrix applied to a row, so one transposition
    // serves the whole array.
    alignas(16) float t[16];
    transpose(m, t);
    mulVec44(v, t, t + 4, t + 8, t + 12, n, skip);
}

void
VM_Math::mulRowVec34(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    // The vectors are packed three floats apart, yet m is still a full 4 by 4 matrix whose last
    // row is the translation.
    mulVec3(v, 3, m, m + 4, m + 8, m + 12, n, skip);
}

void
VM_Math::mulColVec34(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    float t[16];
    transpose(m, t);
    // After transposing, the translation row is the last column of m: elements 3, 7 and 11.
    mulVec3(v, 3, t, t + 4, t + 8, t + 12, n, skip);
}

void
VM_Math::mulRowVec44_3(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    // The null row leaves the translation out, as suits directions, and stride 4 keeps each fourth
    // component.
    mulVec3(v, 4, m, m + 4, m + 8, nullptr, n, skip);
}

void
VM_Math::mulColVec44_3(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    float t[16];
    transpose(m, t);
    mulVec3(v, 4, t, t + 4, t + 8, nullptr, n, skip);
}

void
VM_Math::mulRowVec34_3(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    // Three-float vectors without translation; the last row of m is not read.
    mulVec3(v, 3, m, m + 4, m + 8, nullptr, n, skip);
}

void
VM_Math::mulColVec34_3(float *v, const float *m, int n, const uint8 *skip)
{
    if (n <= 0)
        return;
    float t[16];
    transpose(m, t);
    mulVec3(v, 3, t, t + 4, t + 8, nullptr, n, skip);
}

void
VM_Math::vadd4u4(float *v, const float *u, int n, const uint8 *skip)
{
    // The same four floats of u are combined with each of the n vectors, component by component.
    vecWithU(v, u, n, skip, vAdd, sAdd);
}

void
VM_Math::vsub4u4(float *v, const float *u, int n, const uint8 *skip)
{
    vecWithU(v, u, n, skip, vSub, sSub);
}

void
VM_Math::vmul4u4(float *v, const float *u, int n, const uint8 *skip)
{
    vecWithU(v, u, n, skip, vMul, sMul);
}

