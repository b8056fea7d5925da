/*
 * Checks byte reversal in place, while copying, and while converting between float and double. A
 * template runs the same checks for each element type by comparing raw bytes, since swapped
 * floating-point patterns needn't be meaningful numbers. Most buffers have one element more than
 * the swap is told about, so that a write past the end shows up.
 */
#include "UT_Swap.h"

#include "fpreal16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Bytes 1, 2, 3, ... laid out element after element.
template <typename T>
std::vector<T>
countingBytes(int n)
{
    std::vector<T> v(n);
    unsigned char *p = reinterpret_cast<unsigned char *>(v.data());
    // The step of 7 gives 1, 8, 15 and so on, wrapping at 256. Since 7 shares no factor with 256,
    // a value returns only after 256 bytes, and so the bytes within an element all differ.
    for (size_t i = 0; i < n * sizeof(T); ++i)
        p[i] = static_cast<unsigned char>(i * 7 + 1);
    return v;
}

// Compares only the first n elements, byte k against byte sizeof(T) - 1 - k; with n of 0 it is
// true without reading anything.
template <typename T>
bool
isReversedCopy(const std::vector<T> &out, const std::vector<T> &in, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const unsigned char *a = reinterpret_cast<const unsigned char *>(&out[i]);
        const unsigned char *b = reinterpret_cast<const unsigned char *>(&in[i]);
        for (size_t k = 0; k < sizeof(T); ++k)
            if (a[k] != b[sizeof(T) - 1 - k])
                return false;
    }
    return true;
}

template <typename T>
void
checkType()
{
    // The lengths lie on and around 4, 8 and 16, so a loop working in blocks meets full blocks,
    // leftovers and no elements at all.
    for (int n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33})
    {
        // The extra element is the guard checked after each swap, and it keeps &orig[n] valid when
        // n is 0.
        const std::vector<T> orig = countingBytes<T>(n + 1);

        std::vector<T> inPlace = orig;
        UTswapBytes(inPlace.data(), n);
        EXPECT_TRUE(isReversedCopy(inPlace, orig, n)) << sizeof(T) << " x " << n;
        EXPECT_EQ(std::memcmp(&inPlace[n], &orig[n], sizeof(T)), 0);

        std::vector<T> copy(n + 1);
        std::memset(static_cast<void *>(copy.data()), 0, copy.size() * sizeof(T));
        std::vector<T> src = orig;
        UTswapBytes(copy.data(), static_cast<const T *>(src.data()), n);
        EXPECT_TRUE(isReversedCopy(copy, orig, n)) << sizeof(T) << " x " << n;
        EXPECT_EQ(std::memcmp(src.data(), orig.data(), src.size() * sizeof(T)), 0);
        // The literal supplies eight zero bytes, enough for the widest type tested; a wider type
        // would need a longer one.
        EXPECT_EQ(std::memcmp(&copy[n], "\0\0\0\0\0\0\0\0", sizeof(T)), 0);
    }
    std::vector<T> v = countingBytes<T>(4);
    const std::vector<T> before = v;
    // A negative count must leave the data alone, not turn into a huge unsigned length.
    UTswapBytes(v.data(), -1);
    EXPECT_EQ(std::memcmp(v.data(), before.data(), v.size() * sizeof(T)), 0);
}

} // namespace

TEST(UT_Swap, ByteOrder)
{
    unsigned char i4[4] = {1, 2, 3, 4};
    int32 i;
    std::memcpy(&i, i4, 4);
    UTswapBytes(&i, 1);
    std::memcpy(i4, &i, 4);
    EXPECT_EQ(std::memcmp(i4, "\4\3\2\1", 4), 0);

    unsigned char d8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double d;
    std::memcpy(&d, d8, 8);
    UTswapBytes(&d, 1);
    std::memcpy(d8, &d, 8);
    // The escapes are octal, so \10 is the byte 8 and the expected order runs from 8 down to 1.
    EXPECT_EQ(std::memcmp(d8, "\10\7\6\5\4\3\2\1", 8), 0);
}

TEST(UT_Swap, EveryTypeAndLength)
{
    checkType<int16>();
    checkType<int32>();
    checkType<int64>();
    checkType<fpreal16>();
    checkType<float>();
    checkType<double>();
}

TEST(UT_Swap, ConvertingCopies)
{
    // Big-endian doubles and floats of a few values, at lengths that take
    // both the four-wide and the one-by-one paths.
    const double values[] = {1.5, -0.1, 3.0e38, 1e300, -0.0, 65504.0, 7.25};
    const int n = int(sizeof(values) / sizeof(values[0]));
    std::vector<double> bigD(n);
    std::vector<float> bigF(n);
    for (int i = 0; i < n; ++i)
    {
        unsigned char b[8];
        std::memcpy(b, &values[i], 8);
        std::reverse(b, b + 8);
        std::memcpy(&bigD[i], b, 8);
        float f = float(values[i]);
        unsigned char c[4];
        std::memcpy(c, &f, 4);
        std::reverse(c, c + 4);
        std::memcpy(&bigF[i], c, 4);
    }

    std::vector<float> f(n + 1, -1.0f);
    UTswapBytes(f.data(), bigD.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(f[i], float(values[i])) << i;
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(f[n], -1.0f);

    std::vector<double> d(n + 1, -1.0);
    UTswapBytes(d.data(), bigF.data(), n);
    // Precision was already lost when bigF was filled, so -0.1 must match its float rounding, not
    // the original double.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(d[i], double(float(values[i]))) << i;
    EXPECT_EQ(d[n], -1.0);
}
