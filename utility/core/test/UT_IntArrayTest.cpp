/*
 * Pins down the integer array's exact behaviour: capacities after growth, return values, and
 * contents after each editing, searching, ordering or set operation. Small cases use literal
 * arrays, and larger random ones are compared with std::sort using fixed seeds, so failures
 * repeat. Many expectations depend on how the array was built, since make and filled append one by
 * one and so leave spare room, while copies and resizes are exact. Extreme integers recur because
 * ordering by subtraction would overflow on them.
 */
#include "UT_IntArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace
{
// Appending leaves capacity 4 for one to four values and 8 for five, which the capacity checks
// below count on.
UT_IntArray
make(std::initializer_list<int> values)
{
    UT_IntArray a;
    for (int v : values)
        a.append(v);
    return a;
}

std::vector<int>
contents(const UT_IntArray &a)
{
    std::vector<int> v;
    a.toStdVectorOfInts(v);
    return v;
}

UT_IntArray
filled(unsigned n)
{
    UT_IntArray a;
    for (unsigned i = 0; i < n; ++i)
        a.append(int(i));
    return a;
}

// Shared by the whole process, so a test must reset it before counting.
int theCompareCalls = 0;
int
countingCompare(const int *a, const int *b)
{
    ++theCompareCalls;
    return UTcompareInts(a, b);
}
} // namespace

TEST(UT_IntArray, GrowthSteps)
{
    struct Case
    {
        // The array starts full, so a single append forces growth. The step is 4 up to 127
        // entries, 128 at 128 and at 1023, and 256 at 2048.
        unsigned entries;
        unsigned expected;
    } cases[] = {{0, 4}, {4, 8}, {127, 131}, {128, 256}, {1023, 1151}, {2048, 2304}};
    for (const Case &c : cases)
    {
        UT_IntArray a(c.entries, c.entries);
        ASSERT_EQ(a.capacity(), c.entries);
        a.append(1);
        EXPECT_EQ(a.capacity(), c.expected) << "from " << c.entries;
        EXPECT_EQ(a.entries(), c.entries + 1);
    }
}

TEST(UT_IntArray, ResizeIsExactAndClears)
{
    UT_IntArray a = filled(6);
    a.resize(20);
    EXPECT_EQ(a.capacity(), 20u);
    EXPECT_EQ(a.entries(), 6u);
    // Reads through array() because these slots lie beyond the entries; the resize has to zero
    // them.
    for (unsigned i = 6; i < 20; ++i)
        EXPECT_EQ(a.array()[i], 0);

    // Shrinking below the entry count drops the tail, and a size of zero gives up the storage
    // altogether.
    a.resize(3);
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(contents(a), (std::vector<int>{0, 1, 2}));

    a.resize(0);
    EXPECT_EQ(a.array(), nullptr);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.entries(), 0u);
}

TEST(UT_IntArray, InsertOpensSlots)
{
    UT_IntArray a;
    // Inserting at index 5 of an empty array makes indices 0 to 5 exist, hence 6 entries.
    EXPECT_EQ(a.insert(5u), 5u);
    EXPECT_EQ(a.entries(), 6u);
    EXPECT_EQ(a.capacity(), 10u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(a(i), 0); // storage cleared by the growth

    UT_IntArray b = make({1, 2, 3});
    b.insert(1u); // keeps a copy of the element that moved up
    EXPECT_EQ(contents(b), (std::vector<int>{1, 2, 2, 3}));

    UT_IntArray c = make({1, 2, 3});
    // The value comes first and the index second. The array goes 1 2 3, then 1 9 2 3, then 1 9 2 3
    // 7; inserting at 7 then stretches it to 8 entries, and the gap at 5 and 6 is left unchecked.
    c.insert(9, 1);
    c.insert(7, 4); // at the end: append
    c.insertAt(5, 7); // past the end
    EXPECT_EQ(c.entries(), 8u);
    EXPECT_EQ(c(0), 1);
    EXPECT_EQ(c(1), 9);
    EXPECT_EQ(c(4), 7);
    EXPECT_EQ(c(7), 5);

    UT_IntArray d = make({1, 2, 3});
    // Opens two slots at index 1, pushing 2 and 3 up to indices 3 and 4. What the opened slots
    // hold is not part of the check.
    d.multipleInsert(1, 2);
    EXPECT_EQ(d.entries(), 5u);
    EXPECT_EQ(d(0), 1);
    EXPECT_EQ(d(3), 2);
    EXPECT_EQ(d(4), 3);
    // Starting past the end counts the gap too: 8 + 2 gives 10 entries.
    d.multipleInsert(8, 2);
    EXPECT_EQ(d.entries(), 10u);
}

TEST(UT_IntArray, RemoveAndFind)
{
    UT_IntArray a = make({4, 7, 4, 9});
    EXPECT_EQ(a.find(4), 0);
    EXPECT_EQ(a.find(4, 1u), 2);
    EXPECT_EQ(a.find(5), -1);
    // Returns the index the value had before removal, or -1 when it is absent. Removing entries
    // leaves the capacity at 4.
    EXPECT_EQ(a.findAndRemove(7), 1);
    EXPECT_EQ(a.findAndRemove(7), -1);
    EXPECT_EQ(a.removeAt(0), 0u);
    EXPECT_EQ(contents(a), (std::vector<int>{4, 9}));
    EXPECT_EQ(a.capacity(), 4u);
}

TEST(UT_IntArray, CopyAndAssign)
{
    UT_IntArray src = make({1, 2, 3});
    UT_IntArray copy(src);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_TRUE(copy == src);

    UT_IntArray big = filled(50);
    big = src; // never shrinks
    // Fifty appends in steps of 4 reach 52, and assigning three entries keeps that storage.
    EXPECT_EQ(big.capacity(), 52u);
    EXPECT_EQ(contents(big), contents(src));
    big = big;
    EXPECT_EQ(big.entries(), 3u);

    UT_IntArray small;
    small = filled(10);
    // The temporary has capacity 12, so 10 shows that assignment sizes to the entries and does not
    // take over the source's capacity.
    EXPECT_EQ(small.capacity(), 10u);

    UT_IntArray empty, other;
    UT_IntArray emptyCopy(empty);
    EXPECT_EQ(emptyCopy.array(), nullptr);
    EXPECT_TRUE(empty == other);
    EXPECT_TRUE(src != empty);
}

TEST(UT_IntArray, ConcatIncludingSelf)
{
    UT_IntArray a = make({1, 2});
    ASSERT_EQ(a.capacity(), 4u);
    a.concat(make({3, 4}));
    EXPECT_EQ(a.capacity(), 6u); // room for 2 of 2: grows exactly
    // Four entries with room for two more must grow while the array is also the source, so the old
    // values have to survive the move.
    a.concat(a);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    a.concat(UT_IntArray());
    EXPECT_EQ(a.entries(), 8u);
}

// Room of 2 (4 slots, 2 entries): a shorter source fits and keeps the
// capacity; one that fills the room or more makes it exactly capacity plus
// the source's entries.
TEST(UT_IntArray, ConcatGrowsOnlyWithoutRoomToSpare)
{
    // Growth adds the source's size to the old capacity, not to the entries: three values on
    // capacity 4 give 7, although only 5 are used. Two values would fit exactly, yet they still
    // grow it to 6.
    const struct
    {
        std::vector<int> src;
        unsigned capacity;
    } cases[] = {{{}, 4}, {{7}, 4}, {{7, 8}, 6}, {{7, 8, 9}, 7}};
    for (const auto &c : cases)
    {
        UT_IntArray a = make({1, 2});
        ASSERT_EQ(a.capacity(), 4u);
        UT_IntArray src;
        for (int v : c.src)
            src.append(v);
        a.concat(src);
        EXPECT_EQ(a.capacity(), c.capacity) << c.src.size() << " entries";
        std::vector<int> want{1, 2};
        want.insert(want.end(), c.src.begin(), c.src.end());
        EXPECT_EQ(contents(a), want);
    }
}

TEST(UT_IntArray, CompareIntsHasNoWrap)
{
    // INT_MIN - 1 does not fit in an int, so the sign of a difference cannot be relied on for
    // these pairs.
    const int cases[][3] = {{INT_MIN, 1, -1}, {1, INT_MIN, 1}, {INT_MAX, -1, 1},
                            {-1, INT_MAX, -1}, {5, 5, 0}, {-3, 2, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(UTcompareInts(&c[0], &c[1]), c[2]) << c[0] << " vs " << c[1];

    UT_IntArray a = make({INT_MAX, 0, INT_MIN, -5, 1});
    a.sort(UTcompareInts);
    EXPECT_EQ(contents(a), (std::vector<int>{INT_MIN, -5, 0, 1, INT_MAX}));
    // Finding with a compare function is a binary search, so the array must already be sorted by
    // that same function.
    EXPECT_EQ(a.find(INT_MAX, UTcompareInts), 4);
    EXPECT_EQ(a.find(INT_MIN, UTcompareInts), 0);
    EXPECT_EQ(a.find(2, UTcompareInts), -1);
}

TEST(UT_IntArray, BinarySearchOnEmptyDoesNotCompare)
{
    UT_IntArray a;
    theCompareCalls = 0;
    EXPECT_EQ(a.find(3, countingCompare), -1);
    EXPECT_EQ(theCompareCalls, 0);
}

TEST(UT_IntArray, Equality)
{
    EXPECT_TRUE(make({1, 2}) == make({1, 2}));
    EXPECT_FALSE(make({1, 2}) == make({1, 2, 3}));
    EXPECT_TRUE(make({1, 2}) != make({2, 1}));
    EXPECT_TRUE(make({1, 2}).isEqual(make({1, 2}), UTcompareInts));
    EXPECT_FALSE(make({1, 2}).isEqual(make({1, 3}), UTcompareInts));
}

TEST(UT_IntArray, ApplyStopsAtNonZero)
{
    UT_IntArray a = make({1, 2, 3, 4});
    auto doubleUntilThree = [](int *e, void *) -> int {
        if (*e == 3)
            return 1;
        *e *= 2;
        return 0;
    };
    // The result is the index where the callback returned nonzero. The 3 stops the walk unchanged,
    // and the 4 after it is never visited. A full walk returns the entry count.
    EXPECT_EQ(a.apply(doubleUntilThree, nullptr), 2u);
    EXPECT_EQ(contents(a), (std::vector<int>{2, 4, 3, 4}));
    UT_IntArray b = make({1});
    EXPECT_EQ(b.apply([](int *, void *) { return 0; }, nullptr), 1u);
}

TEST(UT_IntArray, Heap)
{
    UT_IntArray a;
    // An empty heap pops 0 and must leave the unsigned entry count at 0, not wrap it below zero.
    EXPECT_EQ(a.heapPop(), 0);
    EXPECT_EQ(a.entries(), 0u);

    for (int v : {3, 1, 2})
        a.heapPush(v);
    EXPECT_EQ(a.heapPop(), 3);
    EXPECT_EQ(a.heapPop(), 2);
    EXPECT_EQ(a.heapPop(), 1);
    EXPECT_EQ(a.entries(), 0u);

    std::mt19937 rng(7);
    std::vector<int> ref;
    for (int i = 0; i < 500; ++i)
    {
        // Only 100 distinct values over 500 pushes, so the heap has to order many ties and
        // negative numbers.
        int v = int(rng() % 100) - 50;
        a.heapPush(v);
        ref.push_back(v);
    }
    std::sort(ref.rbegin(), ref.rend());
    for (int expected : ref)
        ASSERT_EQ(a.heapPop(), expected);
}

TEST(UT_IntArray, Shift)
{
    UT_IntArray a(4);
    a.append(1);
    a.append(2);
    a.append(3);
    // The arguments are source index, target index and count. Three entries placed at index 2 need
    // 5 slots, but the capacity is 4, so the call fails and changes nothing.
    EXPECT_EQ(a.shift(0, 2, 3), -1);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(a.shift(1, 1, 2), 0);
    // Source and target overlap, so the move must not overwrite entries before reading them.
    // Entries become 1 + 3 = 4.
    EXPECT_EQ(a.shift(0, 1, 3), 0); // block now ends past the old entries
    EXPECT_EQ(contents(a), (std::vector<int>{1, 1, 2, 3}));

    // The block reached the old end, so its new end, 0 + 2, becomes the entry count.
    EXPECT_EQ(a.shift(2, 0, 2), 0); // the tail moved to the front
    EXPECT_EQ(contents(a), (std::vector<int>{2, 3}));

    UT_IntArray b = make({1, 2, 3, 4, 5});
    EXPECT_EQ(b.shift(0, 1, 2), 0); // inside: entries unchanged
    EXPECT_EQ(contents(b), (std::vector<int>{1, 1, 2, 4, 5}));
    EXPECT_EQ(b.shift(0, 3, 0), 0);
    EXPECT_EQ(b.entries(), 5u);
}

TEST(UT_IntArray, CycleAndReverse)
{
    struct Case
    {
        int k;
        // Positive k moves entries toward the end, and k counts modulo the size: 5 acts as 2 and
        // -4 as -1. INT_MIN leaves remainder -2, the same as 1, and must not be negated because
        // its positive does not fit in an int.
        std::vector<int> expected;
    } cases[] = {{1, {3, 1, 2}}, {-1, {2, 3, 1}}, {3, {1, 2, 3}}, {0, {1, 2, 3}},
                 {5, {2, 3, 1}}, {-4, {2, 3, 1}}, {INT_MIN, {3, 1, 2}}};
    for (const Case &c : cases)
    {
        UT_IntArray a = make({1, 2, 3});
        a.cycle(c.k);
        EXPECT_EQ(contents(a), c.expected) << "k=" << c.k;
    }
    UT_IntArray big = filled(1000);
    big.cycle(700); // buffers the shorter side
    // An entry at i moves to (i + 700) % 1000, so 300 lands at index 0 and 0 at index 700.
    EXPECT_EQ(big(0), 300);
    EXPECT_EQ(big(700), 0);
    UT_IntArray empty;
    empty.cycle(3);

    UT_IntArray r = make({1, 2, 3, 4});
    r.reverse();
    EXPECT_EQ(contents(r), (std::vector<int>{4, 3, 2, 1}));
}

TEST(UT_IntArray, Constant)
{
    // 0 and -1 repeat one byte throughout, while 7 does not, so a bytewise fill would fail only on
    // 7.
    for (int v : {0, -1, 7})
    {
        UT_IntArray a = filled(9);
        a.constant(v);
        for (unsigned i = 0; i < 9; ++i)
            EXPECT_EQ(a(i), v);
    }
}

TEST(UT_IntArray, UniqueSortedInsertAscending)
{
    UT_IntArray a;
    for (int v : {5, 1, 9, 5, INT_MIN, INT_MAX, 1, 3})
        a.uniqueSortedInsertAscending(v);
    EXPECT_EQ(contents(a), (std::vector<int>{INT_MIN, 1, 3, 5, 9, INT_MAX}));
    EXPECT_EQ(a.uniqueSortedInsertAscending(9), 4u);
}

TEST(UT_IntArray, Merge)
{
    UT_IntArray a = make({1, 3});
    // The second argument gives the direction, 1 for ascending and -1 for descending, and both
    // arrays must already be in that order. The last one decides whether a value found in both is
    // kept twice.
    a.merge(make({1, 2}), 1, true);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 1, 2, 3}));

    UT_IntArray b = make({1, 3});
    b.merge(make({1, 2}), 1, false);
    EXPECT_EQ(contents(b), (std::vector<int>{1, 2, 3}));

    UT_IntArray c = make({9, 4, 1});
    c.merge(make({8, 4, 0}), -1, false);
    EXPECT_EQ(contents(c), (std::vector<int>{9, 8, 4, 1, 0}));

    // Ordered by value, not by a wrapped difference.
    UT_IntArray d = make({INT_MIN, 1});
    d.merge(make({0, INT_MAX}), 1, true);
    EXPECT_EQ(contents(d), (std::vector<int>{INT_MIN, 0, 1, INT_MAX}));
}

TEST(UT_IntArray, SortedSetOperations)
{
    // Repeats are matched one for one. The single 2 in b pairs with one of the two in a, so the
    // union holds two 2s, the intersection one, and the difference keeps the unpaired one.
    const UT_IntArray a = make({1, 2, 2, 4, 7});
    const UT_IntArray b = make({2, 3, 4, 8});

    UT_IntArray u = a;
    u.sortedUnion(b);
    EXPECT_EQ(contents(u), (std::vector<int>{1, 2, 2, 3, 4, 7, 8}));
    UT_IntArray i = a;
    i.sortedIntersection(b);
    EXPECT_EQ(contents(i), (std::vector<int>{2, 4}));
    UT_IntArray d = a;
    d.sortedSetDifference(b);
    EXPECT_EQ(contents(d), (std::vector<int>{1, 2, 7}));

    UT_IntArray out = make({100});
    // The form with a result argument appends, so the 100 stays and both results follow it.
    a.sortedIntersection(b, out);
    a.sortedSetDifference(b, out);
    EXPECT_EQ(contents(out), (std::vector<int>{100, 2, 4, 1, 2, 7}));

    UT_IntArray self = make({1, 3});
    // The union 1 2 3 is added after the original 1 3, so the source must stay readable while the
    // result grows.
    self.sortedUnion(make({2}), self); // result aliases a source
    EXPECT_EQ(contents(self), (std::vector<int>{1, 3, 1, 2, 3}));

    UT_IntArray e;
    e.sortedIntersection(b);
    EXPECT_EQ(e.entries(), 0u);
}

TEST(UT_IntArray, SortAscendingMatchesStdSort)
{
    std::mt19937 rng(11);
    for (unsigned n : {0u, 1u, 19u, 20u, 21u, 1000u, 50000u})
    {
        UT_IntArray a;
        std::vector<int> ref;
        for (unsigned i = 0; i < n; ++i)
        {
            // The conversion to int gives values of both signs. Every seventh value is redrawn
            // from 0 to 3 to force duplicates.
            int v = int(rng());
            if (i % 7 == 0)
                v = int(rng() % 4); // repeats
            a.append(v);
            ref.push_back(v);
        }
        a.sortAscending();
        std::sort(ref.begin(), ref.end());
        EXPECT_EQ(contents(a), ref) << "n=" << n;
    }
}

TEST(UT_IntArray, StdVectorRoundTrip)
{
    UT_IntArray a = make({9, 9});
    a.fromStdVectorOfInts({1, 2, 3, 4, 5});
    EXPECT_EQ(a.entries(), 5u);
    // Emptying keeps the capacity of 4, and the fifth append grows it to 8; an exact reservation
    // would give 5.
    EXPECT_EQ(a.capacity(), 8u); // appended one by one after emptying
    // The old content must be replaced, not appended to.
    std::vector<int> v{42};
    a.toStdVectorOfInts(v);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(UT_IntArray, Display)
{
    testing::internal::CaptureStdout();
    make({1, -2, 3}).display();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 -2 3 \n");
}
