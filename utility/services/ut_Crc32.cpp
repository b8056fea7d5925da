#include "ut_Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#include <wmmintrin.h>
#define UT_CRC32_CLMUL 1
#endif

namespace
{
#ifdef UT_CRC32_CLMUL
// x's two halves carried 128 bits on by the constants of k, plus next.
__attribute__((target("pclmul,sse2"))) inline __m128i
fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folds the reflected CRC state crc over length bytes (a multiple of 16,
// at least 64) four lanes of 16 bytes at a time, then reduces the 128 bits
// to 32 with a Barrett step.  The constants are x^n mod P for the gzip
// polynomial P, bit-reflected and shifted as the folding needs them.
__attribute__((target("pclmul,sse2"))) uint32
foldClmul(uint32 crc, const uint8 *p, size_t length)
{
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    const __m128i *in = reinterpret_cast<const __m128i *>(p);
    __m128i x1 = _mm_xor_si128(_mm_loadu_si128(in), _mm_cvtsi32_si128((int)crc));
    __m128i x2 = _mm_loadu_si128(in + 1);
    __m128i x3 = _mm_loadu_si128(in + 2);
    __m128i x4 = _mm_loadu_si128(in + 3);
    in += 4;
    length -= 64;
    for (; length >= 64; length -= 64, in += 4)
    {
        x1 = fold(x1, k1k2, _mm_loadu_si128(in));
        x2 = fold(x2, k1k2, _mm_loadu_si128(in + 1));
        x3 = fold(x3, k1k2, _mm_loadu_si128(in + 2));
        x4 = fold(x4, k1k2, _mm_loadu_si128(in + 3));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; length >= 16; length -= 16, ++in)
        x1 = fold(x1, k3k4, _mm_loadu_si128(in));

    // 128 bits to 64 (32 zero bits appended), then to 32.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k3k4, x1, 0x01));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), x2);
    // Barrett reduction.
    x2 = x1;
    x1 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10), mask32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, poly, 0x00), x2);
    return (uint32)_mm_cvtsi128_si32(_mm_srli_si128(x1, 4));
}

bool
haveClmul()
{
    // Asked once, whichever static initialiser asks first.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    }();
    return has;
}
#endif
} // namespace

uint32
ut_Crc32::update(uint32 crc, const uint8 *data, size_t length)
{
#ifdef UT_CRC32_CLMUL
    if (length >= 64 && haveClmul())
    {
        const size_t body = length & ~(size_t)15;
        crc = ~foldClmul(~crc, data, body);
        data += body;
        length -= body;
    }
#endif
    // The rest (and everything without the multiplies) through zlib, in
    // pieces that fit its length type.
    while (length > 0)
    {
        const uInt n = length > (1u << 30) ? (1u << 30) : (uInt)length;
        crc = (uint32)crc32(crc, data, n);
        data += n;
        length -= n;
    }
    return crc;
}
