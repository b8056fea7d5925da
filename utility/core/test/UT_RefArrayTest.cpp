/*
 * Checks that the array of objects constructs, copies and destroys its elements exactly as often
 * as it should. Tracked counts live instances, and the fixture resets the count before a test and
 * expects zero after it, once the test's arrays are gone. Capacity and contents are checked beside
 * the count.
 */
#include "UT_IntArray.h"
#include "UT_RefArray.h"

#include <gtest/gtest.h>

namespace
{
// Owns a heap value and counts live instances; safe to move bytewise.
struct Tracked
{
    static int theLive;
    int *value;

    // -1 marks a default-constructed element in the checks.
    Tracked() : value(new int(-1)) { ++theLive; }
    explicit Tracked(int v) : value(new int(v)) { ++theLive; }
    Tracked(const Tracked &o) : value(new int(*o.value)) { ++theLive; }
    // Copies into the existing allocation, so the live count is unchanged and self-assignment is
    // harmless.
    Tracked &operator=(const Tracked &o)
    {
        *value = *o.value;
        return *this;
    }
    ~Tracked()
    {
        delete value;
        --theLive;
    }
};
int Tracked::theLive = 0;

class UT_RefArrayTest : public testing::Test
{
protected:
    void SetUp() override { Tracked::theLive = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::theLive, 0); }
};
} // namespace

TEST_F(UT_RefArrayTest, AppendGrowsFromEntries)
{
    UT_RefArray<Tracked> a;
    a.append(Tracked(1));
    EXPECT_EQ(a.capacity(), 4u);
    for (int i = 2; i <= 4; ++i)
        a.append(Tracked(i));
    // Appending an element of the full array itself, while it moves.
    a.append(a(0));
    // The fifth element doubles the 4 slots to 8, and the copied value 1 must survive the move of
    // its source.
    EXPECT_EQ(a.capacity(), 8u);
    EXPECT_EQ(a.entries(), 5u);
    EXPECT_EQ(*a(4).value, 1);
    EXPECT_EQ(Tracked::theLive, 5);
}

TEST_F(UT_RefArrayTest, InsertDefaultConstructs)
{
    UT_RefArray<Tracked> a;
    a.append(Tracked(1));
    a.append(Tracked(2));
    a.insert(1u);
    EXPECT_EQ(*a(0).value, 1);
    EXPECT_EQ(*a(1).value, -1);
    EXPECT_EQ(*a(2).value, 2);

    // Index 5 is past the 3 entries, so elements 3, 4 and 5 are all created.
    a.insert(5u); // past the end: every new element constructed
    EXPECT_EQ(a.entries(), 6u);
    EXPECT_EQ(*a(3).value, -1);
    EXPECT_EQ(*a(5).value, -1);
    EXPECT_EQ(Tracked::theLive, 6);

    EXPECT_EQ(a.removeAt(0), 0u);
    EXPECT_EQ(*a(1).value, 2);
    EXPECT_EQ(Tracked::theLive, 5);
}

TEST_F(UT_RefArrayTest, IndexPastEndGrowsExactly)
{
    UT_RefArray<Tracked> a;
    *a[6].value = 7;
    EXPECT_EQ(a.capacity(), 7u);
    EXPECT_EQ(a.entries(), 7u);
    EXPECT_EQ(*a[0].value, -1);
    EXPECT_EQ(*a[6].value, 7);
    // An index within the entries must not grow the array.
    a[2];
    EXPECT_EQ(a.entries(), 7u);
}

TEST_F(UT_RefArrayTest, EntriesAndResizeManageLifetimes)
{
    UT_RefArray<Tracked> a(10);
    a.entries(6);
    EXPECT_EQ(Tracked::theLive, 6);
    // Lowering the count destroys the four elements cut off, while the storage stays.
    a.entries(2);
    EXPECT_EQ(Tracked::theLive, 2);
    a.entries(12); // beyond the capacity: grows exactly
    EXPECT_EQ(a.capacity(), 12u);
    EXPECT_EQ(Tracked::theLive, 12);
    a.resize(3);
    EXPECT_EQ(a.entries(), 3u);
    EXPECT_EQ(Tracked::theLive, 3);
    a.resize(0);
    EXPECT_EQ(a.array(), nullptr);
    EXPECT_EQ(Tracked::theLive, 0);
}

TEST_F(UT_RefArrayTest, CopiesAreDeep)
{
    UT_RefArray<Tracked> a;
    a.append(Tracked(1));
    a.append(Tracked(2));
    UT_RefArray<Tracked> b(a);
    *b(0).value = 9;
    EXPECT_EQ(*a(0).value, 1);
    UT_RefArray<Tracked> c;
    c.append(Tracked(5));
    c = a;
    c = c;
    EXPECT_EQ(c.entries(), 2u);
    EXPECT_EQ(*c(1).value, 2);
    // Three separate arrays of two elements each: 3 * 2 = 6.
    EXPECT_EQ(Tracked::theLive, 6);
}

TEST_F(UT_RefArrayTest, NestedArrays)
{
    UT_RefArray<UT_IntArray> rows;
    for (int r = 0; r < 20; ++r)
    {
        UT_IntArray row;
        for (int i = 0; i <= r; ++i)
            row.append(r * 100 + i);
        rows.append(row);
    }
    EXPECT_EQ(rows(19).entries(), 20u);
    EXPECT_EQ(rows(19)(19), 1919);
    // Row r holds r + 1 numbers starting at r * 100, so with row 0 gone the new first row is 100,
    // 101.
    rows.removeAt(0);
    EXPECT_EQ(rows(0)(1), 101);
}
