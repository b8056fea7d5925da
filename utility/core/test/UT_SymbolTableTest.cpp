/*
 * Checks a string-keyed hash table against a model written here: the helpers recompute the hash,
 * the bucket order and the growth steps, and the tests compare these with what the table reports.
 * A walk through traverse feeds collect, which turns the table into a list of key and value pairs
 * that walkOrder, keysOf and expectedOrder make comparable. Printed output is caught in memory by
 * capture and matched as text. The random parts use fixed seeds, so a failure repeats with the
 * same keys. A change to the table's hash, bucket sizes or load limits has to be mirrored in the
 * helpers and in the numbers written out in the tests.
 */
#include "UT_SnapshotTable.h"
#include "UT_SymbolTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Multiplies the running value by 37 and adds the next byte as a signed number, wrapping modulo
// 2^32. For "ab" that is 97 * 37 + 98 = 3687. Without the cast through signed char, bytes from
// 0x80 up would hash differently on platforms where plain char is unsigned.
uint32
refHash(const std::string &key)
{
    uint32 h = 0;
    for (char c : key)
        h = h * 37u + (uint32)(int32)(signed char)c;
    return h;
}

typedef std::vector<std::pair<std::string, intptr_t>> Entries;

// Callback for traverse. data must point to an Entries; the key is copied into a std::string, so
// the list outlives the table entry, and returning 1 keeps the walk going.
int
collect(UT_Thing &value, const char *key, void *data)
{
    static_cast<Entries *>(data)->emplace_back(key, value.asWord());
    return 1;
}

Entries
walkOrder(const UT_SymbolTable &table)
{
    Entries out;
    EXPECT_EQ(table.traverseConst(collect, &out), 1);
    return out;
}

// Buckets in index order, each chain in strcmp order.
std::vector<std::string>
expectedOrder(std::vector<std::string> keys, int size)
{
    std::sort(keys.begin(), keys.end(),
              [size](const std::string &a, const std::string &b)
              {
                  // With 5 buckets, "a" (97) and "f" (102) both give 2 and "b" (98) gives 3. The
                  // modulo is unsigned, as a hash can exceed the signed 32-bit range.
                  uint32 ba = refHash(a) % (uint32)size, bb = refHash(b) % (uint32)size;
                  if (ba != bb)
                      return ba < bb;
                  // strcmp compares bytes as unsigned, so a byte of 0x80 sorts after the ASCII
                  // letters here although the hash takes it as negative.
                  return strcmp(a.c_str(), b.c_str()) < 0;
              });
    return keys;
}

std::vector<std::string>
keysOf(const Entries &entries)
{
    std::vector<std::string> out;
    for (const auto &e : entries)
        out.push_back(e.first);
    return out;
}

// Deterministic keys of 0 to 12 arbitrary non-zero bytes.
std::vector<std::string>
randomKeys(int n, uint32 seed)
{
    std::vector<std::string> keys;
    std::map<std::string, int> seen;
    while ((int)keys.size() < n)
    {
        seed = seed * 1664525u + 1013904223u;
        int len = (int)((seed >> 24) % 13);
        std::string key;
        for (int i = 0; i < len; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // Remainders 0 to 254 become 1 to 255, so no key holds a NUL that would cut it short
            // when passed as a C string.
            key += (char)(1 + (seed >> 16) % 255);
        }
        // emplace reports false for a key drawn before, so callers can rely on n distinct keys.
        // Repeats are likely: length 0 comes up about once in 13 draws and allows just one key.
        if (seen.emplace(key, 0).second)
            keys.push_back(key);
    }
    return keys;
}

std::string
capture(void (*fn)(const UT_SymbolTable &, FILE *), const UT_SymbolTable &table)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    fn(table, fp);
    // The stream must be closed before buf and len are read, because open_memstream only
    // guarantees them after a flush or close. The memory then belongs to the caller and goes back
    // through free.
    fclose(fp);
    std::string out(buf, len);
    free(buf);
    return out;
}

void
stats(const UT_SymbolTable &t, FILE *fp)
{
    t.outputStats(fp);
}

void
dump(const UT_SymbolTable &t, FILE *fp)
{
    t.dumpTable(fp);
}

const int thePrimes[] = {5, 11, 17, 23, 29, 37, 47, 59, 71, 89};

} // namespace

TEST(UT_Thing, IsOneMachineWord)
{
    static_assert(sizeof(UT_Thing) == sizeof(void *), "");
    int object;
    UT_Thing p(&object);
    EXPECT_EQ(p.asPointer<int>(), &object);
    EXPECT_EQ(UT_Thing(-7).asInt(), -7);
    EXPECT_EQ(UT_Thing().asWord(), 0);
    EXPECT_EQ(UT_Thing(nullptr), UT_Thing(0));

    // A pointer above 4 GiB survives the table unchanged.
    void *high = reinterpret_cast<void *>((uintptr_t)0x7ffe12345678ull);
    UT_SymbolTable table;
    table.addSymbol("p", high);
    UT_Thing out;
    ASSERT_TRUE(table.findSymbol("p", &out));
    EXPECT_EQ(out.asPointer(), high);
}

TEST(UT_SymbolTable, FreshTableHasNoBuckets)
{
    UT_SymbolTable table;
    EXPECT_EQ(table.getTableSize(), 0);
    // Lookup and deletion without buckets must not take a hash modulo zero, and the size of 0
    // afterwards shows that neither allocates buckets as a side effect.
    EXPECT_FALSE(table.findSymbol("a", nullptr));
    EXPECT_EQ(table.deleteSymbol("a"), 0);
    EXPECT_EQ(table.getTableSize(), 0);
    EXPECT_EQ(table.entries(), 0);
    EXPECT_EQ(table.getMaxLoadFactor(), 0.75f);
    EXPECT_EQ(table.getMinLoadFactor(), 0.1f);
    EXPECT_EQ(table.traverse(collect, nullptr), 1);
    EXPECT_EQ(capture(dump, table), "");

    EXPECT_EQ(table.addSymbol("a", 1), 1);
    EXPECT_EQ(table.getTableSize(), 5);
    EXPECT_EQ(table.entries(), 1);
}

TEST(UT_SymbolTable, GrowsThroughThePrimesBeforeInserting)
{
    UT_SymbolTable table;
    int size = 0;
    // The limit of 67 is tied to thePrimes. Growth comes once the count reaches three quarters of
    // the size: 4 keys in 5 buckets lead to 11, 9 keys in 11 lead to 17. A count of 67 would
    // outgrow 89 (limit 66.75), and upper_bound would then return the end of the list, which must
    // not be dereferenced.
    for (int count = 0; count < 67; ++count)
    {
        // The check sees the count before the insertion.
        if (count >= size * 0.75)
            size = *std::upper_bound(std::begin(thePrimes), std::end(thePrimes), size);
        table.addSymbol(("k" + std::to_string(count)).c_str(), count);
        ASSERT_EQ(table.getTableSize(), size) << "after " << count + 1 << " keys";
    }
    EXPECT_EQ(table.getTableSize(), 89);
    EXPECT_EQ(table.entries(), 67);

    // The grow check runs for a key that exists too.
    UT_SymbolTable small;
    for (const char *k : {"a", "b", "c", "d"})
        small.addSymbol(k, 0);
    EXPECT_EQ(small.getTableSize(), 5);
    // The check now sees 4 entries against 5 * 0.75 = 3.75, so the size changes, while the return
    // value 0 and the unchanged count still report a replacement.
    EXPECT_EQ(small.addSymbol("a", 9), 0);
    EXPECT_EQ(small.getTableSize(), 11);
    EXPECT_EQ(small.entries(), 4);
    UT_Thing v;
    EXPECT_TRUE(small.findSymbol("a", &v));
    EXPECT_EQ(v.asInt(), 9);
}

TEST(UT_SymbolTable, ChainsStaySortedThroughResizes)
{
    std::vector<std::string> keys = randomKeys(3000, 12345);
    UT_SymbolTable table;
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(table.addSymbol(keys[i].c_str(), (int)i), 1);
    EXPECT_EQ(table.entries(), 3000);
    EXPECT_EQ(keysOf(walkOrder(table)), expectedOrder(keys, table.getTableSize()));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        UT_Thing v;
        ASSERT_TRUE(table.findSymbol(keys[i].c_str(), &v));
        ASSERT_EQ(v.asInt(), (int)i);
    }

    // Shrinking rehashes as well.
    int before = table.getTableSize();
    for (size_t i = 100; i < keys.size(); ++i)
        ASSERT_EQ(table.deleteSymbol(keys[i].c_str()), 1);
    keys.resize(100);
    EXPECT_LT(table.getTableSize(), before);
    EXPECT_EQ(keysOf(walkOrder(table)), expectedOrder(keys, table.getTableSize()));
}

TEST(UT_SymbolTable, HashUsesSignedBytes)
{
    // Over signed bytes "\x80" hashes to 2^32 - 128, which is 8 mod 11; over
    // unsigned bytes it would be 128, which is 7 mod 11.
    UT_SymbolTable table;
    // The fifth insertion sees 4 entries and takes the table from 5 to 11 buckets. That size
    // matters: modulo 5 the signed and the unsigned reading both land in bucket 3, and the test
    // could not tell them apart.
    for (const char *k : {"a", "b", "c", "d", "\x80"})
        table.addSymbol(k, 1);
    ASSERT_EQ(table.getTableSize(), 11);
    std::string out = capture(dump, table);
    EXPECT_NE(out.find("[  8]:  \"\x80\""), std::string::npos) << out;
}

TEST(UT_SymbolTable, ReplaceInternAndSubscript)
{
    UT_SymbolTable table;
    EXPECT_EQ(table.addSymbol("x", 1), 1);
    EXPECT_EQ(table.addSymbol("x", 2), 0);
    EXPECT_EQ(table.entries(), 1);
    UT_Thing v;
    ASSERT_TRUE(table.findSymbol("x", &v));
    EXPECT_EQ(v.asInt(), 2);

    // Equal text at two addresses: getting the same pointer for both shows that the lookup goes by
    // content and that the table hands out its own copy of the key.
    std::string a = "shared", b = "shared";
    const char *ref = table.getStringReference(a.c_str());
    EXPECT_NE(ref, a.c_str());
    EXPECT_EQ(table.getStringReference(b.c_str()), ref);
    EXPECT_EQ(table.entries(), 2);
    ASSERT_TRUE(table.findSymbol("shared", &v));
    EXPECT_EQ(v.asInt(), 0);
    EXPECT_EQ(table.addSymbolAndGetReference("shared", 5), ref);

    EXPECT_EQ(table["missing"].asInt(), 0);
    EXPECT_EQ(table.entries(), 3);
    table["missing"] = table["missing"].asInt() + 4;
    ASSERT_TRUE(table.findSymbol("missing", &v));
    EXPECT_EQ(v.asInt(), 4);
    EXPECT_EQ(table.entries(), 3);

    // The reference and the value together; a find that adds nothing.
    UT_Thing *stored = nullptr;
    // stored is set to the value slot inside the table, not to a copy, so writing 6 through it
    // changes what findSymbol returns.
    EXPECT_EQ(table.getStringReference(b.c_str(), stored), ref);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->asInt(), 5);
    *stored = UT_Thing(6);
    ASSERT_TRUE(table.findSymbol("shared", &v));
    EXPECT_EQ(v.asInt(), 6);
    EXPECT_EQ(table.findStringReference(b.c_str()), ref);
    EXPECT_EQ(table.findStringReference("absent"), nullptr);
    EXPECT_EQ(table.entries(), 3);
    const char *fresh = table.getStringReference("fresh", stored);
    EXPECT_STREQ(fresh, "fresh");
    EXPECT_EQ(stored->asInt(), 0);
    EXPECT_EQ(table.findStringReference("fresh"), fresh);
    // fresh points at the table's own key, so it must not be used after this deletion.
    EXPECT_EQ(table.deleteSymbol("fresh"), 1);

    // A key stays valid while it is in the table, across resizes.
    for (int i = 0; i < 500; ++i)
        table.addSymbol(("k" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(table.getStringReference("shared"), ref);
    EXPECT_STREQ(ref, "shared");

    // A null key is the empty text.
    EXPECT_EQ(table.addSymbol(nullptr, 3), 1);
    EXPECT_TRUE(table.findSymbol("", &v));
    EXPECT_EQ(v.asInt(), 3);
    EXPECT_EQ(table.deleteSymbol(nullptr), 1);
    EXPECT_FALSE(table.findSymbol(nullptr, nullptr));
}

TEST(UT_SymbolTable, ShrinksOnePrimeAtATime)
{
    UT_SymbolTable table;
    std::vector<std::string> keys;
    for (int i = 0; i < 10; ++i)
        keys.push_back("key" + std::to_string(i));
    for (const auto &k : keys)
        table.addSymbol(k.c_str(), 0);
    // The fifth insertion sees 4 entries and grows 5 to 11; the tenth sees 9 against 11 * 0.75 =
    // 8.25 and grows 11 to 17.
    ASSERT_EQ(table.getTableSize(), 17);

    std::vector<int> sizes;
    for (const auto &k : keys)
    {
        ASSERT_EQ(table.deleteSymbol(k.c_str()), 1);
        // Records the size with 9 down to 0 keys left. Two keys are still enough for 17 buckets,
        // because 17 * 0.1 = 1.7, which gives the eight leading 17s; after that each deletion
        // takes one step down.
        sizes.push_back(table.getTableSize());
    }
    // 17 * 0.1 > 1 at one key left, 11 * 0.1 > 0 at none.
    EXPECT_EQ(sizes, (std::vector<int>{17, 17, 17, 17, 17, 17, 17, 17, 11, 5}));
    EXPECT_EQ(table.entries(), 0);
    EXPECT_EQ(table.deleteSymbol("key0"), 0);
    EXPECT_EQ(table.getTableSize(), 5);

    table.addSymbol("again", 1);
    table.clear();
    EXPECT_EQ(table.getTableSize(), 0);
    EXPECT_EQ(table.entries(), 0);
    EXPECT_FALSE(table.findSymbol("again", nullptr));
    table.setMaxLoadFactor(0.5f);
    table.clear();
    EXPECT_EQ(table.getMaxLoadFactor(), 0.5f);
}

TEST(UT_SymbolTable, LoadFactorRules)
{
    struct Case
    {
        float minLoad, maxArg, expectMax;
    };
    // Ordered comparisons with NaN are false, so a check that only rejects values that are too
    // small would let it through. Both setters have to replace it by their fallback.
    const float nan = std::nanf("");
    for (const Case &c : {Case{0.1f, 0.0f, 0.75f}, Case{0.1f, 0.05f, 0.75f}, Case{0.1f, 0.5f, 0.5f},
                          Case{0.1f, -1.0f, 0.75f}, Case{0.5f, 0.4f, 1.0f}, Case{0.1f, nan, 0.75f}})
    {
        UT_SymbolTable table;
        table.setMinLoadFactor(c.minLoad);
        EXPECT_EQ(table.setMaxLoadFactor(c.maxArg).getMaxLoadFactor(), c.expectMax)
            << c.minLoad << " " << c.maxArg;
    }
    struct MinCase
    {
        float maxLoad, minArg, expectMin;
    };
    // A minimum that is negative, NaN or not below the maximum is replaced by half the maximum,
    // here 0.75 / 2 = 0.375. The row with 0.75 shows that equal limits are refused, the row with
    // 0.0 that zero is allowed.
    for (const MinCase &c : {MinCase{0.75f, 0.9f, 0.375f}, MinCase{0.75f, 0.2f, 0.2f},
                             MinCase{0.75f, -0.1f, 0.375f}, MinCase{0.75f, 0.0f, 0.0f},
                             MinCase{0.75f, 0.75f, 0.375f}, MinCase{0.75f, nan, 0.375f}})
    {
        UT_SymbolTable table;
        table.setMaxLoadFactor(c.maxLoad);
        EXPECT_EQ(table.setMinLoadFactor(c.minArg).getMinLoadFactor(), c.expectMin)
            << c.maxLoad << " " << c.minArg;
    }

    // A higher maximum load delays growth.
    UT_SymbolTable table;
    // With a limit of 2.0, 5 buckets hold 5 * 2 = 10 entries; the eleventh insertion is the first
    // to see 10 and moves on to 11 buckets.
    table.setMaxLoadFactor(2.0f);
    for (int i = 0; i < 10; ++i)
        table.addSymbol(("k" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(table.getTableSize(), 5);
    table.addSymbol("k10", 0);
    EXPECT_EQ(table.getTableSize(), 11);
}

TEST(UT_SymbolTable, TraverseStopsAndVisitsInOrder)
{
    UT_SymbolTable table;
    for (int i = 0; i < 20; ++i)
        table.addSymbol(("n" + std::to_string(i)).c_str(), i);
    Entries order = walkOrder(table);
    ASSERT_EQ(order.size(), 20u);
    std::vector<std::string> keys = keysOf(order);
    EXPECT_EQ(keys, expectedOrder(keys, table.getTableSize()));

    int calls = 0;
    auto stopAtThird = [](UT_Thing &, const char *, void *data) -> int
    {
        return ++*static_cast<int *>(data) < 3;
    };
    EXPECT_EQ(table.traverse(stopAtThird, &calls), 0);
    EXPECT_EQ(calls, 3);

    // Values can be changed through the walk.
    auto bump = [](UT_Thing &value, const char *, void *) -> int
    {
        value = value.asInt() + 100;
        return 1;
    };
    EXPECT_EQ(table.traverse(bump, nullptr), 1);
    UT_Thing v;
    ASSERT_TRUE(table.findSymbol("n7", &v));
    EXPECT_EQ(v.asInt(), 107);
}

TEST(UT_SymbolTable, TraverseMayDeleteAnyEntry)
{
    // Deleting the entry being visited: the table shrinks once, afterwards.
    UT_SymbolTable table;
    for (int i = 0; i < 10; ++i)
        table.addSymbol(("key" + std::to_string(i)).c_str(), i);
    ASSERT_EQ(table.getTableSize(), 17);
    auto deleteSelf = [](UT_Thing &, const char *key, void *data) -> int
    {
        UT_SymbolTable *t = static_cast<UT_SymbolTable *>(data);
        EXPECT_EQ(t->deleteSymbol(key), 1);
        // The size must hold still during the walk, since a rehash would rearrange the chains
        // under it. Once the walk ends, 0 entries call for shrinking, but by one step only: 17 to
        // 11, not to 5.
        EXPECT_EQ(t->getTableSize(), 17);
        return 1;
    };
    EXPECT_EQ(table.traverse(deleteSelf, &table), 1);
    EXPECT_EQ(table.entries(), 0);
    EXPECT_EQ(table.getTableSize(), 11);
    EXPECT_TRUE(walkOrder(table).empty());
    table.addSymbol("key3", 3);
    EXPECT_TRUE(table.findSymbol("key3", nullptr));

    // Deleting entries not yet visited: they are not visited, even when new
    // entries are made at once (which would reuse the memory of freed ones).
    UT_SymbolTable other;
    std::vector<std::string> keys;
    for (int i = 0; i < 50; ++i)
    {
        keys.push_back("o" + std::to_string(i));
        other.addSymbol(keys.back().c_str(), i);
    }
    struct Ctx
    {
        UT_SymbolTable *table;
        std::vector<std::string> *keys;
        std::map<std::string, int> seen;
    } ctx = {&other, &keys, {}};
    auto deleteAll = [](UT_Thing &, const char *key, void *data) -> int
    {
        Ctx *c = static_cast<Ctx *>(data);
        // key comes from the table and may be gone after the deletions, so it is tested before
        // them and not touched again. The first "o" entry visited removes all 50 "o" entries,
        // itself included, and puts "no0" to "no49" in their place; visits to those skip this
        // block.
        if (c->seen[key]++ == 0 && key[0] == 'o')
        {
            for (const auto &k : *c->keys)
                c->table->deleteSymbol(k.c_str());
            for (const auto &k : *c->keys)
                c->table->addSymbol(("n" + k).c_str(), 0);
        }
        return 1;
    };
    EXPECT_EQ(other.traverse(deleteAll, &ctx), 1);
    int oldVisits = 0;
    // The walk is free to visit new entries or to miss them, so for those only a second visit is
    // ruled out. Of the old entries exactly one may have been seen.
    for (const auto &s : ctx.seen)
    {
        EXPECT_EQ(s.second, 1) << s.first;
        oldVisits += s.first[0] == 'o';
    }
    EXPECT_EQ(oldVisits, 1);
    EXPECT_EQ(other.entries(), 50);
    EXPECT_FALSE(other.findSymbol("o1", nullptr));
    EXPECT_TRUE(other.findSymbol("no1", nullptr));

    // clear() in a walk empties the table without pulling the buckets away.
    UT_SymbolTable cleared;
    for (int i = 0; i < 30; ++i)
        cleared.addSymbol(("c" + std::to_string(i)).c_str(), i);
    int visits = 0;
    struct ClearCtx
    {
        UT_SymbolTable *table;
        int *visits;
    } cctx = {&cleared, &visits};
    auto clearIt = [](UT_Thing &, const char *, void *data) -> int
    {
        ClearCtx *c = static_cast<ClearCtx *>(data);
        ++*c->visits;
        // Runs again if the walk reaches "survivor", which is then cleared and added anew. Hence
        // the loose check on visits and the exact one on the number of entries.
        c->table->clear();
        c->table->addSymbol("survivor", 1);
        return 1;
    };
    EXPECT_EQ(cleared.traverse(clearIt, &cctx), 1);
    EXPECT_GE(visits, 1);
    EXPECT_EQ(cleared.entries(), 1);
    EXPECT_TRUE(cleared.findSymbol("survivor", nullptr));
    EXPECT_EQ(walkOrder(cleared).size(), 1u);
}

TEST(UT_SymbolTable, TraverseMayAddEntries)
{
    UT_SymbolTable table;
    for (int i = 0; i < 4; ++i)
        table.addSymbol(("a" + std::to_string(i)).c_str(), i);
    ASSERT_EQ(table.getTableSize(), 5);
    auto addMore = [](UT_Thing &, const char *key, void *data) -> int
    {
        UT_SymbolTable *t = static_cast<UT_SymbolTable *>(data);
        // Only the four original keys add entries, because the new ones start with b. Otherwise a
        // walk that reaches new entries would keep feeding itself.
        if (key[0] == 'a')
        {
            for (int i = 0; i < 10; ++i)
                t->addSymbol((std::string("b") + key + "_" + std::to_string(i)).c_str(), i);
        }
        return 1;
    };
    EXPECT_EQ(table.traverse(addMore, &table), 1);
    // 4 + 4 * 10 = 44 entries sit in 5 buckets, as growth is held back during the walk. The next
    // insertion outside it sees 44 against 3.75 and still takes just one step.
    EXPECT_EQ(table.getTableSize(), 5);
    EXPECT_EQ(table.entries(), 44);
    std::vector<std::string> keys = keysOf(walkOrder(table));
    EXPECT_EQ(keys, expectedOrder(keys, 5));
    table.addSymbol("next", 0);
    EXPECT_EQ(table.getTableSize(), 11);

    // A walk inside a walk holds the table until the outer one ends.
    struct Nest
    {
        UT_SymbolTable *table;
        int inner;
    } nest = {&table, 0};
    auto outer = [](UT_Thing &, const char *key, void *data) -> int
    {
        Nest *n = static_cast<Nest *>(data);
        auto inner = [](UT_Thing &, const char *, void *d) -> int
        {
            ++*static_cast<int *>(d);
            return 1;
        };
        // The inner walk counts the entries still present, then the current one is deleted, so the
        // counts run 45, 44, down to 1 and add up to 1035. A deleted entry must therefore be
        // hidden from later inner walks while the outer one is still running.
        n->table->traverse(inner, &n->inner);
        n->table->deleteSymbol(key);
        return 1;
    };
    int before = table.getTableSize();
    EXPECT_EQ(table.traverse(outer, &nest), 1);
    EXPECT_EQ(table.entries(), 0);
    EXPECT_EQ(nest.inner, 45 * 46 / 2);
    EXPECT_LT(table.getTableSize(), before);
}

TEST(UT_SymbolTable, MergeTable)
{
    UT_SymbolTable a, b;
    a.addSymbol("one", 1);
    a.addSymbol("two", 2);
    b.addSymbol("two", 20);
    b.addSymbol("three", 30);
    EXPECT_EQ(a.mergeTable(b), 1);
    EXPECT_EQ(a.entries(), 3);
    UT_Thing v;
    ASSERT_TRUE(a.findSymbol("two", &v));
    EXPECT_EQ(v.asInt(), 20);
    ASSERT_TRUE(a.findSymbol("three", &v));
    EXPECT_EQ(v.asInt(), 30);
    EXPECT_EQ(b.entries(), 2);

    EXPECT_EQ(a.mergeTable(a), 1);
    EXPECT_EQ(a.entries(), 3);
    UT_SymbolTable empty;
    EXPECT_EQ(a.mergeTable(empty), 1);
    EXPECT_EQ(empty.mergeTable(a), 1);
    EXPECT_EQ(empty.entries(), 3);
}

TEST(UT_SymbolTable, NewName)
{
    UT_SymbolTable table;
    for (const char *k : {"geo1", "geo7", "geometry2", "geo", "box0012", "42", "x9",
                          "big99999999999999999999999", "big3"})
        table.addSymbol(k, 0);
    struct Case
    {
        const char *name, *expect;
    };
    // Trailing digits of the argument are dropped, and one more than the highest number used with
    // the same stem is appended. "geo5" has the stem "geo", whose highest is 7, giving "geo8";
    // "geometry2" does not count. "box0012" counts as 12, and the "big" number too long for 64
    // bits is passed over, leaving 3. For "7" the stem is empty, so "42" leads to "43".
    for (const Case &c : {Case{"geo5", "geo8"}, Case{"geo", "geo8"}, Case{"sphere", "sphere1"},
                          Case{"sphere12", "sphere1"}, Case{"box", "box13"}, Case{"7", "43"},
                          Case{"big", "big4"}, Case{"", "43"}})
    {
        char *name = table.newName(c.name);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.expect) << c.name;
        free(name);
    }
    EXPECT_EQ(table.newName(nullptr), nullptr);

    UT_SymbolTable empty;
    char *name = empty.newName("obj");
    EXPECT_STREQ(name, "obj1");
    free(name);
}

TEST(UT_SymbolTable, StatsAndDump)
{
    UT_SymbolTable empty;
    EXPECT_EQ(capture(stats, empty), "Table size: 0\n   Entries: 0\nCollisions: 0\n");

    // a (97) and f (102) share bucket 2 of 5, b (98) has bucket 3.
    UT_SymbolTable table;
    table.addSymbol("f", reinterpret_cast<void *>((uintptr_t)0x123456789AB0ull));
    table.addSymbol("b", -1);
    table.addSymbol("a", 1);
    // Two of five buckets are in use, hence the coverage 2 / 5 = 0.4; 3 entries in 2 chains make 1
    // collision and an average length of 1.5.
    EXPECT_EQ(capture(stats, table), "Table size: 5\n"
                                     "   Entries: 3\n"
                                     "  Coverage: 0.4\n"
                                     "Collisions: 1\n"
                                     "   Lengths: [1-2] avg: 1.5\n"
                                     " Deviation: 1\n");
    // Whole words, not their low 32 bits.
    EXPECT_EQ(capture(dump, table), "[  2]:  \"a\" = 0x00000001\n"
                                    " \"f\" = 0x123456789AB0\n"
                                    "[  3]:  \"b\" = 0xFFFFFFFFFFFFFFFF\n");

    table.deleteSymbol("a");
    table.deleteSymbol("b");
    table.deleteSymbol("f");
    EXPECT_EQ(capture(stats, table), "Table size: 5\n   Entries: 0\n  Coverage: 0\nCollisions: 0\n");
}

TEST(UT_SymbolTable, MemUsage)
{
    UT_SymbolTable table;
    EXPECT_EQ(table.getMemUsage(true), (int64)sizeof(UT_SymbolTable));
    EXPECT_EQ(table.getMemUsage(false), (int64)sizeof(UT_SymbolTable));
    table.addSymbol("x", 0);
    int64 one = table.getMemUsage(false);
    // The object, its 5 buckets, one node and the key text with its terminator, which is 2 bytes
    // for "x" and 3 for "ab" below. The difference taken there holds only while both keys fit the
    // same 5 buckets.
    EXPECT_EQ(one, (int64)(sizeof(UT_SymbolTable) + 5 * sizeof(UT_SymList) +
                           sizeof(UT_SymList::UT_Sym) + 2));
    table.addSymbol("ab", 0);
    EXPECT_EQ(table.getMemUsage(false) - one, (int64)(sizeof(UT_SymList::UT_Sym) + 3));
    EXPECT_EQ(table.getMemUsage(true), (int64)sizeof(UT_SymbolTable));
}

TEST(UT_SymbolTable, RandomOperationsMatchAMap)
{
    std::vector<std::string> keys = randomKeys(2000, 777);
    UT_SymbolTable table;
    std::map<std::string, intptr_t> ref;
    uint32 seed = 99;
    for (int step = 0; step < 40000; ++step)
    {
        seed = seed * 1664525u + 1013904223u;
        const std::string &key = keys[(seed >> 8) % keys.size()];
        // Mostly additions, then mostly deletions, so the table grows and shrinks.
        int r = (int)((seed >> 28) % 8);
        // r runs from 0 to 7. In the first and third block of 10000 steps 0 to 4 add, 5 and 6
        // delete and 7 looks up; in the second and fourth only 0 and 1 add, while 2 to 6 delete.
        int addLimit = (step / 10000) % 2 ? 2 : 5;
        if (r < addLimit)
        {
            // From step 4096 on the shifted value needs more than 32 bits, so a table that cuts
            // values down to an int fails here.
            intptr_t value = (intptr_t)step << 20;
            bool isnew = ref.find(key) == ref.end();
            ASSERT_EQ(table.addSymbol(key.c_str(), value), isnew ? 1 : 0);
            ref[key] = value;
        }
        else if (r < 7)
        {
            ASSERT_EQ(table.deleteSymbol(key.c_str()), (int)ref.erase(key));
        }
        else
        {
            UT_Thing v;
            auto it = ref.find(key);
            ASSERT_EQ(table.findSymbol(key.c_str(), &v), it != ref.end());
            if (it != ref.end())
            {
                ASSERT_EQ(v.asWord(), it->second);
            }
        }
        ASSERT_EQ(table.entries(), (int)ref.size());
    }
    Entries all = walkOrder(table);
    // The walk follows buckets while the map follows key order. Sorting makes the lists
    // comparable, and a repeated or leftover entry still breaks the equality.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, Entries(ref.begin(), ref.end()));
}

TEST(UT_SnapshotTable, IsASymbolTable)
{
    class Snap : public UT_SnapshotTable
    {
    public:
        void takeSnapshot() override {}
        void restoreSnapshot() override {}
        void clearSnapshot() override {}
        bool hasSnapshot() const override { return false; }
    };
    // The conversion compiles only with public inheritance, and deleting through the base pointer
    // requires a virtual destructor in UT_SymbolTable.
    UT_SymbolTable *table = new Snap;
    table->addSymbol("k", 1);
    EXPECT_TRUE(table->findSymbol("k", nullptr));
    delete table;
}
