/*
 * Checks the float array's storage growth, comparison, ordering, filling and rearranging against
 * literal results or a std::vector reference. Inputs are mostly built with make and read back with
 * contents, which looks at entries and leaves capacity to separate checks. Equality and find
 * without a function compare exactly, while calls given UTcompareFloats obey a process-wide
 * tolerance. The fixture clears that tolerance, so a new test that changes it belongs under the
 * same fixture.
 */
#include "UT_FloatArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
UT_FloatArray
make(std::initializer_list<float> values)
{
    UT_FloatArray a;
    for (float v : values)
        a.append(v);
    return a;
}

std::vector<float>
contents(const UT_FloatArray &a)
{
    return std::vector<float>(a.array(), a.array() + a.entries());
}

// Restores the process-wide tolerance after each test.
class UT_FloatArrayTest : public testing::Test
{
protected:
    // Runs even when an ASSERT ends the test early. The heap and sorted insertion tests need zero,
    // because a wider tolerance makes close but different values compare equal.
    void TearDown() override { UTsetCompareFloatsTolerance(0.0f); }
};
} // namespace

// Appending to a full array of 128 gives 257, while insertAt on 5 entries gives 9, so the two
// paths do not share one formula.
TEST_F(UT_FloatArrayTest, GrowthCountsOneMore)
{
    UT_FloatArray a;
    a.append(1.0f);
    EXPECT_EQ(a.capacity(), 5u);

    UT_FloatArray b(128, 128);
    b.append(1.0f);
    EXPECT_EQ(b.capacity(), 257u);

    UT_FloatArray c;
    c.insert(5u);
    EXPECT_EQ(c.entries(), 6u);
    EXPECT_EQ(c.capacity(), 9u);

    UT_FloatArray d = make({1, 2, 3, 4, 5});
    ASSERT_EQ(d.capacity(), 5u);
    d.insertAt(9.0f, 0); // insertAt grows from the number of entries
    EXPECT_EQ(d.capacity(), 9u);
    EXPECT_EQ(contents(d), (std::vector<float>{9, 1, 2, 3, 4, 5}));
}

TEST_F(UT_FloatArrayTest, CompareFloatsTolerance)
{
    // With tolerance 0.5, 1.0 and 1.4 differ by 0.4 and tie, while 1.6 is 0.6 away and still
    // orders. NaN ties because it is neither less nor greater.
    const float one = 1.0f, a = 1.4f, b = 1.6f, nan = std::nanf("");
    EXPECT_EQ(UTcompareFloats(&one, &a), -1);
    UTsetCompareFloatsTolerance(0.5f);
    EXPECT_EQ(UTcompareFloats(&one, &a), 0);
    EXPECT_EQ(UTcompareFloats(&one, &b), -1);
    EXPECT_EQ(UTcompareFloats(&b, &one), 1);
    EXPECT_EQ(UTcompareFloats(&nan, &one), 0);
}

TEST_F(UT_FloatArrayTest, EqualityAndFindAreExact)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    UT_FloatArray a = make({1.0f, nan, -0.0f});
    EXPECT_EQ(a.find(nan), -1);
    EXPECT_EQ(a.find(0.0f), 2); // -0 == +0
    EXPECT_FALSE(a == a);       // NaN is never equal
    EXPECT_TRUE(make({1, 2}) == make({1, 2}));
    EXPECT_FALSE(make({1, 2}) == make({1}));

    UTsetCompareFloatsTolerance(0.25f);
    EXPECT_TRUE(make({1.0f, 2.0f}).isEqual(make({1.1f, 1.9f}), UTcompareFloats));
    EXPECT_EQ(make({1.0f, 2.0f, 3.0f}).find(2.2f, UTcompareFloats), 1);
}

// A unique insert of a value already there returns the index of its first occurrence and adds
// nothing, so 2 gives 1. The new value 2.5 goes in at index 3, after both 2s.
TEST_F(UT_FloatArrayTest, SortedInsertion)
{
    UT_FloatArray a;
    for (float v : {3.0f, 1.0f, 2.0f, 2.0f})
        a.sortedInsert(v, UTcompareFloats);
    EXPECT_EQ(contents(a), (std::vector<float>{1, 2, 2, 3}));
    EXPECT_EQ(a.uniqueSortedInsert(2.0f, UTcompareFloats), 1u);
    EXPECT_EQ(a.uniqueSortedInsert(2.5f, UTcompareFloats), 3u);
    EXPECT_EQ(contents(a), (std::vector<float>{1, 2, 2, 2.5f, 3}));
}

TEST_F(UT_FloatArrayTest, HeapWithCompare)
{
    UT_FloatArray a;
    // Popping an empty heap yields zero, so the result alone cannot tell empty from a stored 0.
    EXPECT_EQ(a.heapPop(UTcompareFloats), 0.0f);
    std::mt19937 rng(5);
    std::vector<float> ref;
    for (int i = 0; i < 300; ++i)
    {
        float v = float(rng() % 1000) / 10.0f;
        a.heapPush(v, UTcompareFloats);
        ref.push_back(v);
    }
    std::sort(ref.rbegin(), ref.rend());
    for (float expected : ref)
        ASSERT_EQ(a.heapPop(UTcompareFloats), expected);
}

TEST_F(UT_FloatArrayTest, ConstantKeepsNegativeZero)
{
    UT_FloatArray a = make({1, 2, 3});
    a.constant(-0.0f);
    // -0 equals +0, so only the sign bit shows that the fill kept the negative zero.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_TRUE(a(i) == 0.0f && std::signbit(a(i)));
    a.constant(0.0f);
    EXPECT_FALSE(std::signbit(a(1)));
    a.constant(2.5f);
    EXPECT_EQ(contents(a), (std::vector<float>{2.5f, 2.5f, 2.5f}));

    UT_FloatArray big;
    // 37 is no multiple of a power of two above one, so a fill done in blocks would have a
    // remainder to handle.
    for (int i = 0; i < 37; ++i)
        big.append(float(i));
    big.constant(-4.0f);
    for (unsigned i = 0; i < big.entries(); ++i)
        EXPECT_EQ(big(i), -4.0f);
}

TEST_F(UT_FloatArrayTest, CycleShiftConcat)
{
    UT_FloatArray a = make({1, 2, 3});
    a.cycle(-1);
    EXPECT_EQ(contents(a), (std::vector<float>{2, 3, 1}));
    a.reverse();
    EXPECT_EQ(contents(a), (std::vector<float>{1, 3, 2}));
    // Source and destination are the same array, so the three entries must still be readable if
    // growth moves the storage.
    a.concat(a);
    EXPECT_EQ(contents(a), (std::vector<float>{1, 3, 2, 1, 3, 2}));
    EXPECT_EQ(a.shift(3, 0, 3), 0); // tail moved to the front
    EXPECT_EQ(contents(a), (std::vector<float>{1, 3, 2}));
}

TEST_F(UT_FloatArrayTest, SortAscending)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
    for (unsigned n : {0u, 2u, 19u, 20u, 5000u})
    {
        UT_FloatArray a;
        for (unsigned i = 0; i < n; ++i)
            a.append(i % 5 ? dist(rng) : 1.0f);
        std::vector<float> ref = contents(a);
        a.sortAscending();
        std::sort(ref.begin(), ref.end());
        EXPECT_EQ(contents(a), ref);
    }
}

TEST_F(UT_FloatArrayTest, CopyAndDisplay)
{
    UT_FloatArray a = make({1.5f, -2});
    UT_FloatArray b(a);
    EXPECT_EQ(b.capacity(), 2u);
    EXPECT_TRUE(a == b);
    testing::internal::CaptureStdout();
    a.display();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.500000 -2.000000 \n");
}
