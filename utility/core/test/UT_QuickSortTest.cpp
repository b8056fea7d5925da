/*
 * Checks the quick sort against an independent model of the algorithm, and quick select against
 * std::sort. refSort carries an index along with the keys, and refIndex returns it, so the tests
 * can demand the same permutation for ties and NaNs and not just sorted keys. The same model run
 * on LazyKey lets Adversary choose key values during the comparisons; adversarialKeys turns those
 * into real input for a sort on a thread with a small stack. The index from getIndex() belongs to
 * the sorter, so it is read right after the sort that filled it.
 */
#include "UT_QuickSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <pthread.h>
#include <random>
#include <vector>

namespace
{
// Reference model of the sort, step for step as the algorithm is defined:
// recursion on the left part, loop on the right.  Used to check that the
// sorter produces exactly the same permutation, and (with a lazily valued
// key type) to build inputs that drive the left recursion as deep as it goes.
template <typename K>
struct RefSeq
{
    // Both pointers are borrowed from the vectors in refIndex and must be advanced together.
    K *a;
    int *idx;
    // Keys and indexes move in step, so idx[k] stays the original position of the key now at a[k].
    void swap(size_t i, size_t j)
    {
        std::swap(a[i], a[j]);
        std::swap(idx[i], idx[j]);
    }
};

template <typename K>
void
refSort(RefSeq<K> s, size_t n, int depth, int &maxDepth)
{
    // Records the deepest level reached; the loop over right parts does not add to it.
    maxDepth = std::max(maxDepth, depth);
    for (;;)
    {
        K *a = s.a;
        if (n < 20)
        {
            // Insertion sort by neighbour swaps. The strict > stops at an equal key, so ties keep
            // their order; it also stops at a NaN, for which the comparison is false.
            for (size_t i = 1; i < n; ++i)
                for (size_t j = i; j > 0 && a[j - 1] > a[j]; --j)
                    s.swap(j - 1, j);
            return;
        }
        const size_t mid = (n - 1) / 2, last = n - 1;
        // Picks the median of the first, middle and last key, 0 meaning the first. For 5, 2, 3 the
        // first is at least the middle, the last is not below the middle, and 5 > 3, so the last
        // key, 3, is chosen. Three equal keys leave 0, so nothing is swapped.
        size_t med = 0;
        if (a[0] >= a[mid])
            med = a[last] < a[mid] ? mid : (a[0] > a[last] ? last : 0);
        else if (a[0] < a[last] && a[last] <= a[mid])
            med = last;
        else if (a[last] > a[mid])
            med = mid;
        if (med)
            s.swap(0, med);
        const K p = a[0];
        // Only a NaN differs from itself. No partition is possible around it, so the range is left
        // as it stands.
        if (!(p == p))
            return; // NaN pivot
        size_t i = 1;
        // a[i] is read before the bound is tested, which stays in range because i never passes n -
        // 1.
        while (a[i] <= p && i < n - 1)
            ++i;
        if (i == n - 1)
        {
            // No key before the last one stopped the scan, so only the last can exceed the pivot.
            // Walking back over keys not below the pivot finds where it belongs; reaching index 0
            // means the range is already in order.
            size_t j = n - 1;
            if (!(a[j] < p))
                for (; a[j] >= p; --j)
                    if (j == 0)
                        return;
            // The pivot lands at j and the keys from there on are final, so the loop goes on with
            // the first j keys.
            s.swap(0, j);
            n = j;
            continue;
        }
        size_t j = n - 1;
        // a[i] is the first key above the pivot. j comes down from the end, and each key not above
        // the pivot is swapped into slot i, after which i advances to the next larger key. When
        // they meet, keys 1 to i - 1 belong left and the rest right.
        while (j > i)
        {
            if (a[j] <= p)
            {
                s.swap(i, j);
                for (++i; i < j && a[i] <= p; ++i)
                {
                }
            }
            --j;
        }
        // Slot i - 1 holds the last key of the left group, so the swap puts the pivot in its final
        // place, and the left part is i - 1 keys long without it.
        s.swap(0, i - 1);
        refSort(s, i - 1, depth + 1, maxDepth);
        s = RefSeq<K>{s.a + i, s.idx + i};
        n -= i;
    }
}

// Takes the keys by value, so the caller's vector is untouched. Element k of the result is the
// original position of the key that ends at k.
template <typename K>
std::vector<int>
refIndex(std::vector<K> keys, int *maxDepth = nullptr)
{
    std::vector<int> idx(keys.size());
    std::iota(idx.begin(), idx.end(), 0);
    int depth = 0;
    refSort(RefSeq<K>{keys.data(), idx.data()}, keys.size(), 0, depth);
    if (maxDepth)
        *maxDepth = depth;
    return idx;
}

// Lazily valued key: values are fixed only when a comparison needs them,
// each new one below all fixed so far, so pivots come out large and the
// left parts long.
struct Adversary
{
    // GAS marks a key whose value is still undecided.
    std::vector<long> value;
    long next;
    // The last undecided key that met a decided one. It is probably the pivot, so it is the one to
    // be fixed when two undecided keys meet.
    int candidate = 0;
    static constexpr long GAS = std::numeric_limits<long>::max();
    explicit Adversary(size_t n) : value(n, GAS), next(long(n) - 1) {}
    // At least one side is decided after the first step. An undecided key then reads as -1, below
    // the decided values, which run from n - 1 down to 0. The answer stays true later, because
    // whatever value that key gets will be below those already given out.
    int compare(int x, int y)
    {
        if (value[x] == GAS && value[y] == GAS)
            value[x == candidate ? x : y] = next--;
        if (value[x] == GAS)
            candidate = x;
        else if (value[y] == GAS)
            candidate = y;
        const long vx = value[x] == GAS ? -1 : value[x];
        const long vy = value[y] == GAS ? -1 : value[y];
        return (vx > vy) - (vx < vy);
    }
};
// The comparison operators take no extra argument, so they reach the adversary through this
// pointer; it must be set before any LazyKey is compared.
Adversary *theAdversary = nullptr;

struct LazyKey
{
    int id;
    // Comparing can fix a value, so the keys depend on the exact sequence of comparisons the model
    // makes.
    friend bool operator<(LazyKey a, LazyKey b) { return theAdversary->compare(a.id, b.id) < 0; }
    friend bool operator<=(LazyKey a, LazyKey b) { return theAdversary->compare(a.id, b.id) <= 0; }
    friend bool operator>(LazyKey a, LazyKey b) { return theAdversary->compare(a.id, b.id) > 0; }
    friend bool operator>=(LazyKey a, LazyKey b) { return theAdversary->compare(a.id, b.id) >= 0; }
    friend bool operator==(LazyKey, LazyKey) { return true; } // no NaN here
};

std::vector<uint32>
adversarialKeys(size_t n)
{
    Adversary adv(n);
    theAdversary = &adv;
    std::vector<LazyKey> keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i].id = int(i);
    int depth = 0;
    refIndex(keys, &depth);
    // The adversary is a local variable, so the pointer must not outlive this call.
    theAdversary = nullptr;
    std::vector<uint32> out(n);
    // Keys left undecided were never compared with each other, so they can take the remaining low
    // values in any order. The result holds each number from 0 to n - 1 exactly once.
    for (size_t i = 0; i < n; ++i)
        out[i] = uint32(adv.value[i] == Adversary::GAS ? adv.next-- : adv.value[i]);
    return out;
}

// Returns void because the ASSERT macros leave the function with a plain return.
template <typename K>
void
expectSortedWithIndex(const std::vector<K> &orig, const K *keys, const UT_IntArray &index)
{
    ASSERT_EQ(index.entries(), orig.size());
    // Catches an index that names one position twice, which would still pass the range check.
    std::vector<bool> seen(orig.size());
    for (unsigned k = 0; k < orig.size(); ++k)
    {
        const int from = index(k);
        ASSERT_TRUE(from >= 0 && size_t(from) < orig.size());
        ASSERT_FALSE(seen[from]);
        seen[from] = true;
        // Compares bytes, so a -0.0f that came back as 0.0f, or was traded for one, is noticed
        // although the two compare equal.
        ASSERT_EQ(std::memcmp(&keys[k], &orig[from], sizeof(K)), 0);
        if (k)
        {
            ASSERT_LE(keys[k - 1], keys[k]);
        }
    }
}

struct Record12
{
    float key;
    int a, b;
};
} // namespace

TEST(UT_QuickSort, SmallAndEmpty)
{
    UT_QuickSort qs;
    // The third argument asks for the index; an empty sort must accept a null key pointer.
    qs.sort(static_cast<unsigned *>(nullptr), 0, 1);
    EXPECT_EQ(qs.getIndex().entries(), 0u);
    EXPECT_EQ(qs.getIndex().array(), nullptr);

    unsigned one = 7;
    qs.sort(&one, 1, 1);
    EXPECT_EQ(one, 7u);
    EXPECT_EQ(qs.getIndex()(0), 0);

    // The index is sized exactly to each sort, and freed at 0.
    std::vector<unsigned> ten(10, 3);
    qs.sort(ten.data(), 10, 1);
    EXPECT_EQ(qs.getIndex().capacity(), 10u);
    qs.sort(ten.data(), 4, 1);
    EXPECT_EQ(qs.getIndex().capacity(), 4u);
    qs.sort(ten.data(), 0, 1);
    EXPECT_EQ(qs.getIndex().array(), nullptr);
}

TEST(UT_QuickSort, SignedAndUnsignedKeys)
{
    UT_QuickSort qs;
    unsigned keys[2] = {0xFFFFFFFFu, 1};
    qs.sort(keys, 2);
    EXPECT_EQ(keys[0], 1u);
    EXPECT_EQ(keys[1], 0xFFFFFFFFu);
    // With the fourth argument true the same bits are read as signed, so 0xFFFFFFFF is -1 and
    // comes before 1.
    qs.sort(keys, 2, 0, true);
    EXPECT_EQ(keys[0], 0xFFFFFFFFu);
    EXPECT_EQ(keys[1], 1u);
}

TEST(UT_QuickSort, IndexRecordsPermutation)
{
    UT_QuickSort qs;
    unsigned keys[3] = {30, 10, 20};
    qs.sort(keys, 3, 1);
    EXPECT_EQ(keys[0], 10u);
    EXPECT_EQ(keys[1], 20u);
    EXPECT_EQ(keys[2], 30u);
    // The index maps a new position to the old one: 10 came from slot 1, 20 from slot 2 and 30
    // from slot 0.
    EXPECT_EQ(qs.getIndex()(0), 1);
    EXPECT_EQ(qs.getIndex()(1), 2);
    EXPECT_EQ(qs.getIndex()(2), 0);
}

TEST(UT_QuickSort, InsertionRangeKeepsEqualKeysInOrder)
{
    std::vector<unsigned> keys{2, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 1};
    // 19 is the longest range the model hands to insertion sort, the only step where ties are sure
    // to keep their order.
    ASSERT_EQ(keys.size(), 19u);
    UT_QuickSort qs;
    qs.sort(keys.data(), 19, 1);
    for (unsigned k = 1; k < 19; ++k)
        if (keys[k] == keys[k - 1])
        {
            EXPECT_LT(qs.getIndex()(k - 1), qs.getIndex()(k));
        }
}

TEST(UT_QuickSort, SamePermutationAsDefinedAlgorithm)
{
    std::mt19937 rng(1234);
    // The sizes lie on both sides of the cutoff at 20, then grow until there are many partitions.
    for (unsigned n : {19u, 20u, 21u, 40u, 333u, 5000u})
    {
        // A range of 3 gives long runs of ties, and 0 stands for unrestricted 32-bit keys.
        for (unsigned range : {3u, 50u, 0u})
        {
            std::vector<unsigned> u(n);
            for (unsigned &k : u)
                k = range ? rng() % range : rng();
            std::vector<int32> s(u.begin(), u.end());
            // Shifts the keys around zero: range 3 gives -1, 0 and 1.
            for (int32 &k : s)
                k -= int32(range / 2);
            std::vector<float> f(n);
            // Zeros at odd positions become -0.0f, equal in comparisons but different in bits, so
            // a wrong choice among ties shows.
            for (unsigned i = 0; i < n; ++i)
                f[i] = (s[i] == 0 && (i & 1)) ? -0.0f : float(s[i]) * 0.5f;

            UT_QuickSort qs;
            std::vector<unsigned> uk = u;
            qs.sort(uk.data(), n, 1);
            expectSortedWithIndex(u, uk.data(), qs.getIndex());
            EXPECT_EQ(std::vector<int>(qs.getIndex().array(), qs.getIndex().array() + n),
                      refIndex(u))
                << "unsigned n=" << n;

            std::vector<int32> sk = s;
            // Signed keys go through the unsigned pointer, with the last argument selecting signed
            // order.
            qs.sort(reinterpret_cast<unsigned *>(sk.data()), n, 1, true);
            expectSortedWithIndex(s, sk.data(), qs.getIndex());
            EXPECT_EQ(std::vector<int>(qs.getIndex().array(), qs.getIndex().array() + n),
                      refIndex(s))
                << "signed n=" << n;

            std::vector<float> fk = f;
            qs.sort(fk.data(), n, 1);
            expectSortedWithIndex(f, fk.data(), qs.getIndex());
            EXPECT_EQ(std::vector<int>(qs.getIndex().array(), qs.getIndex().array() + n),
                      refIndex(f))
                << "float n=" << n;

            // Without the index the keys end the same way.
            std::vector<unsigned> plain = u;
            qs.sort(plain.data(), n);
            EXPECT_EQ(plain, uk);
            std::vector<float> fplain = f;
            qs.sort(fplain.data(), n);
            EXPECT_EQ(std::memcmp(fplain.data(), fk.data(), n * sizeof(float)), 0);
        }
    }
}

TEST(UT_QuickSort, NanKeysFollowDefinedAlgorithm)
{
    // The order that NaNs leave is the algorithm's own: every form must
    // reproduce it exactly.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 rng(99);
    for (unsigned n : {30u, 257u, 4000u})
    {
        std::vector<float> f(n);
        for (float &k : f)
            k = (rng() % 13 == 0) ? nan : float(int(rng() % 64) - 32);
        std::vector<int> ref = refIndex(f);
        // Results with NaNs cannot be checked for ascending order, so the input is rearranged by
        // the model's index. The check is then by bytes, since a NaN does not equal itself.
        std::vector<float> expected(n);
        for (unsigned k = 0; k < n; ++k)
            expected[k] = f[ref[k]];

        UT_QuickSort qs;
        std::vector<float> withIndex = f, plain = f;
        qs.sort(withIndex.data(), n, 1);
        qs.sort(plain.data(), n);
        EXPECT_EQ(std::vector<int>(qs.getIndex().array(), qs.getIndex().array() + n), ref);
        EXPECT_EQ(std::memcmp(withIndex.data(), expected.data(), n * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(plain.data(), expected.data(), n * sizeof(float)), 0) << n;
    }
}

TEST(UT_QuickSort, AllEqualKeysMoveNothing)
{
    // In the model, equal keys give no median swap, the forward scan reaches the end and the
    // backward walk reaches index 0, so it returns without a single move.
    std::vector<float> keys(1000, 2.5f);
    UT_QuickSort qs;
    qs.sort(keys.data(), 1000, 1);
    for (unsigned k = 0; k < 1000; ++k)
        ASSERT_EQ(qs.getIndex()(k), int(k));
}

TEST(UT_QuickSort, NanPivotLeavesRangeAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> keys(25);
    for (unsigned i = 0; i < 25; ++i)
        keys[i] = float(25 - i);
    // 0, 12 and 24 are the three pivot candidates for 25 keys, as (25 - 1) / 2 is 12, so the pivot
    // is a NaN whichever is chosen.
    keys[0] = keys[12] = keys[24] = nan;
    std::vector<float> before = keys;
    UT_QuickSort qs;
    qs.sort(keys.data(), 25);
    EXPECT_EQ(std::memcmp(keys.data(), before.data(), sizeof(float) * 25), 0);

    // A NaN elsewhere does not hang or overrun the sort.
    std::mt19937 rng(9);
    std::vector<float> mixed(3000);
    for (float &k : mixed)
        k = (rng() % 17 == 0) ? nan : float(rng() % 1000);
    qs.sort(mixed.data(), unsigned(mixed.size()));
}

TEST(UT_QuickSort, RecordsMoveWhole)
{
    std::mt19937 rng(2);
    std::vector<Record12> recs(500);
    // b is three times a, so a record pieced together from two others would be noticed.
    for (unsigned i = 0; i < recs.size(); ++i)
        recs[i] = {float(int(rng() % 200) - 100) * 0.25f, int(i), int(i) * 3};
    UT_QuickSort qs;
    qs.sort(recs.data(), sizeof(Record12), unsigned(recs.size()), UT_QuickSort::KEY_FLOAT);
    for (unsigned i = 0; i < recs.size(); ++i)
    {
        EXPECT_EQ(recs[i].b, recs[i].a * 3);
        if (i)
        {
            EXPECT_LE(recs[i - 1].key, recs[i].key);
        }
    }

    // Records end in the same order as the keys-with-index form.
    std::vector<float> keys;
    std::vector<Record12> dup(700);
    for (unsigned i = 0; i < dup.size(); ++i)
    {
        // Only 9 distinct keys among 700 records, and a holds the original position, so the order
        // of ties can be compared with the model's index.
        dup[i] = {float(int(rng() % 9)), int(i), 0};
        keys.push_back(dup[i].key);
    }
    qs.sort(dup.data(), sizeof(Record12), unsigned(dup.size()), UT_QuickSort::KEY_FLOAT);
    const std::vector<int> ref = refIndex(keys);
    for (unsigned i = 0; i < dup.size(); ++i)
        ASSERT_EQ(dup[i].a, ref[i]);

    // Odd sizes (unaligned keys), signed and unsigned keys.
    for (int type : {UT_QuickSort::KEY_INT, UT_QuickSort::KEY_UINT})
    {
        // With 7-byte records most keys are not aligned for a 4-byte integer, hence the memcpy
        // calls here.
        const unsigned size = 7, n = 300;
        std::vector<unsigned char> buf(size * n);
        for (unsigned i = 0; i < n; ++i)
        {
            int32 key = int32(rng() % 1000) - 500;
            std::memcpy(&buf[i * size], &key, 4);
            // The trailing bytes are derived from the key, so they show whether the record moved
            // along with it.
            buf[i * size + 4] = uint8(key);
            buf[i * size + 6] = uint8(key >> 8);
        }
        qs.sort(buf.data(), size, n, type);
        for (unsigned i = 0; i < n; ++i)
        {
            int32 key;
            std::memcpy(&key, &buf[i * size], 4);
            EXPECT_EQ(buf[i * size + 4], uint8(key));
            EXPECT_EQ(buf[i * size + 6], uint8(key >> 8));
            if (i)
            {
                int32 prev;
                std::memcpy(&prev, &buf[(i - 1) * size], 4);
                if (type == UT_QuickSort::KEY_INT)
                {
                    EXPECT_LE(prev, key);
                }
                else
                {
                    // Read as unsigned, the negative keys sort after the others: -1 becomes
                    // 0xFFFFFFFF.
                    EXPECT_LE(uint32(prev), uint32(key));
                }
            }
        }
    }

    // Records too small to hold a key are left alone.
    unsigned char tiny[6] = {3, 2, 1, 0, 9, 8};
    qs.sort(tiny, 2, 3, UT_QuickSort::KEY_INT);
    EXPECT_EQ(tiny[0], 3);
    EXPECT_EQ(tiny[5], 8);
}

namespace
{
struct StackSortJob
{
    std::vector<uint32> keys;
};

// Thread entry point. It sorts the caller's keys in place, so the caller must keep the job alive
// and join before reading them.
void *
sortOnSmallStack(void *arg)
{
    StackSortJob *job = static_cast<StackSortJob *>(arg);
    UT_QuickSort qs;
    qs.sort(job->keys.data(), unsigned(job->keys.size()));
    return nullptr;
}
} // namespace

TEST(UT_QuickSort, AdversarialInputStaysShallow)
{
    // This input makes almost every partition leave all but a few elements
    // on the left; recursing there would need thousands of frames.
    const size_t n = 6000;
    StackSortJob job{adversarialKeys(n)};
    int refDepth = 0;
    refIndex(job.keys, &refDepth);
    // Confirms that the input really is deep for the model, over 2000 levels, before the sorter's
    // result is given any meaning.
    ASSERT_GT(refDepth, int(n / 3));

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 64 KB over 2000 levels would leave about 32 bytes a frame, so plain left recursion could not
    // finish on this stack.
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, sortOnSmallStack, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);

    // The keys are a permutation of 0 to n - 1, so each sorted key equals its position.
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(job.keys[i], uint32(i));
}

TEST(UTquickSelect, Ints)
{
    auto cmp = [](int a, int b) { return (a > b) - (a < b); };
    int v[4] = {5, 3, 9, 1};
    UTquickSelect(v, 4, 0, cmp);
    EXPECT_EQ(v[0], 1);

    int two[2] = {8, 2};
    // k = 1 of two places the larger key last, which also fixes the other one.
    UTquickSelect(two, 2, 1, cmp);
    EXPECT_EQ(two[0], 2);
    EXPECT_EQ(two[1], 8);

    EXPECT_EQ(UTquickSelect(static_cast<int *>(nullptr), 0, 0, cmp), 0);

    std::mt19937 rng(77);
    for (unsigned n : {1u, 3u, 10u, 101u, 1000u})
    {
        std::vector<int> base(n);
        // Drawing n values from about n / 2 choices forces duplicates for all but the smallest n.
        for (int &x : base)
            x = int(rng() % (n / 2 + 1));
        std::vector<int> sorted = base;
        std::sort(sorted.begin(), sorted.end());
        for (unsigned k = 0; k < n; k += std::max(1u, n / 17))
        {
            // Selection reorders its input, so each k starts from a fresh copy.
            std::vector<int> a = base;
            UTquickSelect(a.data(), n, k, cmp);
            ASSERT_EQ(a[k], sorted[k]) << "n=" << n << " k=" << k;
            // Neither side needs to be sorted; selection only promises that nothing before k is
            // larger and nothing after it smaller.
            for (unsigned i = 0; i < n; ++i)
                ASSERT_TRUE(i < k ? a[i] <= a[k] : a[i] >= a[k]);
        }
    }
}

TEST(UTquickSelect, LargeRecords)
{
    struct Big
    {
        int key;
        char payload[600];
    };
    std::mt19937 rng(4);
    std::vector<Big> recs(200);
    for (Big &b : recs)
    {
        b.key = int(rng() % 1000);
        // Fills the payload with a byte derived from the key, so checking its last byte shows that
        // the far end of the 604-byte record moved too.
        std::memset(b.payload, b.key & 0x7F, sizeof(b.payload));
    }
    std::vector<int> keys;
    for (const Big &b : recs)
        keys.push_back(b.key);
    std::sort(keys.begin(), keys.end());
    auto cmp = [](const void *a, const void *b) {
        const int x = static_cast<const Big *>(a)->key, y = static_cast<const Big *>(b)->key;
        return (x > y) - (x < y);
    };
    UTquickSelect(recs.data(), unsigned(recs.size()), 150, sizeof(Big), cmp);
    EXPECT_EQ(recs[150].key, keys[150]);
    for (unsigned i = 0; i < recs.size(); ++i)
    {
        EXPECT_EQ(recs[i].payload[599], char(recs[i].key & 0x7F));
        EXPECT_TRUE(i < 150 ? recs[i].key <= recs[150].key : recs[i].key >= recs[150].key);
    }
}
