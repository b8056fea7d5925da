/*
 * Integer and pointer keys are checked first, then the table that stores them: adding, replacing,
 * moving, deleting, resizing and walking. Much of it concerns the order of a walk, which goes by
 * bucket and, with ordered lists, by key within a bucket. That order must not depend on how the
 * table reached its size. The callbacks near the walks collect entries, stop early or edit the
 * table while it is being walked.
 */
#include "UT_HashTable.h"
#include "UT_Hash_Int.h"
#include "UT_Hash_Ptr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

TEST(UT_Hash, IntegerMixAndKeys)
{
    // k += ~(k << 16); k ^= k >> 5; k *= 9; k ^= k >> 13; k += ~(k << 9);
    // k ^= k >> 17, worked out independently for a few values.
    EXPECT_EQ(UT_Hash::mixInt(0), 0xac85e9bdU);
    EXPECT_EQ(UT_Hash::mixInt(12345), 0x13aadc5fU);
    EXPECT_EQ(UT_Hash_Int(0).hash(), 0xac85e9bdU);
    EXPECT_EQ(UT_Hash_Int(1).hash(), 0x9d1ca0caU);
    // A negative key is mixed as its unsigned bit pattern, so -1 hashes as 0xffffffff.
    EXPECT_EQ(UT_Hash_Int(-1).hash(), UT_Hash::mixInt(0xffffffffU));

    UT_Hash_Int a(3), b(3), c(-2);
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_GT(a.compare(c), 0);
    EXPECT_LT(c.compare(a), 0);
    // Without an argument copy() makes a new key that the caller must delete; with one it
    // overwrites the key in place, as d does next with a.
    UT_Hash *d = c.copy();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->compare(c), 0);
    d->copy(a);
    EXPECT_EQ(static_cast<UT_Hash_Int *>(d)->getKey(), 3);
    EXPECT_EQ(d->hash(), a.hash());
    EXPECT_GT(d->getMemUsage(), 0);
    delete d;

    int x, y;
    UT_Hash_Ptr px(&x), py(&y), px2(&x);
    EXPECT_EQ(px.compare(px2), 0);
    EXPECT_EQ(px.hash(), px2.hash());
    EXPECT_NE(px.compare(py), 0);
    // Which address comes first is unknown, so only the symmetry is checked: swapping the keys
    // must flip the sign.
    EXPECT_EQ(px.compare(py), -py.compare(px));
}

TEST(UT_HashTable, AddFindReplaceDelete)
{
    UT_HashTable table;
    // A new table has no buckets, so lookups and deletions must cope with size 0 rather than take
    // a hash modulo it. They must not allocate buckets either.
    EXPECT_FALSE(table.findSymbol(UT_Hash_Int(1)));
    EXPECT_EQ(table.deleteSymbol(UT_Hash_Int(1)), 0);
    EXPECT_EQ(table.getTableSize(), 0);

    UT_Hash_Int key(42);
    // Returns 1 for a new key and 0 when the key was present and its value was replaced, as the
    // second add of 42 shows.
    EXPECT_EQ(table.addSymbol(key, UT_Thing(7)), 1);
    UT_Thing value;
    const UT_Hash *stored = nullptr;
    ASSERT_TRUE(table.findSymbol(UT_Hash_Int(42), &value, &stored));
    EXPECT_EQ(value.asInt(), 7);
    // The table keeps its own copy of the key.
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &key);
    EXPECT_EQ(stored->compare(key), 0);

    EXPECT_EQ(table.addSymbol(UT_Hash_Int(42), UT_Thing(9)), 0);
    EXPECT_EQ(table.entries(), 1);
    ASSERT_TRUE(table.findSymbol(key, &value));
    EXPECT_EQ(value.asInt(), 9);

    EXPECT_EQ(table.deleteSymbol(key), 1);
    EXPECT_EQ(table.deleteSymbol(key), 0);
    EXPECT_EQ(table.entries(), 0);
}

TEST(UT_HashTable, GrowsShrinksAndCountsMemory)
{
    for (bool ordered : {false, true})
    {
        UT_HashTable table;
        table.useOrderedLists(ordered);
        const int64 empty = table.getMemUsage();
        const int n = 5000;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(table.addSymbol(UT_Hash_Int(i * 7), UT_Thing(i)), 1);
        EXPECT_EQ(table.entries(), n);
        // At most three quarters of the buckets' number may be entries: 5000 / 0.75 asks for at
        // least 6666 buckets.
        EXPECT_GE(table.getTableSize(), (int)(n / 0.75F));
        // The keys are copied into the table, so its memory must grow by more than the size of
        // 5000 keys.
        EXPECT_GT(table.getMemUsage(), empty + n * UT_Hash_Int(0).getMemUsage());
        for (int i = 0; i < n; ++i)
        {
            UT_Thing v;
            ASSERT_TRUE(table.findSymbol(UT_Hash_Int(i * 7), &v)) << i;
            ASSERT_EQ(v.asInt(), i);
            // One more than a multiple of 7 was never added, so this lookup must fail, even in a
            // bucket that holds other keys.
            ASSERT_FALSE(table.findSymbol(UT_Hash_Int(i * 7 + 1))) << i;
        }
        // Leaves three entries, after which the thousands of buckets must have been given up as
        // well.
        for (int i = 0; i < n - 3; ++i)
            ASSERT_EQ(table.deleteSymbol(UT_Hash_Int(i * 7)), 1);
        EXPECT_EQ(table.entries(), 3);
        EXPECT_LT(table.getTableSize(), 100);
        table.clear();
        EXPECT_EQ(table.entries(), 0);
        EXPECT_EQ(table.getTableSize(), 0);
    }
}

TEST(UT_HashTable, MoveSymbol)
{
    UT_HashTable table;
    table.useOrderedLists(true);
    for (int i = 0; i < 20; ++i)
        table.addSymbol(UT_Hash_Int(i), UT_Thing(100 + i));

    EXPECT_FALSE(table.moveSymbol(UT_Hash_Int(99), UT_Hash_Int(98)));
    // To a free key: the value follows.
    EXPECT_TRUE(table.moveSymbol(UT_Hash_Int(3), UT_Hash_Int(1003)));
    UT_Thing v;
    EXPECT_FALSE(table.findSymbol(UT_Hash_Int(3)));
    ASSERT_TRUE(table.findSymbol(UT_Hash_Int(1003), &v));
    EXPECT_EQ(v.asInt(), 103);
    // Onto a present key: its value is replaced.
    EXPECT_TRUE(table.moveSymbol(UT_Hash_Int(4), UT_Hash_Int(5)));
    EXPECT_FALSE(table.findSymbol(UT_Hash_Int(4)));
    ASSERT_TRUE(table.findSymbol(UT_Hash_Int(5), &v));
    EXPECT_EQ(v.asInt(), 104);
    // Moving 3 to a free key kept all 20 entries; moving 4 onto 5 merged two into one.
    EXPECT_EQ(table.entries(), 19);
    // Onto itself: nothing changes.
    EXPECT_TRUE(table.moveSymbol(UT_Hash_Int(6), UT_Hash_Int(6)));
    // A move done as an add followed by a delete of the old key would lose the entry here.
    ASSERT_TRUE(table.findSymbol(UT_Hash_Int(6), &v));
    EXPECT_EQ(v.asInt(), 106);
}

typedef std::vector<std::pair<int, int>> Visits; // (key, value)

// Appends the entry to the Visits passed as data. The cast of the key holds for tables filled with
// UT_Hash_Int keys only. Returning nonzero lets the walk go on.
int
record(UT_Thing &value, const UT_Hash &key, void *data)
{
    static_cast<Visits *>(data)->emplace_back(static_cast<const UT_Hash_Int &>(key).getKey(),
                                              value.asInt());
    return 1;
}

TEST(UT_HashTable, WalkOrderOfOrderedAndPlainLists)
{
    // Keys that share buckets: with ordered lists each bucket's keys come in
    // ascending order; buckets come in index order either way.
    const int keys[] = {90, 12, 55, 3, 77, 41, 18, 64, 29, 36, 8, 50, 71, 23, 95};
    for (bool ordered : {true, false})
    {
        UT_HashTable table;
        table.useOrderedLists(ordered);
        // The value is the key's position in keys, which lets the check at the end match every
        // visited key with its value.
        int order = 0;
        for (int k : keys)
            table.addSymbol(UT_Hash_Int(k), UT_Thing(order++));
        Visits visits;
        EXPECT_EQ(table.traverseConst(record, &visits), 1);
        ASSERT_EQ(visits.size(), std::size(keys));

        // A key's bucket is its hash modulo the table size, so the bucket of every visited key can
        // be worked out from outside.
        const uint32 size = (uint32)table.getTableSize();
        int shared = 0;
        for (size_t i = 1; i < visits.size(); ++i)
        {
            const uint32 b0 = UT_Hash_Int(visits[i - 1].first).hash() % size;
            const uint32 b1 = UT_Hash_Int(visits[i].first).hash() % size;
            ASSERT_LE(b0, b1);
            if (b0 == b1)
            {
                ++shared;
                if (ordered)
                {
                    EXPECT_LT(visits[i - 1].first, visits[i].first);
                }
            }
        }
        // Without two keys in one bucket the comparison within buckets would never have run.
        EXPECT_GT(shared, 0);
        // Every key once, with its value.
        int seen = 0;
        for (const auto &v : visits)
            seen += keys[v.second] == v.first;
        EXPECT_EQ(seen, (int)std::size(keys));
    }

    // Turning ordered lists on sorts the chains of a filled table.
    UT_HashTable table;
    // Filled while the lists are still plain, so the chains are in no key order until the switch
    // below.
    for (int k : keys)
        table.addSymbol(UT_Hash_Int(k), UT_Thing(0));
    table.useOrderedLists(true);
    Visits visits;
    table.traverseConst(record, &visits);
    const uint32 size = (uint32)table.getTableSize();
    for (size_t i = 1; i < visits.size(); ++i)
    {
        const uint32 b0 = UT_Hash_Int(visits[i - 1].first).hash() % size;
        const uint32 b1 = UT_Hash_Int(visits[i].first).hash() % size;
        if (b0 == b1)
        {
            EXPECT_LT(visits[i - 1].first, visits[i].first);
        }
    }
}

TEST(UT_HashTable, ReserveKeepsTheWalkOrderOfGrowth)
{
    // Keys in a scattered order, some deleted along the way: a table that
    // reserved room (exactly, too much, in steps) walks in the order of one
    // that grew add by add.
    const int n = 3000;
    // Runs the same adds and deletes on any table, so that only the reserved room differs. The
    // second reservation comes halfway, when the table already holds entries.
    auto fill = [&](UT_HashTable &table, int64 first, int64 second) {
        table.useOrderedLists(true);
        table.reserve(first);
        for (int i = 0; i < n; ++i)
        {
            if (i == n / 2)
                table.reserve(second);
            // The product wraps around in 32 unsigned bits, which is well defined, and the
            // remainder is below 1000003, so it fits an int. The keys are scattered but the same
            // in every run.
            table.addSymbol(UT_Hash_Int((int)((uint32)i * 2654435761U % 1000003U)), UT_Thing(i));
            // At i = 3 this deletes the key added at i = 0, at i = 10 that of i = 7, and so on,
            // always one that was added three steps before.
            if (i % 7 == 3)
                table.deleteSymbol(UT_Hash_Int((int)((uint32)(i - 3) * 2654435761U % 1000003U)));
        }
    };
    UT_HashTable grown;
    fill(grown, 0, 0);
    Visits expect;
    grown.traverseConst(record, &expect);
    ASSERT_EQ((int)expect.size(), grown.entries());

    // In turn: exact room at once, two halves, ten times too much, far too much only halfway, and
    // a negative amount, which must act like none.
    const int64 cases[][2] = {{n, 0}, {n / 2, n / 2}, {10 * n, 0}, {1, 5 * n}, {-5, 0}};
    for (const auto &c : cases)
    {
        UT_HashTable table;
        fill(table, c[0], c[1]);
        // Walked as it stands, the room stays; put in walking order, the
        // entries are those of the full walk.
        const int size = table.getTableSize();
        Visits asis;
        table.traverseAsIs(record, &asis);
        EXPECT_EQ(table.getTableSize(), size);
        // Entries come out by bucket of the larger table here, so walksBefore() is needed to bring
        // them into the order of the full walk.
        std::sort(asis.begin(), asis.end(), [&table](const auto &a, const auto &b) {
            return table.walksBefore(UT_Hash_Int(a.first), UT_Hash_Int(b.first));
        });
        EXPECT_EQ(asis, expect) << c[0] << " " << c[1];
        Visits visits;
        table.traverseConst(record, &visits);
        EXPECT_EQ(visits, expect) << c[0] << " " << c[1];
        // The full walk has dropped the surplus room, so the table ends at the size of the one
        // that grew by itself.
        EXPECT_EQ(table.getTableSize(), grown.getTableSize()) << c[0] << " " << c[1];
    }

    // Plain lists keep the order of their operations; there it does nothing,
    // and the chains tell the walking order.
    UT_HashTable plain;
    plain.reserve(n);
    EXPECT_EQ(plain.getMemUsage(), UT_HashTable().getMemUsage());
    const int collide[] = {90, 12, 55, 3, 77, 41, 18, 64, 29, 36, 8, 50, 71, 23, 95};
    for (int k : collide)
        plain.addSymbol(UT_Hash_Int(k), UT_Thing(k));
    Visits walked, sorted;
    plain.traverseConst(record, &walked);
    plain.traverseAsIs(record, &sorted);
    // Reversing first makes sure that the order found comes from walksBefore() and was not there
    // already. Keys sharing a bucket must be told apart too, since std::sort may leave equal
    // elements in any order.
    std::reverse(sorted.begin(), sorted.end());
    std::sort(sorted.begin(), sorted.end(), [&plain](const auto &a, const auto &b) {
        return plain.walksBefore(UT_Hash_Int(a.first), UT_Hash_Int(b.first));
    });
    EXPECT_EQ(sorted, walked);
}

// Carries the table into the callback, which gets just an entry and a data pointer, and counts the
// calls.
struct Editor
{
    UT_HashTable *table;
    int visited;
};

int
deleteAllAndAdd(UT_Thing &, const UT_Hash &key, void *data)
{
    Editor *ed = static_cast<Editor *>(data);
    ++ed->visited;
    // Deleting the entry being visited, and others, mid-walk.
    const int k = static_cast<const UT_Hash_Int &>(key).getKey();
    // The key may be the table's own copy, which goes with the entry, so k was read from it
    // beforehand and key is not used after this line. Deleting k + 1 does nothing if that entry is
    // already gone.
    ed->table->deleteSymbol(key);
    ed->table->deleteSymbol(UT_Hash_Int(k + 1));
    if (k == 0)
        ed->table->addSymbol(UT_Hash_Int(-1000), UT_Thing(1));
    return 1;
}

int
stopAtThird(UT_Thing &, const UT_Hash &, void *data)
{
    // Yields 1 on the first two calls and 0 on the third, which ends the walk and makes traverse()
    // return 0.
    return ++*static_cast<int *>(data) < 3;
}

TEST(UT_HashTable, TraverseStopsAndAllowsEdits)
{
    UT_HashTable table;
    table.useOrderedLists(true);
    for (int i = 0; i < 40; ++i)
        table.addSymbol(UT_Hash_Int(i), UT_Thing(i));

    int count = 0;
    EXPECT_EQ(table.traverse(stopAtThird, &count), 0);
    EXPECT_EQ(count, 3);

    const int size = table.getTableSize();
    Editor ed{&table, 0};
    EXPECT_EQ(table.traverse(deleteAllAndAdd, &ed), 1);
    // Deleted entries are not visited; the table shrinks after the walk.
    EXPECT_LE(ed.visited, 41);
    // A visit removes at most two of the 40 entries, so clearing them takes at least 20 visits.
    // The upper limit is those 40 and the one added when key 0 is visited.
    EXPECT_GE(ed.visited, 20);
    // The entry added during the walk may remain or not, depending on whether the walk still
    // reached it and deleted it.
    EXPECT_LE(table.entries(), 1);
    EXPECT_LT(table.getTableSize(), size);
    Visits visits;
    table.traverseConst(record, &visits);
    EXPECT_EQ((int)visits.size(), table.entries());

    // A table emptied during a walk is usable after it.
    table.clear();
    EXPECT_EQ(table.addSymbol(UT_Hash_Int(5), UT_Thing(5)), 1);
    EXPECT_TRUE(table.findSymbol(UT_Hash_Int(5)));
}

TEST(UT_HashTable, PointerKeys)
{
    int items[64];
    UT_HashTable table;
    table.useOrderedLists(true);
    for (int &item : items)
        table.addSymbol(UT_Hash_Ptr(&item), UT_Thing(&item));
    EXPECT_EQ(table.entries(), 64);
    for (int &item : items)
    {
        UT_Thing v;
        ASSERT_TRUE(table.findSymbol(UT_Hash_Ptr(&item), &v));
        EXPECT_EQ(v.asPointer<int>(), &item);
    }
    // A null pointer is an ordinary key that was never added, so it is simply not found.
    EXPECT_FALSE(table.findSymbol(UT_Hash_Ptr(nullptr)));
}

} // namespace
