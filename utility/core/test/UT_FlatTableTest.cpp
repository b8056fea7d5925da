#include "UT_FlatTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct Entry
{
    uint32_t key;
    int value;
};

// Keys 0 to 2^32 - 2; ~0 marks a free slot.  HashBits keeps only that many
// low bits of the key as its hash, so that keys collide in runs.
template <int HashBits, bool High>
struct EntrySlots
{
    typedef Entry Slot;
    typedef uint32_t Key;
    static const bool theHighBits = High;
    static uint64_t hash(uint32_t k)
    {
        const uint64_t h = HashBits >= 32 ? k : (k & ((1u << HashBits) - 1));
        // the top bits carry the hash for a table that reads them
        return High ? h * 0x9E3779B97F4A7C15ull : h;
    }
    static uint32_t key(const Entry &e) { return e.key; }
    static bool holds(const Entry &e, uint32_t k) { return e.key == k; }
    static bool isEmpty(const Entry &e) { return e.key == ~0u; }
    static Entry empty() { return Entry{~0u, 0}; }
};

// A random run of inserts, lookups and erases against std::unordered_map:
// every answer and the entry count agree after each step, and the table
// never holds more than half its slots.
template <typename Traits>
void
checkAgainstModel(uint32_t keyRange, int steps, bool erases, unsigned seed)
{
    UT_FlatTable<Traits> table(16);
    std::unordered_map<uint32_t, int> model;
    std::mt19937 rng(seed);
    for (int step = 0; step < steps; ++step)
    {
        const uint32_t k = rng() % keyRange;
        const unsigned op = rng() % (erases ? 4 : 3);
        if (op == 0 || op == 1)
        {
            const auto r = table.insert(Entry{k, step});
            const auto m = model.emplace(k, step);
            ASSERT_EQ(r.second, m.second) << "step " << step << " key " << k;
            ASSERT_EQ(r.first->key, k);
            ASSERT_EQ(r.first->value, m.first->second);
        }
        else if (op == 2)
        {
            const Entry *e = table.find(k);
            const auto m = model.find(k);
            ASSERT_EQ(e != nullptr, m != model.end()) << "step " << step << " key " << k;
            if (e)
            {
                ASSERT_EQ(e->value, m->second);
            }
        }
        else
        {
            Entry *e = table.find(k);
            ASSERT_EQ(e != nullptr, model.count(k) == 1) << "step " << step << " key " << k;
            if (e)
                table.erase(e);
            model.erase(k);
        }
        ASSERT_EQ(table.entries(), model.size());
        ASSERT_LE(2 * table.entries(), table.slotCount());
    }
    // every key of the range answered at the end
    for (uint32_t k = 0; k < keyRange; ++k)
    {
        const Entry *e = table.find(k);
        const auto m = model.find(k);
        ASSERT_EQ(e != nullptr, m != model.end()) << "key " << k;
        if (e)
        {
            EXPECT_EQ(e->value, m->second);
        }
    }
}

// Insert, find and grow across many keys; keys whose hashes collide
// (a few low bits only, or one hash for all); home slots from the low or
// the high bits; with and without erases.
TEST(UT_FlatTable, AgreesWithAMapOverRandomRuns)
{
    checkAgainstModel<EntrySlots<32, false>>(20000, 60000, false, 1);
    checkAgainstModel<EntrySlots<32, false>>(3000, 60000, true, 2);
    checkAgainstModel<EntrySlots<32, true>>(20000, 60000, false, 3);
    checkAgainstModel<EntrySlots<32, true>>(3000, 60000, true, 4);
    checkAgainstModel<EntrySlots<3, false>>(600, 8000, true, 5);
    checkAgainstModel<EntrySlots<3, true>>(600, 8000, true, 6);
    checkAgainstModel<EntrySlots<0, false>>(200, 4000, true, 7);
    checkAgainstModel<EntrySlots<0, true>>(200, 4000, true, 8);
}

// Keys below 8 go home to slot 15 of 16, the others to slot 14.
struct LastSlots
{
    typedef Entry Slot;
    typedef uint32_t Key;
    static const bool theHighBits = false;
    static uint64_t hash(uint32_t k) { return k < 8 ? 15 : 14; }
    static uint32_t key(const Entry &e) { return e.key; }
    static bool holds(const Entry &e, uint32_t k) { return e.key == k; }
    static bool isEmpty(const Entry &e) { return e.key == ~0u; }
    static Entry empty() { return Entry{~0u, 0}; }
};

// Runs that wrap past the last slot: keys whose homes are the last slots
// are erased from the front, the middle and the end of their run.
TEST(UT_FlatTable, EraseWithinARunThatWraps)
{
    for (const std::vector<uint32_t> &order :
         {std::vector<uint32_t>{0, 1, 2, 10, 3}, std::vector<uint32_t>{1, 10, 3, 0, 2},
          std::vector<uint32_t>{3, 2, 10, 1, 0}})
        for (uint32_t gone : {0u, 1u, 2u, 3u, 10u})
        {
            UT_FlatTable<LastSlots> table(16);
            for (uint32_t k : order)
                EXPECT_TRUE(table.insert(Entry{k, int(k) * 3}).second);
            ASSERT_EQ(table.slotCount(), 16u);
            table.erase(table.find(gone));
            EXPECT_EQ(table.find(gone), nullptr);
            EXPECT_EQ(table.entries(), 4u);
            for (uint32_t k : order)
                if (k != gone)
                {
                    const Entry *e = table.find(k);
                    ASSERT_NE(e, nullptr) << "key " << k << " after erasing " << gone;
                    EXPECT_EQ(e->value, int(k) * 3);
                }
        }
}

// No memory before the first insert; the first takes the smallest size,
// growth doubles it; reserve makes room for that many at once so that
// inserting them grows nothing, and clear gives every slot back.
TEST(UT_FlatTable, SizesReserveAndClear)
{
    UT_FlatTable<EntrySlots<32, false>> table(16);
    EXPECT_EQ(table.slotCount(), 0u);
    EXPECT_EQ(table.find(5), nullptr);
    table.prefetch(5);
    table.insert(Entry{5, 1});
    EXPECT_EQ(table.slotCount(), 16u);
    for (uint32_t k = 0; k < 8; ++k)
        table.insert(Entry{100 + k, 2});
    // nine entries need 18 slots at most half full
    EXPECT_EQ(table.slotCount(), 32u);

    table.reserve(1000);
    EXPECT_EQ(table.slotCount(), 2048u);
    for (uint32_t k = 0; k < 991; ++k)
        table.insert(Entry{1000 + k, 3});
    EXPECT_EQ(table.entries(), 1000u);
    EXPECT_EQ(table.slotCount(), 2048u);
    // 2048 slots hold 1024 entries; the next one doubles them
    for (uint32_t k = 0; k < 24; ++k)
        table.insert(Entry{3000 + k, 3});
    EXPECT_EQ(table.slotCount(), 2048u);
    table.insert(Entry{5000, 4});
    EXPECT_EQ(table.slotCount(), 4096u);
    table.reserve(10);
    EXPECT_EQ(table.slotCount(), 4096u);
    ASSERT_NE(table.find(5), nullptr);
    EXPECT_EQ(table.find(5)->value, 1);

    table.clear();
    EXPECT_EQ(table.entries(), 0u);
    EXPECT_EQ(table.slotCount(), 0u);
    EXPECT_EQ(table.find(5), nullptr);
    EXPECT_TRUE(table.insert(Entry{5, 7}).second);
    EXPECT_EQ(table.slotCount(), 16u);
    EXPECT_EQ(table.find(5)->value, 7);
}

} // namespace
