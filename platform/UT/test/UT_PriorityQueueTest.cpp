/*
 * Pins down the exact array layout the queue's heap reaches after each insert and removal, then
 * checks serving order on many random keys. The first test replays tables of steps and compares
 * the whole array as a string of names, so a change in how ties are broken fails even when keys
 * still come out in order. The queue holds plain pointers, so the entries live in vectors that
 * outlast their use.
 */
#include "UT_PriorityQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Entry
{
    double key;
    char name;
};

// As the colliders order their queues: the smallest key is served first.
struct EntryCompare
{
    // The comparison is inverted: the entry with key 3 is "less" than the one with key 1, so key 1
    // rises to the head.
    static bool isLess(const Entry *a, const Entry *b) { return a->key > b->key; }
};

typedef UT_PriorityQueue<Entry *, EntryCompare, false> Queue;

// Spells the heap array in index order, not serving order; the children of index i sit at 2i+1 and
// 2i+2.
std::string
layout(const Queue &q)
{
    std::string s;
    for (unsigned i = 0; i < q.entries(); ++i)
        s += q(i)->name;
    return s;
}

struct Step
{
    char op;    // 'i': insert the entry named; 'r': remove at position pos
    char name;  // for 'i'
    unsigned pos; // for 'r'
    const char *expect; // the array afterwards
};

struct HeapCase
{
    const char *what;
    // Names must be unique within a case, since steps find their entry by name.
    std::vector<Entry> entries;
    std::vector<Step> steps;
};

TEST(UT_PriorityQueue, SiftRulesFixTheOrderOfEqualKeys)
{
    // In the last case, removing 'i' at position 3 moves 'f' (key 3) there under 'h' (key 5). It
    // is not sifted up, so the array is no longer a proper heap.
    const HeapCase cases[] = {
        {"an entry moves above a parent of equal key",
         {{5, 'A'}, {5, 'B'}, {5, 'C'}},
         {{'i', 'A', 0, "A"}, {'i', 'B', 0, "BA"}, {'i', 'C', 0, "CAB"}}},
        {"sift down takes the left child when both are better and equal",
         {{1, 'a'}, {3, 'b'}, {3, 'c'}, {5, 'd'}},
         {{'i', 'a', 0, "a"},
          {'i', 'b', 0, "ab"},
          {'i', 'c', 0, "abc"},
          {'i', 'd', 0, "abcd"},
          {'r', 0, 0, "bdc"},
          {'r', 0, 0, "cd"}}},
        {"an entry does not move below a child of equal key",
         {{1, 'p'}, {2, 'q'}, {2, 'r'}, {2, 's'}},
         {{'i', 'p', 0, "p"},
          {'i', 'q', 0, "pq"},
          {'i', 'r', 0, "pqr"},
          {'i', 's', 0, "psrq"},
          {'r', 0, 0, "qsr"}}},
        {"sift down follows the only better child, and the better of two",
         {{1, 'm'}, {4, 'L'}, {2, 'R'}, {7, 'U'}, {8, 'V'}, {4, 'W'}},
         {{'i', 'm', 0, "m"},
          {'i', 'L', 0, "mL"},
          {'i', 'R', 0, "mLR"},
          {'i', 'U', 0, "mLRU"},
          {'i', 'V', 0, "mLRUV"},
          {'i', 'W', 0, "mLRUVW"},
          {'r', 0, 0, "RLWUV"},
          {'r', 0, 1, "RUWV"}}},
        {"remove in the middle only sifts down",
         {{1, 'a'}, {5, 'h'}, {2, 'x'}, {6, 'i'}, {7, 'e'}, {3, 'f'}},
         {{'i', 'a', 0, "a"},
          {'i', 'h', 0, "ah"},
          {'i', 'x', 0, "ahx"},
          {'i', 'i', 0, "ahxi"},
          {'i', 'e', 0, "ahxie"},
          {'i', 'f', 0, "ahxief"},
          {'r', 0, 3, "ahxfe"},
          {'r', 0, 4, "ahxf"}}},
    };
    for (const HeapCase &c : cases)
    {
        // The table is const while the queue takes non-const pointers, hence a copy, which must
        // not be resized while queued.
        std::vector<Entry> entries = c.entries;
        Queue q;
        for (const Step &s : c.steps)
        {
            if (s.op == 'i')
            {
                Entry *e = nullptr;
                for (Entry &candidate : entries)
                    if (candidate.name == s.name)
                        e = &candidate;
                ASSERT_NE(e, nullptr);
                ASSERT_GE(q.insert(e), 0);
            }
            else
            {
                Entry *before = q(s.pos);
                EXPECT_EQ(q.remove(s.pos), before);
            }
            // Stops at the first mismatch, because later steps build on this layout.
            ASSERT_EQ(layout(q), s.expect) << c.what;
        }
    }
}

TEST(UT_PriorityQueue, ServesSmallestKeysFirstAndOwnsNothing)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 40);
    // Sized up front so that the queued addresses stay valid.
    std::vector<Entry> pool(2000);
    Queue q(4);
    for (size_t i = 0; i < pool.size(); ++i)
    {
        pool[i] = Entry{(double)pick(rng), 'x'};
        q.insert(&pool[i]);
    }
    EXPECT_EQ(q.entries(), pool.size());
    double last = -1;
    while (!q.isEmpty())
    {
        const Entry *head = q.head();
        Entry *e = q.remove();
        ASSERT_EQ(e, head);
        // With 2000 entries on 41 possible keys ties are certain, so keys may repeat but not fall.
        ASSERT_GE(e->key, last);
        last = e->key;
    }

    // Cutting a queue down to its head by removing its last entries keeps
    // the smallest key.
    for (size_t i = 0; i < 50; ++i)
        q.insert(&pool[i]);
    double smallest = 1e9;
    for (size_t i = 0; i < 50; ++i)
        smallest = std::min(smallest, pool[i].key);
    // Taking the last position leaves no gap to refill, so the sift-down-only rule cannot disturb
    // the order.
    while (q.entries() > 1)
        q.remove(q.entries() - 1);
    EXPECT_EQ(q.head()->key, smallest);
    q.clear();
    EXPECT_TRUE(q.isEmpty());
}

} // namespace
