/*
 * Copies the 3 by 3 blocks of a matrix into flat arrays and multiplies them by vectors with AVX,
 * SSE or plain code. pack stores nine floats a block; for a block-sparse matrix packPairs then
 * moves them into the paired layout when the processor has AVX. product spreads x into
 * myBroadcast, picks the loop that fits the layout, filters each finished row and sums the dot
 * product last. The loops keep one order of additions, since another would round differently.
 * product writes myBroadcast although const, so one object serves one such call at a time.
 */
#include "CLO_PackedMatrix.h"

#include "CLO_DiagonalMatrix.h"
#include "CLO_Matrix.h"
#include "CLO_Vector.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The target attribute and __builtin_cpu_supports are GCC and Clang features; with them the AVX
// code is built in without asking for AVX across the whole program.
#define CLO_PAIRED 1
#endif

// Each product component adds its block's three products left to right,
// and a row sums its blocks in order from zero, as CLO_Matrix and
// CLO_DiagonalMatrix do.  The fourth lane of a column read is not used.
namespace
{
#if defined(__SSE2__)
inline __m128
blockTimes(const float *m, __m128 x0, __m128 x1, __m128 x2)
{
    // Each load takes four floats though a column has three. The one at m + 6 reaches m[9], in the
    // next block or, after the last block, in the padding that pack adds.
    const __m128 p = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m), x0), _mm_mul_ps(_mm_loadu_ps(m + 3), x1));
    return _mm_add_ps(p, _mm_mul_ps(_mm_loadu_ps(m + 6), x2));
}

inline __m128
blockTimes(const float *m, const UT_Vector3 &v)
{
    return blockTimes(m, _mm_set1_ps(v[0]), _mm_set1_ps(v[1]), _mm_set1_ps(v[2]));
}

inline __m128
blockTimes(const float *m, __m128 v)
{
    // The masks copy lane 0, 1 and 2 of v into all four lanes: 0x55 is 01 01 01 01 in two-bit lane
    // numbers.
    return blockTimes(m, _mm_shuffle_ps(v, v, 0x00), _mm_shuffle_ps(v, v, 0x55),
                      _mm_shuffle_ps(v, v, 0xaa));
}

inline void
store(__m128 o, UT_Vector3 &y)
{
    float out[4];
    _mm_storeu_ps(out, o);
    y = UT_Vector3(out[0], out[1], out[2]);
}
#else
inline UT_Vector3
blockTimes(const float *m, const UT_Vector3 &v)
{
    return UT_Vector3(m[0] * v[0] + m[3] * v[1] + m[6] * v[2],
                      m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
                      m[2] * v[0] + m[5] * v[1] + m[8] * v[2]);
}
#endif
// One point's term of CLO_Vector::dot.
inline long double
dotTerm(const UT_Vector3 &a, const UT_Vector3 &b)
{
    // Widening one factor first makes each product, and then the sum, long double instead of
    // float.
    return (long double)a[0] * b[0] + (long double)a[1] * b[1] + (long double)a[2] * b[2];
}

#if defined(CLO_PAIRED)
bool
hasAvx()
{
    static const bool theAvx = __builtin_cpu_supports("avx");
    return theAvx;
}

// The paired layout's product: the same operations as the 128-bit one, two
// rows in the two halves of each 256-bit vector while both have blocks.
__attribute__((target("avx"))) void
pairedProduct(const float *pairs, const size_t *pairStart, const int *start,
              const unsigned *cols, const float *bx, const float *f, int fn, int n,
              UT_Vector3 *ys)
{
    // m is taken by reference and moves on 12 floats a block, so the second row's tail starts
    // where the first row's ended.
    auto tail = [&](__m128 o, const float *&m, int k, int end) {
        for (; k < end; ++k, m += 12)
        {
            const float *b = bx + cols[k];
            const __m128 p = _mm_add_ps(_mm_mul_ps(_mm_load_ps(m), _mm_load_ps(b)),
                                        _mm_mul_ps(_mm_load_ps(m + 4), _mm_load_ps(b + 4)));
            o = _mm_add_ps(o, _mm_add_ps(p, _mm_mul_ps(_mm_load_ps(m + 8), _mm_load_ps(b + 8))));
        }
        return o;
    };
    auto finish = [&](__m128 o, int i) {
        if (i < fn)
            o = blockTimes(f + 9 * (size_t)i, o);
        store(o, ys[i]);
    };
    for (int i = 0; i < n; i += 2)
    {
        const float *m = pairs + 8 * pairStart[i / 2];
        if (i + 1 == n)
        {
            finish(tail(_mm_setzero_ps(), m, start[i], start[i + 1]), i);
            break;
        }
        int k0 = start[i], k1 = start[i + 1];
        const int e0 = k1, e1 = start[i + 2];
        __m256 o = _mm256_setzero_ps();
        // Rows of 5 and 3 blocks take three paired steps of 24 floats; the first row's last two
        // blocks are left to tail.
        for (const int both = k0 + std::min(e0 - k0, e1 - k1); k0 < both; ++k0, ++k1, m += 24)
        {
            const float *b0 = bx + cols[k0], *b1 = bx + cols[k1];
            const __m256 x0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(b0)),
                                                   _mm_load_ps(b1), 1);
            const __m256 x1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(b0 + 4)),
                                                   _mm_load_ps(b1 + 4), 1);
            const __m256 x2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(b0 + 8)),
                                                   _mm_load_ps(b1 + 8), 1);
            const __m256 p = _mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(m), x0),
                                           _mm256_mul_ps(_mm256_load_ps(m + 8), x1));
            o = _mm256_add_ps(o, _mm256_add_ps(p, _mm256_mul_ps(_mm256_load_ps(m + 16), x2)));
        }
        // The low half is the first row's sum and the high half the second's. The first row's tail
        // must run first because its blocks are stored first.
        const __m128 o0 = tail(_mm256_castps256_ps128(o), m, k0, e0);
        const __m128 o1 = tail(_mm256_extractf128_ps(o, 1), m, k1, e1);
        finish(o0, i);
        finish(o1, i + 1);
    }
}
#endif
} // namespace

void
CLO_PackedMatrix::packBlock(size_t k, int column, const float *rowMajor)
{
    // Each component fills four floats in myBroadcast, so column 5 starts at float 60.
    myColumns[k] = 12 * (unsigned)column;
    float *e = &myEntries[9 * k];
    // Transposes the block: e[1] takes rowMajor[3], the second row's first value.
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 3; ++l)
            e[3 * c + l] = rowMajor[3 * l + c];
}

void
CLO_PackedMatrix::pack(const CLO_Matrix &a)
{
    const int n = a.rows();
    // Counting first sizes the arrays once. Rows of 2, 1 and 3 blocks give myRowStart 0, 2, 3, 6.
    size_t blocks = 0;
    for (int i = 0; i < n; ++i)
        blocks += a.row(i).entries();
    myRowStart.resize((size_t)n + 1);
    myColumns.resize(blocks);
    myEntries.assign(9 * blocks + 3, 0.0f);
    size_t k = 0;
    for (int i = 0; i < n; ++i)
    {
        myRowStart[(size_t)i] = (int)k;
        const CLO_Matrix::clo_Row &r = a.row(i);
        for (unsigned j = 0; j < r.entries(); ++j, ++k)
            packBlock(k, r.getColumn((int)j), r.getEntry((int)j).data());
    }
    myRowStart[(size_t)n] = (int)k;
    packPairs();
}

void
CLO_PackedMatrix::packPairs()
{
    // An empty myPairStart tells product to use myEntries, so old pairs must go even when no new
    // ones are built.
    myPairs.clear();
    myPairStart.clear();
#if defined(CLO_PAIRED)
    if (!hasAvx())
        return;
    const int n = rows();
    myPairStart.reserve((size_t)(n + 1) / 2 + 1);
    std::vector<float> out;
    for (int i = 0; i < n; i += 2)
    {
        myPairStart.push_back(out.size() / 8);
        int k0 = myRowStart[(size_t)i];
        const int e0 = myRowStart[(size_t)i + 1];
        int k1 = e0, e1 = e0;
        if (i + 1 < n)
            e1 = myRowStart[(size_t)i + 2];
        auto column = [&](int k, int c) {
            const float *e = &myEntries[9 * (size_t)k + 3 * (size_t)c];
            out.insert(out.end(), {e[0], e[1], e[2], 0.0f});
        };
        if (i + 1 < n)
            for (const int both = k0 + std::min(e0 - k0, e1 - k1); k0 < both; ++k0, ++k1)
                for (int c = 0; c < 3; ++c)
                {
                    column(k0, c);
                    column(k1, c);
                }
        for (; k0 < e0; ++k0)
            for (int c = 0; c < 3; ++c)
                column(k0, c);
        for (; k1 < e1; ++k1)
            for (int c = 0; c < 3; ++c)
                column(k1, c);
        // Rounds up to whole octets so that the next pair begins on a 32-byte boundary: rows of 2
        // and 1 blocks hold 24 + 12 = 36 floats and are padded to 40.
        out.resize((out.size() + 7) / 8 * 8, 0.0f);
    }
    myPairStart.push_back(out.size() / 8);
    myPairs.resize(out.size() / 8);
    // A vector of float promises no 32-byte alignment, which the aligned 256-bit loads need, so
    // the floats move into octets.
    if (!out.empty())
        std::memcpy(myPairs.data()->v, out.data(), out.size() * sizeof(float));
    // Swapping gives the memory back, where clear would keep it. A matrix packed this way can no
    // longer act as a filter or in multDiagonal, which read myEntries.
    std::vector<float>().swap(myEntries);
#endif
}

void
CLO_PackedMatrix::pack(const CLO_DiagonalMatrix &d)
{
    const int n = d.entries();
    myRowStart.resize((size_t)n + 1);
    myColumns.resize((size_t)n);
    myEntries.assign(9 * (size_t)n + 3, 0.0f);
    // The filter and multDiagonal paths read nine floats a block, so a diagonal matrix stays out
    // of the paired layout.
    myPairs.clear();
    myPairStart.clear();
    for (int i = 0; i < n; ++i)
    {
        myRowStart[(size_t)i] = i;
        packBlock((size_t)i, i, d(i).data());
    }
    myRowStart[(size_t)n] = n;
}

void
CLO_PackedMatrix::multVec(const CLO_Vector &x, CLO_Vector &y,
                          const CLO_PackedMatrix *filter) const
{
    product<false>(x, y, filter);
}

double
CLO_PackedMatrix::multVecDot(const CLO_Vector &x, CLO_Vector &y,
                             const CLO_PackedMatrix *filter) const
{
    return product<true>(x, y, filter);
}

// x needs an entry for each column used, and one for each row when DOT is set. y must then be
// another vector, as the dot product reads x after y is written.
template <bool DOT>
double
CLO_PackedMatrix::product(const CLO_Vector &x, CLO_Vector &y,
                          const CLO_PackedMatrix *filter) const
{
    long double sum = 0;
    const int n = rows();
    y.entries((unsigned)n);
    UT_Vector3 *ys = y.array();
    const UT_Vector3 *xs = x.array();
    const unsigned *cols = myColumns.data();
    const int *start = myRowStart.data();
    const float *e = myEntries.data();
    const float *f = filter ? filter->myEntries.data() : nullptr;
    // rows past the filter's end stay unfiltered
    const int fn = filter ? std::min(n, filter->rows()) : 0;
    // each point's three components, each in all four lanes
    const unsigned nx = x.entries();
    // Spreading each point once serves all the blocks in its column. The vector keeps its
    // capacity, so repeated products of one size allocate once.
    myBroadcast.resize(3 * (size_t)nx);
    float *bx = nx ? myBroadcast.data()->v : nullptr;
#if defined(__SSE2__)
    for (unsigned j = 0; j < nx; ++j)
        for (int c = 0; c < 3; ++c)
            _mm_store_ps(bx + 12 * (size_t)j + 4 * c, _mm_set1_ps(xs[j][c]));
#if defined(CLO_PAIRED)
    // packPairs has emptied myEntries in this case, so the branch has to return before the loops
    // below read e.
    if (!myPairStart.empty())
    {
        pairedProduct(myPairs.empty() ? nullptr : myPairs.data()->v, myPairStart.data(), start,
                      cols, bx, f, fn, n, ys);
        if (DOT)
            for (int i = 0; i < n; ++i)
                sum += dotTerm(xs[i], ys[i]);
        return (double)sum;
    }
#endif
    auto term = [&](int k) {
        const float *b = bx + cols[k];
        return blockTimes(e + 9 * (size_t)k, _mm_load_ps(b), _mm_load_ps(b + 4),
                          _mm_load_ps(b + 8));
    };
    // two rows at a time, each still in its own order
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        int k0 = start[i], k1 = start[i + 1];
        const int e0 = k1, e1 = start[i + 2];
        __m128 o0 = _mm_setzero_ps(), o1 = _mm_setzero_ps();
        // The two rows share the loop but not their sums, so each rounds as it would alone.
        for (const int both = k0 + std::min(e0 - k0, e1 - k1); k0 < both; ++k0, ++k1)
        {
            o0 = _mm_add_ps(o0, term(k0));
            o1 = _mm_add_ps(o1, term(k1));
        }
        for (; k0 < e0; ++k0)
            o0 = _mm_add_ps(o0, term(k0));
        for (; k1 < e1; ++k1)
            o1 = _mm_add_ps(o1, term(k1));
        // The filter may end inside a pair: with fn 5, row 4 is filtered and row 5 is not.
        if (i < fn)
            o0 = blockTimes(f + 9 * (size_t)i, o0);
        if (i + 1 < fn)
            o1 = blockTimes(f + 9 * (size_t)(i + 1), o1);
        store(o0, ys[i]);
        store(o1, ys[i + 1]);
    }
    for (; i < n; ++i)
    {
        __m128 o = _mm_setzero_ps();
        for (int k = start[i]; k < start[i + 1]; ++k)
            o = _mm_add_ps(o, term(k));
        if (i < fn)
            o = blockTimes(f + 9 * (size_t)i, o);
        store(o, ys[i]);
    }
#else
    // Without SSE the four equal lanes are still written, so the offsets in myColumns hold; one
    // lane of each is read back below.
    for (unsigned j = 0; j < nx; ++j)
        for (int c = 0; c < 3; ++c)
            for (int l = 0; l < 4; ++l)
                bx[12 * (size_t)j + 4 * c + l] = xs[j][c];
    for (int i = 0; i < n; ++i)
    {
        UT_Vector3 o(0, 0, 0);
        for (int k = start[i]; k < start[i + 1]; ++k)
        {
            const float *b = bx + cols[k];
            const UT_Vector3 p = blockTimes(e + 9 * (size_t)k, UT_Vector3(b[0], b[4], b[8]));
            o = UT_Vector3(o[0] + p[0], o[1] + p[1], o[2] + p[2]);
        }
        ys[i] = i < fn ? blockTimes(f + 9 * (size_t)i, o) : o;
    }
#endif
    // summed apart: an x87 load of a component just stored waits for the store
    if (DOT)
        for (int i = 0; i < n; ++i)
            sum += dotTerm(xs[i], ys[i]);
    return (double)sum;
}

void
CLO_PackedMatrix::multDiagonal(const CLO_Vector &x, CLO_Vector &y) const
{
    // entries past the matrix's end are copied
    if (&y != &x)
        y = x;
    const int n = std::min(rows(), (int)y.entries());
    UT_Vector3 *ys = y.array();
    const float *e = myEntries.data();
    for (int i = 0; i < n; ++i)
    {
#if defined(__SSE2__)
        // The product is complete before ys[i] is written, so x and y may be one vector.
        store(blockTimes(e + 9 * (size_t)i, ys[i]), ys[i]);
#else
        ys[i] = blockTimes(e + 9 * (size_t)i, ys[i]);
#endif
    }
}

double
CLO_PackedMatrix::multDiagonalDot(const CLO_Vector &x, CLO_Vector &y) const
{
    const unsigned all = x.entries();
    y.entries(all);
    const int n = std::min(rows(), (int)all);
    UT_Vector3 *ys = y.array();
    const UT_Vector3 *xs = x.array();
    const float *e = myEntries.data();
    long double sum = 0;
    for (int i = 0; i < n; ++i)
    {
#if defined(__SSE2__)
        store(blockTimes(e + 9 * (size_t)i, xs[i]), ys[i]);
#else
        ys[i] = blockTimes(e + 9 * (size_t)i, xs[i]);
#endif
    }
    // Rows past the matrix pass through unchanged and still count in the dot product.
    for (unsigned i = (unsigned)n; i < all; ++i)
        ys[i] = xs[i];
    for (unsigned i = 0; i < all; ++i)
        sum += dotTerm(xs[i], ys[i]);
    return (double)sum;
}
