/*
 * Tests the pointer arrays by filling them with known values and comparing the resulting order,
 * entry count and capacity with literal expectations. The raw-array tests mostly store integers
 * cast to addresses: make() builds an array through append, and contents() turns it back into a
 * vector, so one comparison covers both order and length. The typed and sorted tests mainly store
 * pointers to local Items ordered by id. Comparators receive the addresses of two slots, so they
 * dereference twice to reach an object.
 */
#include "UT_PtrArray.h"
#include "UT_PtrArraySorted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Fake addresses: only compared, never dereferenced.
void *
addr(uintptr_t v)
{
    return reinterpret_cast<void *>(v);
}

std::vector<uintptr_t>
contents(const UT_PtrArrayRaw &a)
{
    std::vector<uintptr_t> v;
    for (unsigned i = 0; i < a.entries(); ++i)
        v.push_back(reinterpret_cast<uintptr_t>(a(i)));
    return v;
}

// Appends one value at a time, so the capacity is what append growth gives: 5 slots after a single
// value, which later tests rely on.
UT_PtrArrayRaw
make(std::initializer_list<uintptr_t> values)
{
    UT_PtrArrayRaw a;
    for (uintptr_t v : values)
        a.append(addr(v));
    return a;
}

struct Item
{
    int id;
};

// The subtraction suits the small ids used here; ids far apart, such as INT_MIN and 1, would
// overflow int.
int
compareItems(Item *const *a, Item *const *b)
{
    return (*a)->id - (*b)->id;
}

std::vector<int>
ids(const UT_PtrArraySorted<Item *> &a)
{
    std::vector<int> v;
    for (unsigned i = 0; i < a.entries(); ++i)
        v.push_back(a(i)->id);
    return v;
}
} // namespace

TEST(UT_PtrArrayRaw, GrowthCountsOneMore)
{
    UT_PtrArrayRaw a;
    a.append(addr(1));
    EXPECT_EQ(a.capacity(), 5u);

    // With both constructor arguments at 128, the first append ends at 128 + 128 + 1 = 257 slots.
    UT_PtrArrayRaw b(128, 128);
    b.append(addr(1));
    EXPECT_EQ(b.capacity(), 257u);

    UT_PtrArrayRaw c;
    // Index 5 lies past the end of an empty array, so the array extends to 6 entries and the
    // skipped slots must read as null.
    c.insert(5u);
    EXPECT_EQ(c.entries(), 6u);
    EXPECT_EQ(c.capacity(), 9u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(c(i), nullptr);

    c.resize(12);
    // Slot 11 is beyond the 6 entries, so it is read through array(); storage gained by resize
    // must be zeroed too.
    EXPECT_EQ(c.array()[11], nullptr);
}

TEST(UT_PtrArrayRaw, ComparePointersUsesWholeAddress)
{
    // A 32-bit difference would call the first one smaller.
    void *hi = addr(uintptr_t(1) << 40), *lo = addr(0x10);
    // The low 32 bits of (1 << 40) - 0x10 are 0xFFFFFFF0, which is -16 as an int, so a truncated
    // difference has the wrong sign.
    EXPECT_EQ(UTcomparePointers(&hi, &lo), 1);
    EXPECT_EQ(UTcomparePointers(&lo, &hi), -1);
    EXPECT_EQ(UTcomparePointers(&lo, &lo), 0);
    // All bits set would be -1 in a signed comparison and sort below 1; the expected result 1
    // requires unsigned order.
    void *top = addr(~uintptr_t(0)), *one = addr(1);
    EXPECT_EQ(UTcomparePointers(&top, &one), 1);
}

TEST(UT_PtrArrayRaw, BinarySearchUsesPointerSlots)
{
    UT_PtrArrayRaw a;
    std::vector<uintptr_t> values;
    // All 40 values share the low half 0x8 and differ only above bit 32, so a comparison of low
    // halves would find them all equal. They are generated in ascending order, as the binary
    // search needs.
    for (uintptr_t i = 0; i < 40; ++i)
        values.push_back((i << 33) | 0x8);
    for (uintptr_t v : values)
        a.append(addr(v));
    for (unsigned i = 0; i < values.size(); ++i)
        EXPECT_EQ(a.find(addr(values[i]), UTcomparePointers), int(i));
    // 0x9 falls between the first two values, 0x8 and (1 << 33) | 0x8, so this is a miss inside
    // the range and not past its end.
    EXPECT_EQ(a.find(addr(0x9), UTcomparePointers), -1);
    EXPECT_EQ(UT_PtrArrayRaw().find(addr(1), UTcomparePointers), -1);

    UT_PtrArrayRaw s = make({uintptr_t(1) << 40, 3, 2, uintptr_t(1) << 35});
    s.sort(UTcomparePointers);
    EXPECT_EQ(contents(s), (std::vector<uintptr_t>{2, 3, uintptr_t(1) << 35, uintptr_t(1) << 40}));
}

TEST(UT_PtrArrayRaw, UniqueInsertions)
{
    UT_PtrArrayRaw a;
    // 10 comes twice and must be stored once; the all-ones address must end up last, which again
    // needs unsigned order.
    for (uintptr_t v : {uintptr_t(50), uintptr_t(10), ~uintptr_t(0), uintptr_t(10), uintptr_t(30)})
        a.uniqueSortedInsert(addr(v));
    EXPECT_EQ(contents(a), (std::vector<uintptr_t>{10, 30, 50, ~uintptr_t(0)}));

    UT_PtrArrayRaw b;
    // A second argument of 1 makes append look for the pointer first and return the index of the
    // entry already there; with 0 the duplicate is stored at the end.
    EXPECT_EQ(b.append(addr(7), 1), 0u);
    EXPECT_EQ(b.append(addr(8), 1), 1u);
    EXPECT_EQ(b.append(addr(7), 1), 0u);
    EXPECT_EQ(b.append(addr(7), 0), 2u);
    // The array is {7, 8, 7} here. The first match, index 0, is removed and the later 7 stays.
    EXPECT_EQ(b.remove(addr(7)), 0);
    EXPECT_EQ(contents(b), (std::vector<uintptr_t>{8, 7}));

    UT_PtrArrayRaw c;
    for (uintptr_t v : {5, 1, 3, 3})
        c.sortedInsert(addr(v), UTcomparePointers);
    EXPECT_EQ(contents(c), (std::vector<uintptr_t>{1, 3, 3, 5}));
    // In {1, 3, 3, 5} the key 3 is already present, so its index 1 is returned and the count stays
    // 4. The key 4 is new and goes in at index 3, between the second 3 and the 5.
    EXPECT_EQ(c.uniqueSortedInsert(addr(3), UTcomparePointers), 1u);
    EXPECT_EQ(c.entries(), 4u);
    EXPECT_EQ(c.uniqueSortedInsert(addr(4), UTcomparePointers), 3u);
}

TEST(UT_PtrArrayRaw, RemoveZerosAndCollapse)
{
    UT_PtrArrayRaw a = make({0, 1, 0, 2, 0});
    a.removeZeros();
    EXPECT_EQ(contents(a), (std::vector<uintptr_t>{1, 2}));
    // Removing nulls closes the gaps in order but keeps the storage; it takes collapse() to trim
    // it to the 2 entries left.
    EXPECT_EQ(a.capacity(), 5u);
    a.collapse();
    EXPECT_EQ(a.capacity(), 2u);

    UT_PtrArrayRaw z = make({0, 0});
    // collapse() drops null entries by itself, so an array of nothing but nulls ends with no
    // storage at all.
    z.collapse();
    EXPECT_EQ(z.capacity(), 0u);
    EXPECT_EQ(z.array(), nullptr);
}

TEST(UT_PtrArrayRaw, MoveRotatesTheSpan)
{
    struct Case
    {
        // dst is where the block starts after the move, not an insertion point in the old order:
        // {0, 3, 2} puts 1, 2 at indexes 3 and 4. Negative src and dst act as 0, so {5, -2, 1}
        // brings the 6 to the front.
        int src, dst, count;
        std::vector<uintptr_t> expected;
    } cases[] = {
        {0, 3, 2, {3, 4, 5, 1, 2, 6}}, // forward
        {4, 1, 2, {1, 5, 6, 2, 3, 4}}, // backward
        {1, 1, 3, {1, 2, 3, 4, 5, 6}}, // same place
        {2, 0, 0, {1, 2, 3, 4, 5, 6}}, // nothing to move
        {4, 0, 9, {5, 6, 1, 2, 3, 4}}, // count cut to the end
        {0, 5, 2, {3, 4, 5, 6, 1, 2}}, // dst lowered so the block fits
        {-3, -1, 1, {1, 2, 3, 4, 5, 6}},
        {5, -2, 1, {6, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases)
    {
        UT_PtrArrayRaw a = make({1, 2, 3, 4, 5, 6});
        a.move(c.src, c.dst, c.count);
        EXPECT_EQ(contents(a), c.expected) << c.src << "->" << c.dst << " x" << c.count;
    }
}

TEST(UT_PtrArrayRaw, AssignSubsetKeepsTail)
{
    UT_PtrArrayRaw a = make({1, 2, 3, 4});
    a.assignSubset(make({9, 8}));
    EXPECT_EQ(contents(a), (std::vector<uintptr_t>{9, 8, 3, 4}));
    // Plain assignment replaces the whole array, unlike assignSubset, so the old tail is gone.
    a = make({7});
    EXPECT_EQ(contents(a), (std::vector<uintptr_t>{7}));
    EXPECT_EQ(a.capacity(), 5u);

    // One append gave 5 slots; the 6 incoming entries do not fit, and the array grows to exactly
    // 6.
    UT_PtrArrayRaw small = make({1});
    small.assignSubset(make({4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(small.capacity(), 6u);
    EXPECT_EQ(contents(small), (std::vector<uintptr_t>{4, 5, 6, 7, 8, 9}));
}

TEST(UT_PtrArrayRaw, SortedSetsAndSubset)
{
    const UT_PtrArrayRaw a = make({1, 3, 5, 7});
    const UT_PtrArrayRaw b = make({3, 4, 7});

    // The two-argument forms change the array they are called on, so they work on copies and leave
    // a intact for the later checks.
    UT_PtrArrayRaw u = a;
    u.sortedUnion(b, UTcomparePointers);
    EXPECT_EQ(contents(u), (std::vector<uintptr_t>{1, 3, 4, 5, 7}));
    UT_PtrArrayRaw i = a;
    i.sortedIntersection(b, UTcomparePointers);
    EXPECT_EQ(contents(i), (std::vector<uintptr_t>{3, 7}));
    // The form with an output array appends to it: the 99 already there must survive in front of
    // the result.
    UT_PtrArrayRaw out = make({99});
    a.sortedIntersection(b, out, UTcomparePointers);
    EXPECT_EQ(contents(out), (std::vector<uintptr_t>{99, 3, 7}));

    EXPECT_TRUE(a.hasSortedSubset(make({1, 7}), UTcomparePointers));
    // The misses cover a value absent between two entries, one below the first, and one beyond the
    // last after a match on 7. An empty array counts as a subset of any array.
    EXPECT_FALSE(a.hasSortedSubset(make({1, 2}), UTcomparePointers));
    EXPECT_FALSE(a.hasSortedSubset(make({0}), UTcomparePointers));
    EXPECT_FALSE(a.hasSortedSubset(make({7, 9}), UTcomparePointers));
    EXPECT_TRUE(a.hasSortedSubset(UT_PtrArrayRaw(), UTcomparePointers));
    EXPECT_FALSE(UT_PtrArrayRaw().hasSortedSubset(a, UTcomparePointers));
}

TEST(UT_PtrArrayRaw, HeapWithCompare)
{
    UT_PtrArrayRaw a;
    EXPECT_EQ(a.heapPop(UTcomparePointers), nullptr);
    for (uintptr_t v : {4, 9, 1, 7, 3})
        a.heapPush(addr(v), UTcomparePointers);
    // The comparator puts the largest address on top, so pops come out in descending order.
    for (uintptr_t v : {9, 7, 4, 3, 1})
        EXPECT_EQ(a.heapPop(UTcomparePointers), addr(v));
}

TEST(UT_PtrArrayRaw, FindString)
{
    const char *words[] = {"apple", "kiwi", "melon", "pear"};
    UT_PtrArrayRaw a;
    for (const char *w : words)
        a.append(const_cast<char *>(w));
    EXPECT_EQ(a.findString("apple"), 0);
    EXPECT_EQ(a.findString("pear"), 3);
    EXPECT_EQ(a.findString("kiwi"), 1);
    EXPECT_EQ(a.findString("fig"), -1);
    EXPECT_EQ(a.findString(nullptr), -1);
    EXPECT_EQ(UT_PtrArrayRaw().findString("a"), -1);
}

TEST(UT_PtrArray, TypedForwarding)
{
    UT_PtrArray<const char *> a;
    a.append("b");
    a.append("a");
    a.append("c");
    // The sort has to come before the searches below, whose expected indexes are positions in
    // sorted order.
    a.sort([](const char *const *x, const char *const *y) { return std::strcmp(*x, *y); });
    EXPECT_STREQ(a(0), "a");
    EXPECT_STREQ(a.last(), "c");
    EXPECT_EQ(a.findString("b"), 1);

    const char *key = "c";
    EXPECT_EQ(a.find(key, [](const char *const *x, const char *const *y) {
        return std::strcmp(*x, *y);
    }), 2);

    Item i1{1}, i2{2};
    UT_PtrArray<Item *> items;
    // The addresses of two separate locals have no guaranteed order, so the checks cover the count
    // and the presence of i1, not its position.
    items.uniqueSortedInsert(&i2, UTcomparePointers);
    items.uniqueSortedInsert(&i1, UTcomparePointers);
    items.uniqueSortedInsert(&i2, UTcomparePointers);
    EXPECT_EQ(items.entries(), 2u);
    EXPECT_EQ(items.find(&i1, UTcomparePointers) >= 0, true);
    auto countIds = [](Item *p, void *data) -> int {
        *static_cast<int *>(data) += p->id;
        return 0;
    };
    int sum = 0;
    EXPECT_EQ(items.apply(countIds, &sum), 2u);
    EXPECT_EQ(sum, 3);
}

// Every comparator path of the typed array calls the typed function (the
// function sanitizer reports any call through another type).
TEST(UT_PtrArray, TypedComparatorPaths)
{
    // The vector gets its full size up front, because the arrays keep pointers to its elements and
    // a reallocation would leave them dangling.
    std::vector<Item> items(40);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].id = int((i * 17) % 7);

    // Sorting orders equal keys exactly as qsort does.
    UT_PtrArray<Item *> a;
    std::vector<Item *> expect;
    for (Item &i : items)
    {
        a.append(&i);
        expect.push_back(&i);
    }
    // qsort leaves the order of equal keys unspecified, so the expected order is computed from the
    // same input sequence instead of being written out.
    std::qsort(expect.data(), expect.size(), sizeof(Item *), [](const void *x, const void *y) {
        return (*static_cast<Item *const *>(x))->id - (*static_cast<Item *const *>(y))->id;
    });
    a.sort(compareItems);
    EXPECT_EQ(std::vector<Item *>(a.array(), a.array() + a.entries()), expect);
    Item key{3};
    // Ids 0 to 6 each occur five or six times, so find may land on any Item with id 3; only the id
    // is checked.
    const int found = a.find(&key, compareItems);
    ASSERT_GE(found, 0);
    EXPECT_EQ(a(unsigned(found))->id, 3);
    Item missing{9};
    EXPECT_EQ(a.find(&missing, compareItems), -1);

    UT_PtrArray<Item *> copy(a);
    EXPECT_TRUE(a.isEqual(copy, compareItems));
    // The count stays 40, so the difference must be found in the contents: with one of six zeros
    // gone, slot 5 holds id 1 against 0 in a.
    copy.removeAt(0);
    copy.append(&key);
    EXPECT_FALSE(a.isEqual(copy, compareItems));

    UT_PtrArray<Item *> heap;
    for (Item &i : items)
        heap.heapPush(&i, compareItems);
    int prev = heap.heapPop(compareItems)->id;
    EXPECT_EQ(prev, 6);
    while (heap.entries())
    {
        const int id = heap.heapPop(compareItems)->id;
        EXPECT_LE(id, prev);
        prev = id;
    }

    Item k[4] = {{1}, {2}, {3}, {4}};
    UT_PtrArray<Item *> x, y;
    x.sortedInsert(&k[2], compareItems);
    x.sortedInsert(&k[0], compareItems);
    y.uniqueSortedInsert(&k[3], compareItems);
    y.uniqueSortedInsert(&k[2], compareItems);
    UT_PtrArray<Item *> u(x), in(x);
    u.sortedUnion(y, compareItems);
    in.sortedIntersection(y, compareItems);
    ASSERT_EQ(u.entries(), 3u);
    // Packs three ids into one number: x is {1, 3} and y is {3, 4}, so the union 1, 3, 4 gives 1 +
    // 30 + 400 = 431.
    EXPECT_EQ(u(0)->id + u(1)->id * 10 + u(2)->id * 100, 431);
    ASSERT_EQ(in.entries(), 1u);
    EXPECT_EQ(in(0), &k[2]);
    EXPECT_TRUE(u.hasSortedSubset(x, compareItems));
    EXPECT_FALSE(x.hasSortedSubset(u, compareItems));
}

TEST(UT_PtrArraySorted, MergeSkipsEqualEntries)
{
    Item items[5] = {{0}, {1}, {2}, {3}, {4}};
    UT_PtrArraySorted<Item *> a(compareItems);
    a.uniqueSortedInsert(&items[3]);
    a.uniqueSortedInsert(&items[1]);
    UT_PtrArraySorted<Item *> b(compareItems);
    b.uniqueSortedInsert(&items[2]);
    b.uniqueSortedInsert(&items[1]);
    // a holds ids 1 and 3, b holds 1 and 2; the shared 1 must not appear twice.
    a.merge(b);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 2, 3}));

    UT_PtrArraySorted<Item *> c(compareItems);
    c.uniqueSortedInsert(&items[0]);
    c.uniqueSortedInsert(&items[4]);
    a.merge(c);
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(a.find(&items[4]), 4);

    // Merging an array with itself finds each entry already present, so nothing is added.
    a.merge(a);
    EXPECT_EQ(a.entries(), 5u);

    UT_PtrArraySorted<Item *> empty(compareItems);
    empty.merge(b);
    EXPECT_EQ(ids(empty), (std::vector<int>{1, 2}));
}

TEST(UT_PtrArraySorted, InstallComparison)
{
    Item items[3] = {{5}, {1}, {3}};
    // Built without a comparison, the array takes plain appends in arrival order 5, 1, 3;
    // setCompare must come before sort().
    UT_PtrArraySorted<Item *> a;
    for (Item &i : items)
        a.append(&i);
    a.setCompare(compareItems);
    a.sort();
    EXPECT_EQ(ids(a), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(a.getCompare(), &compareItems);
}
