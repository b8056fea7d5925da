/*
 * Sorts 32-bit signed, unsigned or float keys in ascending order, and selects the k-th smallest
 * element by a caller's comparison. The sort members choose an adapter for the data layout (bare
 * keys, keys with an index, or whole records), and the template utQuickSort does the work through
 * it. It partitions with utPartitionBlocks, which first counts by way of countNotAbove, and leaves
 * short ranges to the adapter's insertionSort. Equal keys may change their relative order.
 * UTquickSelect stands apart, with its own partition loops and utSwapRecords for records.
 */
#include "UT_QuickSort.h"
#include "UT_MemoryErrorHandler.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Ranges shorter than this are insertion-sorted.
const size_t theInsertionCutoff = 20;

// Number of elements <= p in a[0, n).
template <typename K>
inline size_t
utCountNotAbove(const K *a, size_t n, K p)
{
    size_t c0 = 0, c1 = 0, c2 = 0, c3 = 0, i = 0;
    for (; i + 4 <= n; i += 4)
    {
        c0 += a[i] <= p;
        c1 += a[i + 1] <= p;
        c2 += a[i + 2] <= p;
        c3 += a[i + 3] <= p;
    }
    for (; i < n; ++i)
        c0 += a[i] <= p;
    return c0 + c1 + c2 + c3;
}

#if defined(__SSE2__)
// A true comparison gives a lane of all ones, which is -1 as an integer, so adding the masks
// counts hits downward. NaN lanes come out false, as they do in the scalar loop for the last n % 8
// elements.
template <>
inline size_t
utCountNotAbove<float>(const float *a, size_t n, float p)
{
    const __m128 vp = _mm_set1_ps(p);
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
    size_t i = 0, c = 0;
    while (i + 8 <= n)
    {
        // Each lane counts down by one per hit; flush before it can wrap.
        const size_t stop = std::min(n & ~size_t(7), i + (size_t(1) << 30));
        // 2^30 elements at 8 a step are 2^27 steps, so no lane falls below -2^27 and the sum of
        // both accumulators stays within -2^28, inside an int32.
        for (; i < stop; i += 8)
        {
            acc0 = _mm_add_epi32(acc0, _mm_castps_si128(_mm_cmple_ps(_mm_loadu_ps(a + i), vp)));
            acc1 = _mm_add_epi32(acc1, _mm_castps_si128(_mm_cmple_ps(_mm_loadu_ps(a + i + 4), vp)));
        }
        alignas(16) int32 lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm_add_epi32(acc0, acc1));
        // Lanes of -2, -1, 0 and -3 add 6 to c.
        c += size_t(-(int64(lanes[0]) + lanes[1] + lanes[2] + lanes[3]));
        acc0 = acc1 = _mm_setzero_si128();
    }
    for (; i < n; ++i)
        c += a[i] <= p;
    return c;
}

// SSE2 has no integer <=, so the elements above p are counted and taken from the number examined:
// 8 examined with 3 above give 5.
template <>
inline size_t
utCountNotAbove<int32>(const int32 *a, size_t n, int32 p)
{
    // x <= p  <=>  !(x > p)
    const __m128i vp = _mm_set1_epi32(p);
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
    size_t i = 0, above = 0;
    while (i + 8 <= n)
    {
        const size_t stop = std::min(n & ~size_t(7), i + (size_t(1) << 30));
        for (; i < stop; i += 8)
        {
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i + 4));
            acc0 = _mm_add_epi32(acc0, _mm_cmpgt_epi32(x0, vp));
            acc1 = _mm_add_epi32(acc1, _mm_cmpgt_epi32(x1, vp));
        }
        alignas(16) int32 lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm_add_epi32(acc0, acc1));
        above += size_t(-(int64(lanes[0]) + lanes[1] + lanes[2] + lanes[3]));
        acc0 = acc1 = _mm_setzero_si128();
    }
    size_t c = i - above;
    for (; i < n; ++i)
        c += a[i] <= p;
    return c;
}

template <>
inline size_t
utCountNotAbove<uint32>(const uint32 *a, size_t n, uint32 p)
{
    // Unsigned order is signed order with the top bit flipped.
    const __m128i bias = _mm_set1_epi32(int32(0x80000000u));
    // The flip turns 0 into the lowest int32 and 0xffffffff into the highest, so the signed
    // greater-than gives the unsigned answer. Pivot and elements have to be flipped alike.
    const __m128i vp = _mm_set1_epi32(int32(p ^ 0x80000000u));
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
    size_t i = 0, above = 0;
    while (i + 8 <= n)
    {
        const size_t stop = std::min(n & ~size_t(7), i + (size_t(1) << 30));
        for (; i < stop; i += 8)
        {
            const __m128i x0 = _mm_xor_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)), bias);
            const __m128i x1 = _mm_xor_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i + 4)), bias);
            acc0 = _mm_add_epi32(acc0, _mm_cmpgt_epi32(x0, vp));
            acc1 = _mm_add_epi32(acc1, _mm_cmpgt_epi32(x1, vp));
        }
        alignas(16) int32 lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm_add_epi32(acc0, acc1));
        above += size_t(-(int64(lanes[0]) + lanes[1] + lanes[2] + lanes[3]));
        acc0 = acc1 = _mm_setzero_si128();
    }
    size_t c = i - above;
    for (; i < n; ++i)
        c += a[i] <= p;
    return c;
}
#endif

// Step 5 without branches on the data: the boundary is counted first, then
// the elements > p left of it and the elements <= p right of it are
// gathered block by block (left scanning forward, right scanning backward)
// and swapped pairwise in that order.  That is exactly the pairing the two
// scans of the plain loop make, so the result is the same.
template <typename Seq, typename K>
inline size_t
utPartitionBlocks(Seq &s, size_t i, size_t n, K p)
{
    // Slot 0 holds the pivot, so counting starts at 1; slots below boundary will end up with keys
    // <= p. The caller passes the first i whose key is not <= p, so i cannot exceed boundary.
    const size_t boundary = 1 + s.countNotAbove(1, n - 1, p);
    // Offsets within a block run to 127 and are kept in a uint8, so a block may not exceed 256.
    const size_t B = 128;
    uint8 offL[B], offR[B];
    size_t l = i, r = n; // next unscanned: l forward, r - 1 backward
    size_t nl = 0, nr = 0, sl = 0, sr = 0, baseL = 0, baseR = 0;
    for (;;)
    {
        if (nl == 0 && l < boundary)
        {
            const size_t len = std::min(B, boundary - l);
            baseL = l;
            sl = 0;
            for (size_t k = 0; k < len; ++k)
            {
                offL[nl] = uint8(k);
                // The offset is stored each time, but nl moves only for a misplaced key, so an
                // unwanted offset is overwritten. Testing !(key <= p) rather than key > p sends a
                // NaN right, in agreement with the count.
                nl += !(s.key(baseL + k) <= p);
            }
            l += len;
        }
        if (nr == 0 && r > boundary)
        {
            const size_t len = std::min(B, r - boundary);
            baseR = r - 1;
            sr = 0;
            for (size_t k = 0; k < len; ++k)
            {
                offR[nr] = uint8(k);
                nr += s.key(baseR - k) <= p;
            }
            r -= len;
        }
        const size_t m = std::min(nl, nr);
        if (m == 0)
        {
            // Both sides hold the same number of misplaced elements, so one
            // side running dry means everything is in place.
            if ((nl == 0 && l >= boundary) || (nr == 0 && r <= boundary))
                return boundary;
            // The empty side still has unscanned keys and is refilled on the next pass, while
            // offsets left over on the other side stay listed.
            continue;
        }
        // With baseL 5 and offset 3 against baseR 40 and offset 2, slots 8 and 38 trade places.
        for (size_t k = 0; k < m; ++k)
            s.swap(baseL + offL[sl + k], baseR - offR[sr + k]);
        nl -= m;
        nr -= m;
        sl += m;
        sr += m;
    }
}

// Keys alone.
template <typename K>
struct utKeys
{
    typedef K Key;
    K *a;

    K key(size_t i) const { return a[i]; }
    void swap(size_t i, size_t j)
    {
        const K t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
    utKeys sub(size_t off) const { return {a + off}; }
    size_t countNotAbove(size_t from, size_t n, K p) const
    { return utCountNotAbove(a + from, n, p); }

    // Each element moves left past every element strictly greater than it.
    void insertionSort(size_t n)
    {
        for (size_t i = 1; i < n; ++i)
        {
            const K v = a[i];
            size_t j = i;
            // For {3, 5, 1} the 1 is below a[0], so both earlier keys shift right in one memmove
            // and it lands in slot 0.
            if (isTotal() && v < a[0])
            {
                // With a total order the prefix is sorted: v goes first.
                std::memmove(a + 1, a, sizeof(K) * i);
                j = 0;
            }
            else if (isTotal())
            {
                // Here a[0] <= v, so the scan stops at slot 1 at the latest and needs no bound
                // check.
                for (; a[j - 1] > v; --j)
                    a[j] = a[j - 1];
            }
            else
            {
                // Floats skip the test against a[0], and a NaN can leave the prefix unordered, so
                // j itself has to be bounded.
                for (; j > 0 && a[j - 1] > v; --j)
                    a[j] = a[j - 1];
            }
            a[j] = v;
        }
    }
    static constexpr bool isTotal() { return !std::is_floating_point<K>::value; }
};

// Keys with the permutation index.
template <typename K>
struct utKeysIndexed
{
    typedef K Key;
    K *a;
    // Runs parallel to a: a key and its index move together, so idx[i] keeps belonging to a[i].
    int *idx;

    K key(size_t i) const { return a[i]; }
    void swap(size_t i, size_t j)
    {
        const K t = a[i];
        a[i] = a[j];
        a[j] = t;
        const int ti = idx[i];
        idx[i] = idx[j];
        idx[j] = ti;
    }
    utKeysIndexed sub(size_t off) const { return {a + off, idx + off}; }
    size_t countNotAbove(size_t from, size_t n, K p) const
    { return utCountNotAbove(a + from, n, p); }

    void insertionSort(size_t n)
    {
        for (size_t i = 1; i < n; ++i)
        {
            const K v = a[i];
            const int vi = idx[i];
            size_t j = i;
            for (; j > 0 && a[j - 1] > v; --j)
            {
                a[j] = a[j - 1];
                idx[j] = idx[j - 1];
            }
            a[j] = v;
            idx[j] = vi;
        }
    }
};

// Fixed-size records keyed by their first 32-bit word.
template <typename K>
struct utRecords
{
    typedef K Key;
    char *base;
    size_t size;
    // Room for one record, owned by the caller. Its contents matter only during a single swap or
    // insertion, so sub-ranges can share it.
    char *scratch;

    char *rec(size_t i) const { return base + i * size; }
    K key(size_t i) const
    {
        // Read with memcpy because a record size need not be a multiple of 4, which can leave keys
        // unaligned.
        K k;
        std::memcpy(&k, rec(i), sizeof(K));
        return k;
    }
    void swap(size_t i, size_t j)
    {
        std::memcpy(scratch, rec(i), size);
        std::memcpy(rec(i), rec(j), size);
        std::memcpy(rec(j), scratch, size);
    }
    utRecords sub(size_t off) const { return {rec(off), size, scratch}; }
    size_t countNotAbove(size_t from, size_t n, K p) const
    {
        size_t c = 0;
        for (size_t k = from; k < from + n; ++k)
            c += key(k) <= p;
        return c;
    }

    void insertionSort(size_t n)
    {
        for (size_t i = 1; i < n; ++i)
        {
            const K v = key(i);
            size_t j = i;
            while (j > 0 && key(j - 1) > v)
                --j;
            if (j == i)
                continue;
            // The slot is found first, so the records in between shift as one block: size 12, i 5
            // and j 2 move 36 bytes up by 12. The ranges can overlap, hence memmove.
            std::memcpy(scratch, rec(i), size);
            std::memmove(rec(j + 1), rec(j), (i - j) * size);
            std::memcpy(rec(j), scratch, size);
        }
    }
};

template <typename K>
inline bool
utIsNan(K k)
{
    return k != k;
}

// Quicksort: median-of-three pivot kept at the front.  The smaller part is
// sorted by recursion and the larger by the loop, so the depth stays below
// log2(n) whatever the input.
template <typename Seq>
void
utQuickSort(Seq s, size_t n)
{
    typedef typename Seq::Key K;
    for (;;)
    {
        // Takes n of 0 and 1 too, where insertionSort does nothing, so the code below has at least
        // 20 keys and three distinct sample positions.
        if (n < theInsertionCutoff)
        {
            s.insertionSort(n);
            return;
        }

        const size_t mid = (n - 1) / 2, last = n - 1;
        {
            const K f = s.key(0), m = s.key(mid), l = s.key(last);
            size_t med = 0;
            // Finds which of front, middle and last holds the median; med 0 means the front does.
            // For keys 9, 4, 7 the first branch applies, and as 7 is not below 4 but 9 is above 7,
            // last is chosen.
            if (f >= m)
            {
                if (l < m)
                    med = mid;
                else if (f > l)
                    med = last;
            }
            else
            {
                if (f < l && l <= m)
                    med = last;
                else if (l > m)
                    med = mid;
            }
            if (med)
                s.swap(0, med);
        }
        const K p = s.key(0);
        // Comparisons with a NaN pivot are false, which gives nothing to partition by; the range
        // keeps the order it has.
        if (utIsNan(p))
            return;

        size_t i = 1;
        while (i < last && s.key(i) <= p)
            ++i;

        if (i == last)
        {
            // Everything between the ends is <= p.
            size_t j = last;
            // If the last key is below p, the pivot goes to the end. Otherwise j walks back over
            // keys >= p: with p 5 and a tail of 2, 5, 5, 9 it stops at the 2. What lies behind j
            // is already in order, so after the swap only the first j keys remain.
            if (!(s.key(j) < p))
            {
                while (s.key(j) >= p)
                {
                    if (j == 0)
                        return; // all equal to p
                    --j;
                }
            }
            s.swap(0, j);
            n = j;
            continue;
        }

        i = utPartitionBlocks(s, i, n, p);
        // [0, i) <= p, [i, n) > p; the pivot ends at i - 1.
        s.swap(0, i - 1);
        // The pivot at i - 1 is in its final place and belongs to neither part. With n 100 and i
        // 31 the parts have 30 and 69 keys: the first is recursed into, and the loop goes on from
        // slot 31.
        const size_t nl = i - 1, nr = n - i;
        if (nl < nr)
        {
            utQuickSort(s, nl);
            s = s.sub(i);
            n = nr;
        }
        else
        {
            utQuickSort(s.sub(i), nr);
            n = nl;
        }
    }
}

// Swaps two records of size bytes without a record-sized buffer.
inline void
utSwapRecords(char *a, char *b, size_t size)
{
    // Larger records go in pieces: 600 bytes take 256, 256 and 88.
    char buf[256];
    while (size)
    {
        const size_t c = size < sizeof(buf) ? size : sizeof(buf);
        std::memcpy(buf, a, c);
        std::memcpy(a, b, c);
        std::memcpy(b, buf, c);
        a += c;
        b += c;
        size -= c;
    }
}
} // namespace

UT_QuickSort::UT_QuickSort()
{
}

UT_QuickSort::~UT_QuickSort()
{
}

void
UT_QuickSort::initIndex(unsigned count)
{
    myIndex.resize(count);
    myIndex.entries(count);
    int *idx = myIndex.array();
    // Starting from the identity, entry i ends as the former position of the key now at i: keys
    // {30, 10, 20} leave 1, 2, 0.
    for (unsigned i = 0; i < count; ++i)
        idx[i] = int(i);
}

UT_QuickSort &
UT_QuickSort::sort(unsigned int *keys, unsigned count, int withIndex, bool signedKeys)
{
    if (withIndex)
    {
        initIndex(count);
        // The bits stay the same and only the order differs: 0xffffffff sorts first as signed and
        // last as unsigned.
        if (signedKeys)
            srecurse(reinterpret_cast<int32 *>(keys), myIndex.array(), count);
        else
            urecurse(keys, myIndex.array(), count);
    }
    else if (signedKeys)
        srecurse(reinterpret_cast<int32 *>(keys), count);
    else
        urecurse(keys, count);
    return *this;
}

UT_QuickSort &
UT_QuickSort::sort(float *keys, unsigned count, int withIndex)
{
    if (withIndex)
    {
        initIndex(count);
        frecurse(keys, myIndex.array(), count);
    }
    else
        frecurse(keys, count);
    return *this;
}

UT_QuickSort &
UT_QuickSort::sort(void *records, unsigned recordSize, unsigned count, int keyType)
{
    // The key is the first 32-bit word: smaller records have none.
    if (count < 2 || recordSize < 4 || keyType < KEY_INT || keyType > KEY_FLOAT)
        return *this;
    // One scratch record serves the whole sort. If it cannot be allocated, the error is reported
    // and the records stay as they were.
    char *scratch = new (std::nothrow) char[recordSize];
    if (!scratch)
    {
        UT_MemoryErrorHandler::memoryError();
        return *this;
    }
    char *base = static_cast<char *>(records);
    switch (keyType)
    {
    case KEY_INT:
        srecurse(base, count, recordSize, scratch);
        break;
    case KEY_UINT:
        urecurse(base, count, recordSize, scratch);
        break;
    default:
        frecurse(base, count, recordSize, scratch);
        break;
    }
    delete[] scratch;
    return *this;
}

// The argument list picks the layout: keys, keys with an index, or records with a scratch buffer
// of at least size bytes.
void UT_QuickSort::urecurse(uint32 *k, unsigned n) { utQuickSort(utKeys<uint32>{k}, n); }
void UT_QuickSort::urecurse(uint32 *k, int *idx, unsigned n)
{ utQuickSort(utKeysIndexed<uint32>{k, idx}, n); }
void UT_QuickSort::urecurse(char *r, unsigned n, unsigned size, char *scratch)
{ utQuickSort(utRecords<uint32>{r, size, scratch}, n); }
void UT_QuickSort::srecurse(int32 *k, unsigned n) { utQuickSort(utKeys<int32>{k}, n); }
void UT_QuickSort::srecurse(int32 *k, int *idx, unsigned n)
{ utQuickSort(utKeysIndexed<int32>{k, idx}, n); }
void UT_QuickSort::srecurse(char *r, unsigned n, unsigned size, char *scratch)
{ utQuickSort(utRecords<int32>{r, size, scratch}, n); }
void UT_QuickSort::frecurse(float *k, unsigned n) { utQuickSort(utKeys<float>{k}, n); }
void UT_QuickSort::frecurse(float *k, int *idx, unsigned n)
{ utQuickSort(utKeysIndexed<float>{k, idx}, n); }
void UT_QuickSort::frecurse(char *r, unsigned n, unsigned size, char *scratch)
{ utQuickSort(utRecords<float>{r, size, scratch}, n); }

// The isort members run the insertion sort on the whole range whatever its length, so work can
// grow with the square of n.
void UT_QuickSort::uisort(uint32 *k, unsigned n) { utKeys<uint32>{k}.insertionSort(n); }
void UT_QuickSort::uisort(uint32 *k, int *idx, unsigned n)
{ utKeysIndexed<uint32>{k, idx}.insertionSort(n); }
void UT_QuickSort::uisort(char *r, unsigned n, unsigned size, char *scratch)
{ utRecords<uint32>{r, size, scratch}.insertionSort(n); }
void UT_QuickSort::sisort(int32 *k, unsigned n) { utKeys<int32>{k}.insertionSort(n); }
void UT_QuickSort::sisort(int32 *k, int *idx, unsigned n)
{ utKeysIndexed<int32>{k, idx}.insertionSort(n); }
void UT_QuickSort::sisort(char *r, unsigned n, unsigned size, char *scratch)
{ utRecords<int32>{r, size, scratch}.insertionSort(n); }
void UT_QuickSort::fisort(float *k, unsigned n) { utKeys<float>{k}.insertionSort(n); }
void UT_QuickSort::fisort(float *k, int *idx, unsigned n)
{ utKeysIndexed<float>{k, idx}.insertionSort(n); }
void UT_QuickSort::fisort(char *r, unsigned n, unsigned size, char *scratch)
{ utRecords<float>{r, size, scratch}.insertionSort(n); }

// Rearranges v so that v[k] holds the k-th smallest value, counted from 0, with no larger value
// before it and no smaller one after. k has to be below count. The return value is the outcome of
// the last comparison made, or 0 for an empty array, not the value selected.
int
UTquickSelect(int *v, unsigned count, unsigned k, int (*compare)(int, int))
{
    if (count == 0)
        return 0;
    int c = 0;
    uint32 l = 0, r = count - 1;
    while (r > l + 1)
    {
        const uint32 mid = uint32((uint64(l) + r) / 2);
        if (mid != l + 1)
        {
            const int t = v[mid];
            v[mid] = v[l + 1];
            v[l + 1] = t;
        }
        // Three comparisons leave v[l + 1] <= v[l] <= v[r]. With v[l] 9, v[l + 1] 4 and v[r] 7,
        // the second one swaps 9 and 7, making 7 the pivot; 4 and 9 then stop the scans below.
        if ((c = compare(v[l + 1], v[r])) > 0)
        {
            const int t = v[l + 1];
            v[l + 1] = v[r];
            v[r] = t;
        }
        if ((c = compare(v[l], v[r])) > 0)
        {
            const int t = v[l];
            v[l] = v[r];
            v[r] = t;
        }
        if ((c = compare(v[l + 1], v[l])) > 0)
        {
            const int t = v[l + 1];
            v[l + 1] = v[l];
            v[l] = t;
        }
        const int p = v[l];
        uint32 i = l + 1, j = r;
        for (;;)
        {
            ++i;
            // The guards only matter for an inconsistent comparison: a[r]
            // and a[l] are sentinels otherwise.
            if ((c = compare(v[i], p)) < 0 && i < r)
                continue;
            do
                --j;
            while (j > l && (c = compare(v[j], p)) > 0);
            if (j < i)
                break;
            const int t = v[i];
            v[i] = v[j];
            v[j] = t;
        }
        // v[j] is not above p, so it may go to the front, and p reaches its final position j.
        if (j != l)
        {
            v[l] = v[j];
            v[j] = p;
        }
        // If k equals j or lies between j and i, v[k] is already settled. Later passes work only
        // inside l to r, so they cannot disturb it.
        if (j < k)
            l = i;
        else
            r = j - 1;
    }
    if ((c = compare(v[l], v[r])) > 0)
    {
        const int t = v[l];
        v[l] = v[r];
        v[r] = t;
    }
    return c;
}

// Takes the same steps as the int version, so a change to one usually belongs in both.
int
UTquickSelect(void *records, unsigned count, unsigned k, unsigned recordSize,
              int (*compare)(const void *, const void *))
{
    if (count == 0 || recordSize == 0)
        return 0;
    char *base = static_cast<char *>(records);
    const size_t size = recordSize;
    auto at = [base, size](uint32 i) { return base + size_t(i) * size; };
    int c = 0;
    uint32 l = 0, r = count - 1;
    while (r > l + 1)
    {
        const uint32 mid = uint32((uint64(l) + r) / 2);
        if (mid != l + 1)
            utSwapRecords(at(mid), at(l + 1), size);
        if ((c = compare(at(l + 1), at(r))) > 0)
            utSwapRecords(at(l + 1), at(r), size);
        if ((c = compare(at(l), at(r))) > 0)
            utSwapRecords(at(l), at(r), size);
        if ((c = compare(at(l + 1), at(l))) > 0)
            utSwapRecords(at(l + 1), at(l), size);
        // The pivot stays at l while the partition runs over l + 1 .. r.
        const char *p = at(l);
        // p points into the array, not at a copy, so slot l must stay put until the loop is done;
        // the swaps in it touch only slots from l + 2 up.
        uint32 i = l + 1, j = r;
        for (;;)
        {
            ++i;
            if ((c = compare(at(i), p)) < 0 && i < r)
                continue;
            do
                --j;
            while (j > l && (c = compare(at(j), p)) > 0);
            if (j < i)
                break;
            utSwapRecords(at(i), at(j), size);
        }
        if (j != l)
            utSwapRecords(at(l), at(j), size);
        if (j < k)
            l = i;
        else
            r = j - 1;
    }
    // One or two candidates are left here, and a single comparison puts them in order.
    if ((c = compare(at(l), at(r))) > 0)
        utSwapRecords(at(l), at(r), size);
    return c;
}
