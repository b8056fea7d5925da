/*
 * Reverses the byte order of arrays, in blocks with SSE2 and then one element at a time for the
 * remainder. The same-type overloads run through swapArray, which treats elements as unsigned
 * integers of their size, so floating-point values are moved as bits and not computed with. The
 * two mixed overloads swap first and convert afterwards, since a value in the wrong byte order has
 * no meaning as a number.
 */
#include "UT_Swap.h"

#include "fpreal16.h"

#include <cstring>
#include <emmintrin.h>

namespace
{

// Each 16-bit lane is shifted a byte both ways: 0x1234 gives 0x3400 | 0x0012 = 0x3412.
inline __m128i
swap16(__m128i x)
{
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

inline __m128i
swap32(__m128i x)
{
    // SSE2 has no byte shuffle, so words change places first and swap16() finishes: 0x11223344
    // becomes 0x33441122, then 0x44332211.
    x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
    x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
    return swap16(x);
}

inline __m128i
swap64(__m128i x)
{
    x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(0, 1, 2, 3));
    x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(0, 1, 2, 3));
    return swap16(x);
}

inline uint16 swapOne(uint16 v) { return uint16((v << 8) | (v >> 8)); }
inline uint32 swapOne(uint32 v) { return __builtin_bswap32(v); }
inline uint64 swapOne(uint64 v) { return __builtin_bswap64(v); }

// Reverses the bytes of n elements of type W (2, 4 or 8 bytes) from src
// to dest; dest may equal src.
template <typename W, __m128i (*SWAP)(__m128i)>
void
swapArray(void *dest, const void *src, int n)
{
    if (n <= 0)
        return;
    const int per = int(16 / sizeof(W));
    char *d = static_cast<char *>(dest);
    const char *s = static_cast<const char *>(src);
    int i = 0;
    // Both blocks are loaded before either is stored, which keeps the in-place case right. With 10
    // uint32 elements per is 4, so one round does 8 and the loop below the last 2.
    for (; i + 2 * per <= n; i += 2 * per)
    {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i * sizeof(W)));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + (i + per) * sizeof(W)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i * sizeof(W)), SWAP(a));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + (i + per) * sizeof(W)), SWAP(b));
    }
    for (; i < n; ++i)
    {
        W v;
        std::memcpy(&v, s + i * sizeof(W), sizeof(W));
        v = swapOne(v);
        std::memcpy(d + i * sizeof(W), &v, sizeof(W));
    }
}

} // namespace

void UTswapBytes(int16 *v, int n) { swapArray<uint16, swap16>(v, v, n); }
void UTswapBytes(int32 *v, int n) { swapArray<uint32, swap32>(v, v, n); }
void UTswapBytes(int64 *v, int n) { swapArray<uint64, swap64>(v, v, n); }
// Going through uint16 requires fpreal16 to be exactly two bytes wide.
void UTswapBytes(fpreal16 *v, int n) { swapArray<uint16, swap16>(v, v, n); }
void UTswapBytes(float *v, int n) { swapArray<uint32, swap32>(v, v, n); }
void UTswapBytes(double *v, int n) { swapArray<uint64, swap64>(v, v, n); }

void UTswapBytes(int16 *d, const int16 *s, int n) { swapArray<uint16, swap16>(d, s, n); }
void UTswapBytes(int32 *d, const int32 *s, int n) { swapArray<uint32, swap32>(d, s, n); }
void UTswapBytes(int64 *d, const int64 *s, int n) { swapArray<uint64, swap64>(d, s, n); }
void UTswapBytes(fpreal16 *d, const fpreal16 *s, int n) { swapArray<uint16, swap16>(d, s, n); }
void UTswapBytes(float *d, const float *s, int n) { swapArray<uint32, swap32>(d, s, n); }
void UTswapBytes(double *d, const double *s, int n) { swapArray<uint64, swap64>(d, s, n); }

void
UTswapBytes(float *d, const double *s, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128d a = _mm_castsi128_pd(swap64(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i))));
        __m128d b = _mm_castsi128_pd(swap64(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 2))));
        // Each conversion leaves two floats in the low half of its register; movelh joins them
        // into four.
        _mm_storeu_ps(d + i, _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b)));
    }
    for (; i < n; ++i)
    {
        uint64 v;
        std::memcpy(&v, s + i, sizeof(v));
        v = swapOne(v);
        double x;
        std::memcpy(&x, &v, sizeof(x));
        d[i] = float(x);
    }
}

void
UTswapBytes(double *d, const float *s, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 a = _mm_castsi128_ps(swap32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i))));
        _mm_storeu_pd(d + i, _mm_cvtps_pd(a));
        // cvtps_pd reads the low two floats, so movehl brings the upper two down first.
        _mm_storeu_pd(d + i + 2, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
    }
    for (; i < n; ++i)
    {
        uint32 v;
        std::memcpy(&v, s + i, sizeof(v));
        v = swapOne(v);
        float x;
        std::memcpy(&x, &v, sizeof(x));
        d[i] = double(x);
    }
}
