/*
 * Checks UTcast by comparing its output, bit for bit, with a plain scalar model of the conversion
 * rules. sourceValues() supplies edge values for a source type, expected() works out the answer
 * for one value, and checkPair() runs an array of them through UTcast. checkAll() and checkFrom()
 * expand that over the ordered pairs of different types in AllTypes. The other tests pin results
 * as literal numbers, which catches an error that the model and UTcast share, and convert arrays
 * over their own storage.
 */
#include "UT_ArrayCast.h"

#include "fpreal16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace
{

template <typename T>
constexpr bool isHalf = std::is_same_v<T, fpreal16>;

// Source values that reach every rule's edges, as S.
template <typename S>
std::vector<S>
sourceValues()
{
    std::vector<S> v;
    if constexpr (std::is_integral_v<S>)
    {
        // S(x) keeps only the low bits, so narrow types see repeats: 256 reaches uint8 as 0 and
        // 300 as 44. 16777217 is 2^24 + 1, which float cannot hold, and 2^53 + 1 does the same for
        // double.
        const int64 ints[] = {0, 1, -1, 2, 44, 127, 128, -128, -129, 255, 256, 300, -300, 32767, 32768, -32768,
                              -32769, 65535, 65536, 2147483647LL, 2147483648LL, -2147483648LL, 4294967295LL,
                              4294967296LL, 16777217, (1LL << 53) + 1, std::numeric_limits<int64>::max(),
                              std::numeric_limits<int64>::min(), int64(0x8000008000000001ull),
                              int64(0x8000000000000400ull), int64(0xfffffffffffffc01ull)};
        for (int64 x : ints)
            v.push_back(S(x));
    }
    else
    {
        // Neighbours can merge in float: 2147483647.0 becomes 2^31, so 2147483520, the largest
        // float below 2^31, is listed separately.
        const double reals[] = {0.0, -0.0, 0.5, -0.5, 0.99, -0.99, 2.9, -2.9, 44.7, 127.9, 128.0, -128.0, -128.9,
                                -129.0, 255.9, 256.0, 300.0, 32767.9, 32768.0, -32768.9, -32769.0, 65504.0,
                                65519.0, 65520.0, 65535.9, 65536.0, 2147483520.0, 2147483647.0, 2147483647.9,
                                2147483648.0, -2147483648.0, -2147483648.9, -2147483904.0, 4294967040.0,
                                4294967295.5, 4294967296.0, 9.2233720368547748e18, 9.223372036854775807e18,
                                -9.223372036854775808e18, -9.3e18, 1.8446744073709550e19, 1.8446744073709552e19,
                                1e30, -1e30, 1e300, -1e300, 1e-30, -1e-30, 6e-8, 3e-8,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
        if constexpr (isHalf<S>)
        {
            for (double x : reals)
                v.push_back(fpreal16(float(x)));
            // Bit patterns reach what the list above may miss after rounding, such as the smallest
            // subnormals and the values next to 1 and -1.
            for (uint16 b : {uint16(0x0001), uint16(0x8001), uint16(0x7bff), uint16(0xfbff), uint16(0x7e01),
                             uint16(0xfc00), uint16(0x3bff), uint16(0xbc01)})
                v.push_back(fpreal16::fromBits(b));
        }
        else
            for (double x : reals)
                v.push_back(S(x));
    }
    return v;
}

template <typename S>
long double
exactValue(S s)
{
    if constexpr (isHalf<S>)
        return float(s);
    else
        return (long double)s;
}

// Float (or double) from an integer as the rules give it.
template <typename R, typename S>
R
realFromInt(S s)
{
    if constexpr (std::is_same_v<S, uint64>)
    {
        // The two steps can round differently from one direct conversion, and the model must copy
        // that. For 0x8000008000000001 as float, the signed value rounds to -(2^63 - 2^39); adding
        // 2^64 gives 2^63 + 2^39, a tie that goes to the even 2^63. Direct rounding would give
        // 2^63 + 2^40.
        if (s >> 63)
            return R(int64(s)) + R(18446744073709551616.0L);
        return R(int64(s));
    }
    else
        return R((long double)s); // exact in long double, then one rounding
}

template <typename D, typename S>
D
expected(S s)
{
    if constexpr (isHalf<D>)
    {
        // Half results go through float, so a double or a wide integer is rounded twice, first to
        // float and then to half.
        float f;
        if constexpr (std::is_integral_v<S>)
            f = realFromInt<float>(s);
        else
            f = float(exactValue(s));
        return fpreal16::fromBits(fpreal16::floatToBits(f));
    }
    else if constexpr (std::is_integral_v<D>)
    {
        if constexpr (std::is_integral_v<S>)
        {
            // Low-order bits of the (sign- or zero-extended) value.
            uint64 wide = std::is_signed_v<S> ? uint64(int64(s)) : uint64(s);
            D d;
            // The first bytes are the low-order ones on a little-endian machine: 300 is 0x12c, so
            // uint8 gets 0x2c, which is 44.
            std::memcpy(&d, &wide, sizeof(D));
            return d;
        }
        else
        {
            long double x = exactValue(s);
            // NaN must go first: it fails both comparisons below and would reach the final cast,
            // which is undefined for it.
            if (std::isnan(x))
                return 0;
            // Dropping the fraction before the range tests makes -0.99 a zero for unsigned types
            // and lets 127.9 become 127 for int8. Returning at either limit keeps the last cast in
            // range.
            x = std::trunc(x);
            if (x <= (long double)std::numeric_limits<D>::min())
                return std::numeric_limits<D>::min();
            if (x >= (long double)std::numeric_limits<D>::max())
                return std::numeric_limits<D>::max();
            return D(x);
        }
    }
    else
    {
        if constexpr (std::is_integral_v<S>)
            return realFromInt<D>(s);
        else
            return D(exactValue(s));
    }
}

template <typename T>
std::string
bitsOf(T v)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    std::string s;
    for (size_t i = sizeof(T); i-- > 0;)
    {
        static const char hex[] = "0123456789abcdef";
        s += hex[b[i] >> 4];
        s += hex[b[i] & 15];
    }
    return s;
}

template <typename D, typename S>
void
checkPair()
{
    const std::vector<S> vals = sourceValues<S>();
    // Every value in every lane position, and a tail.
    const size_t n = 4 * vals.size() + 3;
    std::vector<S> src(n);
    for (size_t i = 0; i < n; ++i)
        src[i] = vals[i % vals.size()];
    // One element more than is converted: it keeps its 0xa5 fill unless UTcast writes past the
    // end.
    std::vector<D> dst(n + 1);
    std::memset(static_cast<void *>(dst.data()), 0xa5, dst.size() * sizeof(D));
    const D guard = dst[n];

    UTcast(dst.data(), src.data(), unsigned(n));
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(bitsOf(dst[i]), bitsOf(expected<D>(src[i])))
            << typeid(D).name() << " <- " << typeid(S).name() << " at " << i << ", source bits " << bitsOf(src[i]);
    EXPECT_EQ(bitsOf(dst[n]), bitsOf(guard));

    // A count of zero must write nothing, so the first result of the previous call has to survive.
    UTcast(dst.data(), src.data(), 0u);
    EXPECT_EQ(bitsOf(dst[0]), bitsOf(expected<D>(src[0])));
}

typedef std::tuple<int8, uint8, int16, uint16, int32, uint32, int64, uint64, fpreal16, float, double> AllTypes;

template <typename D, size_t... I>
int
checkFrom(std::index_sequence<I...>)
{
    // Counts the pairs tried, not those that passed. A failed ASSERT_EQ leaves only checkPair(),
    // so the remaining source types still run.
    int count = 0;
    (([&] {
         typedef std::tuple_element_t<I, AllTypes> S;
         if constexpr (!std::is_same_v<S, D>)
         {
             checkPair<D, S>();
             ++count;
         }
     }()),
     ...);
    return count;
}

// The same index list serves for destinations here and for sources in checkFrom().
template <size_t... I>
int
checkAll(std::index_sequence<I...> seq)
{
    return (checkFrom<std::tuple_element_t<I, AllTypes>>(seq) + ...);
}

// S comes from the argument, so the literal's type picks the conversion: 1e10f tests float and
// 1e10 tests double.
template <typename D, typename S>
D
castOne(S s)
{
    D d;
    UTcast(&d, &s, 1u);
    return d;
}

} // namespace

TEST(UT_ArrayCast, EveryPairFollowsTheRules)
{
    // Eleven types with ten other sources each give 110, so a pair dropped from the expansion is
    // noticed.
    EXPECT_EQ(checkAll(std::make_index_sequence<std::tuple_size_v<AllTypes>>()), 110);
}

TEST(UT_ArrayCast, NamedCases)
{
    EXPECT_EQ(castOne<uint8>(int32(300)), 44);
    EXPECT_EQ(castOne<uint16>(int16(-1)), 65535);
    EXPECT_EQ(castOne<int32>(uint16(65535)), 65535);
    EXPECT_EQ(castOne<uint64>(int8(-1)), ~uint64(0));
    EXPECT_EQ(castOne<int32>(2.9f), 2);
    EXPECT_EQ(castOne<int32>(-2.9f), -2);
    EXPECT_EQ(castOne<float>(uint32(4294967295u)), 4294967296.0f);
    EXPECT_EQ(castOne<fpreal16>(-0.0f).bits(), 0x0000);
    EXPECT_EQ(castOne<fpreal16>(65520.0f).bits(), 0x7c00);
    // Top-bit unsigned 64-bit values: signed conversion, then 2^64 added.
    EXPECT_EQ(castOne<float>(uint64(0x8000008000000001ull)), 9223372036854775808.0f);
    // As a signed value this is -1; adding 2^64 gives 2^64 - 1, which double rounds up to 2^64.
    EXPECT_EQ(castOne<double>(uint64(~uint64(0))), 18446744073709551616.0);
}

TEST(UT_ArrayCast, OutOfRangeSaturates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(castOne<int32>(nan), 0);
    EXPECT_EQ(castOne<uint64>(-nan), 0u);
    EXPECT_EQ(castOne<int32>(1e10f), std::numeric_limits<int32>::max());
    EXPECT_EQ(castOne<int32>(-1e10f), std::numeric_limits<int32>::min());
    // Negative reals clamp to 0 for unsigned types, whereas a negative integer wraps, as int16(-1)
    // to 65535 does above.
    EXPECT_EQ(castOne<uint32>(-1.0f), 0u);
    EXPECT_EQ(castOne<uint32>(1e10), 4294967295u);
    EXPECT_EQ(castOne<uint8>(300.0f), 255);
    EXPECT_EQ(castOne<int8>(-1e300), -128);
    EXPECT_EQ(castOne<int64>(1e300), std::numeric_limits<int64>::max());
    EXPECT_EQ(castOne<uint16>(fpreal16::fromBits(0x7c00)), 65535);
    EXPECT_EQ(castOne<int16>(fpreal16::fromBits(0x7e00)), 0);
}

// Source and destination start at the same address and destination elements are no wider, so
// writing element k never reaches a later source element. UTcast must still read each group before
// storing it. The length 23 leaves a remainder for groups of 4, 8 or 16.
TEST(UT_ArrayCast, InPlaceNarrowing)
{
    const int n = 23;
    union
    {
        int32 i[n];
        int16 s[2 * n];
        float f[n];
        double d[n];
        int8 c[8 * n];
    } buf;

    for (int k = 0; k < n; ++k)
        buf.i[k] = 1000 * k - 7000;
    UTcast(buf.s, buf.i, n);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(buf.s[k], int16(1000 * k - 7000));

    for (int k = 0; k < n; ++k)
        buf.f[k] = 0.75f * float(k) - 3.0f;
    UTcast(buf.i, buf.f, n);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(buf.i[k], int32(0.75f * float(k) - 3.0f));

    for (int k = 0; k < n; ++k)
        buf.d[k] = 1.0 / (k + 1);
    UTcast(buf.f, buf.d, n);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(buf.f[k], float(1.0 / (k + 1)));

    for (int k = 0; k < n; ++k)
        buf.d[k] = 20.5 * k - 200.0;
    // Inputs run from -200 to 251, so both ends saturate: k = 0 gives -128, k = 10 gives 5 and k =
    // 22 gives 127.
    UTcast(buf.c, buf.d, n);
    for (int k = 0; k < n; ++k)
    {
        double x = std::trunc(20.5 * k - 200.0);
        ASSERT_EQ(buf.c[k], int8(x < -128 ? -128 : x > 127 ? 127 : x)) << k;
    }
}
