/*
 * Converts numeric arrays between element types, with an SSE2 path for some type pairs and a
 * scalar path for the rest. Each UTcast overload made by the macros at the end calls castArray,
 * which sends groups of four through convertFour when hasVector allows it and the leftover
 * elements through convertOne. The two paths must agree on every value, or an element's result
 * would depend on its position in the array. Types are chosen at compile time, so no state is
 * shared between calls.
 */
#include "UT_ArrayCast.h"

#include "fpreal16.h"

#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <type_traits>

namespace
{

// ---------------------------------------------------------------------------
// One element.

template <typename T>
constexpr bool isHalf = std::is_same_v<T, fpreal16>;
// This and isInt are false for fpreal16, a class type, so the conversions below test isHalf
// separately.
template <typename T>
constexpr bool isReal = std::is_floating_point_v<T>;
template <typename T>
constexpr bool isInt = std::is_integral_v<T>;

// Truncation toward zero, saturating; NaN gives 0.
template <typename D, typename F>
inline D
saturate(F v)
{
    // For int8, digits is 7 and the bound is 64 * 2 = 128. Shifting by digits - 1 and doubling
    // avoids a shift by 64 for uint64, which would be undefined.
    typedef std::numeric_limits<D> L;
    // 2^digits is one above the maximum and exact in F; the minimum
    // (0 or a negative power of two) is exact as well.
    constexpr F above = F(uint64(1) << (L::digits - 1)) * F(2);
    // NaN fails both range tests below and would reach the cast, where the result is undefined.
    if (!(v == v))
        return D(0);
    // The test uses the bound rather than the maximum because float cannot hold 2147483647. For
    // int8, 127.9 is below 128 and truncates to 127.
    if (v >= above)
        return L::max();
    if (v <= F(L::min()))
        return L::min();
    return D(v);
}

// Integer to float or double.
template <typename R, typename S>
inline R
intToReal(S s)
{
    // Every uint32 value fits in int64, so the signed conversion sees the true value.
    if constexpr (std::is_same_v<S, uint32>)
        return R(int64(s));
    else if constexpr (std::is_same_v<S, uint64>)
    {
        // With the top bit set the signed reading is 2^64 too low. For 2^63 it is -2^63, and
        // adding 2^64 gives 2^63 again.
        R r = R(int64(s));
        if (int64(s) < 0)
            r += R(18446744073709551616.0);
        return r;
    }
    else
        return R(s);
}

// Any element as float (the step before narrowing to half).
template <typename S>
inline float
asFloat(S s)
{
    if constexpr (isHalf<S>)
        return float(s);
    else if constexpr (isReal<S>)
        return float(s);
    else
        return intToReal<float>(s);
}

// Reference for what one element becomes. A half source is widened to float before anything else,
// and a half destination is reached through asFloat, so a double is rounded twice on its way
// there.
template <typename D, typename S>
inline D
convertOne(S s)
{
    if constexpr (isHalf<D>)
        return fpreal16::fromBits(fpreal16::floatToBits(asFloat(s)));
    else if constexpr (isInt<D>)
    {
        if constexpr (isInt<S>)
            return D(s);
        else if constexpr (isHalf<S>)
            return saturate<D>(float(s));
        else
            return saturate<D>(s);
    }
    else
    {
        if constexpr (isInt<S>)
            return intToReal<D>(s);
        else if constexpr (isHalf<S>)
            return D(float(s));
        else
            return D(s);
    }
}

// ---------------------------------------------------------------------------
// Four elements at a time through SSE2.  Integer types up to 32 bits travel
// as 32-bit lanes holding the value (or, for unsigned 32-bit, its bits);
// floats as float lanes.

template <typename T>
constexpr bool isLaneInt = isInt<T> && sizeof(T) <= 4;
// Integer lanes that also hold the numeric value as a signed 32-bit int.
template <typename T>
constexpr bool isLaneValue = isLaneInt<T> && !std::is_same_v<T, uint32>;

// Reads exactly four elements (16, 8 or 4 bytes) and needs no alignment, so a group that ends at
// the end of the array never reads past it.
template <typename S>
inline __m128i
loadInts(const S *p)
{
    const __m128i zero = _mm_setzero_si128();
    if constexpr (sizeof(S) == 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    else if constexpr (sizeof(S) == 2)
    {
        __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
        // Pairing each value with itself puts it in the upper half of the lane, and the arithmetic
        // shift brings it down with its sign: 0xFFFE becomes 0xFFFEFFFE, then -2.
        if constexpr (std::is_signed_v<S>)
            return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        else
            return _mm_unpacklo_epi16(x, zero);
    }
    else
    {
        int32 w;
        std::memcpy(&w, p, 4);
        __m128i x = _mm_cvtsi32_si128(w);
        if constexpr (std::is_signed_v<S>)
        {
            // Two unpacks repeat the byte four times, so 0x80 becomes 0x80808080 and the shift by
            // 24 leaves -128.
            x = _mm_unpacklo_epi8(x, x);
            return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 24);
        }
        else
            return _mm_unpacklo_epi16(_mm_unpacklo_epi8(x, zero), zero);
    }
}

// Stores the low-order bits of each lane.
template <typename D>
inline void
storeInts(D *p, __m128i x)
{
    if constexpr (sizeof(D) == 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x);
    else if constexpr (sizeof(D) == 2)
    {
        // The pack saturates, so the low 16 bits are sign-extended first to pass through
        // unchanged. 70000 becomes 4464; without this step it would be clamped to 32767.
        x = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packs_epi32(x, x));
    }
    else
    {
        // Masked to 0..255, the lanes pass both saturating packs unclamped, so 300 gives 44 and
        // not 255.
        x = _mm_and_si128(x, _mm_set1_epi32(0xff));
        x = _mm_packs_epi32(x, x);
        x = _mm_packus_epi16(x, x);
        int32 w = _mm_cvtsi128_si32(x);
        std::memcpy(p, &w, 4);
    }
}

// Float lanes to integer lanes for destination D: truncation, saturating.
template <typename D>
inline __m128i
saturateFloats(__m128 x)
{
    typedef std::numeric_limits<D> L;
    // The ordered comparison is all zero bits for a NaN lane, which turns that lane into 0.
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    if constexpr (sizeof(D) == 4)
    {
        // Out-of-range lanes convert to 0x80000000, already right for values that are too low.
        // Where x is 2^31 or more, the xor with all ones flips that to 0x7FFFFFFF.
        __m128i t = _mm_cvttps_epi32(x);
        __m128i over = _mm_castps_si128(_mm_cmpge_ps(x, _mm_set1_ps(2147483648.0f)));
        return _mm_xor_si128(t, over);
    }
    else
    {
        // Limits of 8-bit and 16-bit types are exact in float, so clamping first is enough and no
        // lane can overflow the conversion.
        x = _mm_max_ps(x, _mm_set1_ps(float(L::min())));
        x = _mm_min_ps(x, _mm_set1_ps(float(L::max())));
        return _mm_cvttps_epi32(x);
    }
}

// Unlike the float version, this needs no special case for int32, because double holds both of its
// limits exactly.
template <typename D>
inline __m128i
saturateDoubles(__m128d lo, __m128d hi)
{
    typedef std::numeric_limits<D> L;
    const __m128d mn = _mm_set1_pd(double(L::min()));
    const __m128d mx = _mm_set1_pd(double(L::max()));
    lo = _mm_and_pd(lo, _mm_cmpord_pd(lo, lo));
    hi = _mm_and_pd(hi, _mm_cmpord_pd(hi, hi));
    lo = _mm_min_pd(_mm_max_pd(lo, mn), mx);
    hi = _mm_min_pd(_mm_max_pd(hi, mn), mx);
    // Each conversion leaves two integers in its low 64 bits; the unpack joins them in element
    // order.
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}

// Pairs with a vector path. uint32 is left out against float and double because its lanes would be
// read as signed: 3000000000 would become -1294967296. Pairs with 64-bit integers or halves go
// through convertOne.
template <typename D, typename S>
constexpr bool hasVector =
    (isLaneInt<D> && isLaneInt<S>) ||
    (isLaneValue<S> && isReal<D>) ||
    (std::is_same_v<S, float> && isLaneValue<D>) ||
    (std::is_same_v<S, double> && isLaneValue<D>) ||
    (std::is_same_v<S, float> && std::is_same_v<D, double>) ||
    (std::is_same_v<S, double> && std::is_same_v<D, float>);

// A pair accepted by hasVector must have a matching branch here; the assertion in the last branch
// stops the build otherwise.
template <typename D, typename S>
inline void
convertFour(D *d, const S *s)
{
    if constexpr (isLaneInt<D> && isLaneInt<S>)
        storeInts(d, loadInts(s));
    else if constexpr (isLaneValue<S> && std::is_same_v<D, float>)
        _mm_storeu_ps(d, _mm_cvtepi32_ps(loadInts(s)));
    else if constexpr (isLaneValue<S> && std::is_same_v<D, double>)
    {
        // The conversion to double uses only the two low lanes, so the shuffle moves lanes 2 and 3
        // down for the second store.
        __m128i x = loadInts(s);
        _mm_storeu_pd(d, _mm_cvtepi32_pd(x));
        _mm_storeu_pd(d + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2))));
    }
    else if constexpr (std::is_same_v<S, float> && isLaneValue<D>)
        storeInts(d, saturateFloats<D>(_mm_loadu_ps(s)));
    else if constexpr (std::is_same_v<S, double> && isLaneValue<D>)
        storeInts(d, saturateDoubles<D>(_mm_loadu_pd(s), _mm_loadu_pd(s + 2)));
    else if constexpr (std::is_same_v<S, float> && std::is_same_v<D, double>)
    {
        __m128 x = _mm_loadu_ps(s);
        _mm_storeu_pd(d, _mm_cvtps_pd(x));
        _mm_storeu_pd(d + 2, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
    }
    else
    {
        static_assert(std::is_same_v<S, double> && std::is_same_v<D, float>);
        // Both halves are loaded before the store, since dest may be the source array and the
        // store would overwrite s[2] and s[3] partly or fully otherwise.
        __m128 lo = _mm_cvtpd_ps(_mm_loadu_pd(s));
        __m128 hi = _mm_cvtpd_ps(_mm_loadu_pd(s + 2));
        _mm_storeu_ps(d, _mm_movelh_ps(lo, hi));
    }
}

template <typename D, typename S>
void
castArray(D *d, const S *s, unsigned n)
{
    unsigned i = 0;
    if constexpr (hasVector<D, S>)
    {
        // Every four are loaded before they are stored, which keeps the
        // in-place narrowing case correct.
        for (; i + 4 <= n; i += 4)
            convertFour(d + i, s + i);
    }
    // Handles what is left after the groups, two elements when n is 10, or the whole array for
    // pairs without a vector path. Going upward keeps in-place narrowing correct, as each write
    // ends at or before the next unread source element.
    for (; i < n; ++i)
        d[i] = convertOne<D>(s[i]);
}

} // namespace

// Defines one overload, with the template instantiated for that pair.
#define UT_CAST_FROM(D, S)                                                                                            \
    void UTcast(D *dest, const S *src, unsigned n) { castArray(dest, src, n); }

#define UT_CAST_TO(D, A, B, C, E, F, G, H, I, J, K)                                                                  \
    UT_CAST_FROM(D, A)                                                                                                \
    UT_CAST_FROM(D, B)                                                                                                \
    UT_CAST_FROM(D, C)                                                                                                \
    UT_CAST_FROM(D, E)                                                                                                \
    UT_CAST_FROM(D, F)                                                                                                \
    UT_CAST_FROM(D, G)                                                                                                \
    UT_CAST_FROM(D, H)                                                                                                \
    UT_CAST_FROM(D, I)                                                                                                \
    UT_CAST_FROM(D, J)                                                                                                \
    UT_CAST_FROM(D, K)

// Each row names a destination and its ten sources, leaving out the destination itself. The rows
// must match the header's declarations, or a declared overload has no definition to link to.
UT_CAST_TO(int8, uint8, int16, uint16, int32, uint32, int64, uint64, fpreal16, float, double)
UT_CAST_TO(uint8, int8, int16, uint16, int32, uint32, int64, uint64, fpreal16, float, double)
UT_CAST_TO(int16, int8, uint8, uint16, int32, uint32, int64, uint64, fpreal16, float, double)
UT_CAST_TO(uint16, int8, uint8, int16, int32, uint32, int64, uint64, fpreal16, float, double)
UT_CAST_TO(int32, int8, uint8, int16, uint16, uint32, int64, uint64, fpreal16, float, double)
UT_CAST_TO(uint32, int8, uint8, int16, uint16, int32, int64, uint64, fpreal16, float, double)
UT_CAST_TO(int64, int8, uint8, int16, uint16, int32, uint32, uint64, fpreal16, float, double)
UT_CAST_TO(uint64, int8, uint8, int16, uint16, int32, uint32, int64, fpreal16, float, double)
UT_CAST_TO(fpreal16, int8, uint8, int16, uint16, int32, uint32, int64, uint64, float, double)
UT_CAST_TO(float, int8, uint8, int16, uint16, int32, uint32, int64, uint64, fpreal16, double)
UT_CAST_TO(double, int8, uint8, int16, uint16, int32, uint32, int64, uint64, fpreal16, float)
