/*
 * Stores a sparse matrix of doubles as compressed rows plus a list of elements still waiting to be
 * merged into them. addToElement only appends to the list and raises a dirty flag; compiled()
 * merges the list when the flag is up, and the arithmetic, products, extraction, factorization and
 * solves go through it before they touch the rows. The merge runs under a lock even on a const
 * matrix, so concurrent jobs can share one. Results that change the pattern are built in separate
 * storage and swapped in, except a factor whose pattern fits in place. The row loops index
 * contiguous arrays directly, so the rows must stay in compressed form with ascending columns.
 */
#include "UT_SparseMatrix.h"
#include "UT_IntArray.h"
#include "UT_LinearAlgebraJobs.h"
#include "UT_Vector.h"

#include <Eigen/SparseCore>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Row-major storage makes outerIndexPtr the row starts and innerIndexPtr the column numbers, which
// the loops below rely on.
typedef Eigen::SparseMatrix<fpreal64, Eigen::RowMajor, int> CSR;

// Elements added since the last compile, in fixed-size chunks so that long
// assemblies never move what they have stored.
class PendingList
{
public:
    struct Element
    {
        int row;
        int col;
        fpreal64 value;
    };

    PendingList() = default;
    PendingList(const PendingList &src) { *this = src; }
    PendingList &operator=(const PendingList &src)
    {
        if (&src == this)
            return *this;
        // Clearing first resets myFill, so the copied elements start in a new chunk and the two
        // lists share no storage.
        clear();
        src.forEach([this](const Element &e) { add(e.row, e.col, e.value); });
        return *this;
    }

    bool empty() const { return myChunks.empty(); }
    void add(int row, int col, fpreal64 value)
    {
        // A full last chunk and an empty list look the same here, because myFill is CHUNK in both
        // cases. The first add therefore allocates without a separate test.
        if (myFill == CHUNK)
        {
            myChunks.emplace_back(new Element[CHUNK]);
            myFill = 0;
        }
        myChunks.back()[myFill++] = Element{row, col, value};
    }
    void clear()
    {
        myChunks.clear();
        myFill = CHUNK;
    }
    // Calls f on every element in the order added.
    template <typename F>
    void forEach(F f) const
    {
        const size_t nc = myChunks.size();
        for (size_t c = 0; c < nc; ++c)
        {
            const Element *e = myChunks[c].get();
            // Every chunk but the last is full. With 20000 elements the first chunk yields 16384
            // and the second the remaining 3616.
            const int n = (c + 1 == nc) ? myFill : CHUNK;
            for (int i = 0; i < n; ++i)
                f(e[i]);
        }
    }

private:
    static const int CHUNK = 1 << 14;
    std::vector<std::unique_ptr<Element[]>> myChunks;
    int myFill = CHUNK;
};

// Sorts a row's entries by column, keeping equal columns in their order.
void
sortRow(int *col, fpreal64 *val, int n)
{
    // Short rows are sorted in place by insertion, without allocating. The strict comparison in
    // the inner loop never moves an entry past an equal column, which keeps duplicates in the
    // order they were added.
    if (n <= 24)
    {
        for (int i = 1; i < n; ++i)
        {
            const int c = col[i];
            const fpreal64 v = val[i];
            int j = i;
            for (; j > 0 && col[j - 1] > c; --j)
            {
                col[j] = col[j - 1];
                val[j] = val[j - 1];
            }
            col[j] = c;
            val[j] = v;
        }
        return;
    }
    std::vector<std::pair<int, fpreal64>> tmp((size_t)n);
    for (int i = 0; i < n; ++i)
        tmp[(size_t)i] = std::make_pair(col[i], val[i]);
    // The sort must be stable: compileInto sums duplicates in sequence, and floating-point sums
    // depend on that order.
    std::stable_sort(tmp.begin(), tmp.end(),
                     [](const std::pair<int, fpreal64> &a,
                        const std::pair<int, fpreal64> &b) { return a.first < b.first; });
    for (int i = 0; i < n; ++i)
    {
        col[i] = tmp[(size_t)i].first;
        val[i] = tmp[(size_t)i].second;
    }
}

// Resizes m to rows x cols with room for nnz compressed entries; the caller
// fills the row starts (rows + 1 of them), columns and values.
void
setCompressed(CSR &m, int rows, int cols, int nnz)
{
    // Swapping in a fresh matrix drops the old contents, so pointers into m taken before this call
    // no longer belong to it.
    CSR fresh(rows, cols);
    fresh.resizeNonZeros(nnz);
    m.swap(fresh);
}

// y[r] = sum of row r times x, for rows [start, end).
void
multRows(const int *outer, const int *inner, const fpreal64 *val,
         const fpreal64 *x, fpreal64 *y, int start, int end)
{
    for (int r = start; r < end; ++r)
    {
        // Even and odd positions go to separate sums that are joined at the end. In a row of five
        // entries, s0 takes the 1st, 3rd and 5th and s1 the 2nd and 4th; an empty row writes 0.
        fpreal64 s0 = 0, s1 = 0;
        int k = outer[r];
        const int ke = outer[r + 1];
        for (; k + 2 <= ke; k += 2)
        {
            s0 += val[k] * x[inner[k]];
            s1 += val[k + 1] * x[inner[k + 1]];
        }
        if (k < ke)
            s0 += val[k] * x[inner[k]];
        y[r] = s0 + s1;
    }
}

// Merges the pending elements into the compressed rows of csr: one bucket
// pass by row, then each row sorted by column with duplicates summed in the
// order they were added (compiled values first).
void
compileInto(CSR &csr, const PendingList &pending, int rows, int cols)
{
    const int *oldOuter = csr.outerIndexPtr();
    const int *oldInner = csr.innerIndexPtr();
    const fpreal64 *oldVal = csr.valuePtr();

    // Counts are kept one slot late so that the running sum turns them into row starts. Take two
    // rows with (0,1)=5 compiled and (0,1)=2, (1,0)=3, (0,0)=4 pending: the counts 0, 3, 1 become
    // the starts 0, 3, 4.
    std::vector<int> start((size_t)rows + 1, 0);
    for (int r = 0; r < rows; ++r)
        start[(size_t)r + 1] = oldOuter[r + 1] - oldOuter[r];
    pending.forEach([&start](const PendingList::Element &e) {
        ++start[(size_t)e.row + 1];
    });
    for (int r = 0; r < rows; ++r)
        start[(size_t)r + 1] += start[(size_t)r];
    const int total = start[(size_t)rows];

    CSR out;
    setCompressed(out, rows, cols, total);
    int *outer = out.outerIndexPtr();
    int *inner = out.innerIndexPtr();
    fpreal64 *val = out.valuePtr();

    // Next free slot of each row. Compiled entries are placed first and advance it, so pending
    // ones land behind them and the stable sort keeps compiled values ahead of later additions.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int r = 0; r < rows; ++r)
    {
        int k = fill[(size_t)r];
        for (int q = oldOuter[r]; q < oldOuter[r + 1]; ++q, ++k)
        {
            inner[k] = oldInner[q];
            val[k] = oldVal[q];
        }
        fill[(size_t)r] = k;
    }
    pending.forEach([&](const PendingList::Element &e) {
        const int k = fill[(size_t)e.row]++;
        inner[k] = e.col;
        val[k] = e.value;
    });

    // The rows are compacted in place while duplicates are summed. The write position w never
    // overtakes the read position k, so no unread entry is overwritten. In the example above, row
    // 0 sorts to 0:4, 1:5, 1:2 and shrinks to 0:4, 1:7, leaving row starts 0, 2, 3.
    int w = 0;
    outer[0] = 0;
    for (int r = 0; r < rows; ++r)
    {
        const int b = start[(size_t)r];
        const int e = start[(size_t)r + 1];
        sortRow(inner + b, val + b, e - b);
        const int rowStart = w;
        for (int k = b; k < e; ++k)
        {
            // The test against rowStart stops a row's first entry from being added to the previous
            // row's last one when both have the same column.
            if (w > rowStart && inner[w - 1] == inner[k])
                val[w - 1] += val[k];
            else
            {
                inner[w] = inner[k];
                val[w] = val[k];
                ++w;
            }
        }
        outer[r + 1] = w;
    }
    out.resizeNonZeros(w);
    csr.swap(out);
}

} // namespace

// The storage behind one matrix. When dirty is false, pending is empty and csr holds the whole
// matrix.
struct UT_SparseMatrix::Impl
{
    Impl() = default;
    // Written out because neither the atomic nor the mutex can be copied; the copy gets a lock of
    // its own.
    Impl(const Impl &src)
        : csr(src.csr), pending(src.pending), dirty(src.dirty.load())
    {
    }

    CSR csr;
    PendingList pending;
    std::atomic<bool> dirty{false};
    std::mutex lock;
};

UT_SparseMatrix::UT_SparseMatrix() : myImpl(new Impl)
{
}

UT_SparseMatrix::UT_SparseMatrix(int rows, int cols) : myImpl(new Impl)
{
    init(rows, cols);
}

// Pending elements and the dirty flag are copied too, so the copy may still have its merge ahead
// of it. A source that was moved from gives an empty matrix with storage.
UT_SparseMatrix::UT_SparseMatrix(const UT_SparseMatrix &m)
    : myImpl(m.myImpl ? new Impl(*m.myImpl) : new Impl),
      myRows(m.myRows), myCols(m.myCols)
{
}

UT_SparseMatrix::UT_SparseMatrix(UT_SparseMatrix &&m) noexcept
    : myImpl(m.myImpl), myRows(m.myRows), myCols(m.myCols)
{
    // The source keeps no storage; init or assignment revives it.
    m.myImpl = nullptr;
    m.myRows = m.myCols = 0;
}

UT_SparseMatrix::~UT_SparseMatrix()
{
    delete myImpl;
}

UT_SparseMatrix &
UT_SparseMatrix::operator=(const UT_SparseMatrix &m)
{
    if (&m == this)
        return *this;
    // The copy is made before the old storage is deleted, so an exception while copying leaves
    // this matrix unchanged.
    Impl *copy = m.myImpl ? new Impl(*m.myImpl) : new Impl;
    delete myImpl;
    myImpl = copy;
    myRows = m.myRows;
    myCols = m.myCols;
    return *this;
}

UT_SparseMatrix &
UT_SparseMatrix::operator=(UT_SparseMatrix &&m) noexcept
{
    if (&m == this)
        return *this;
    // The source receives this matrix's former storage and size, and frees them when it is itself
    // destroyed.
    std::swap(myImpl, m.myImpl);
    std::swap(myRows, m.myRows);
    std::swap(myCols, m.myCols);
    return *this;
}

void
UT_SparseMatrix::init(int rows, int cols)
{
    if (rows < 0)
        rows = 0;
    if (cols < 0)
        cols = 0;
    if (!myImpl)
        myImpl = new Impl;
    myRows = rows;
    myCols = cols;
    // Swapping with a temporary releases the old rows when the temporary dies at the end of the
    // statement.
    CSR(rows, cols).swap(myImpl->csr);
    myImpl->pending.clear();
    myImpl->dirty.store(false);
}

void
UT_SparseMatrix::addToElement(int row, int col, fpreal64 value)
{
    // A moved-from matrix has size 0 by 0, so every index is rejected here and the null myImpl is
    // not reached.
    if (row < 0 || row >= myRows || col < 0 || col >= myCols)
        return;
    myImpl->pending.add(row, col, value);
    myImpl->dirty.store(true, std::memory_order_relaxed);
}

void
UT_SparseMatrix::compile() const
{
    compiled();
}

const UT_SparseMatrix::Impl &
UT_SparseMatrix::compiled() const
{
    if (!myImpl)
    {
        // A matrix without storage reads as this shared empty one. It is handed out as const only;
        // the non-const overload creates real storage first.
        static const Impl theEmpty;
        return theEmpty;
    }
    Impl &im = *myImpl;
    // Fast path without the lock. The acquire load pairs with the release store below, so a job
    // that sees the flag down also sees the finished rows.
    if (!im.dirty.load(std::memory_order_acquire))
        return im;

    std::lock_guard<std::mutex> guard(im.lock);
    // Checked again because another job may have done the merge while this one waited for the
    // lock.
    if (!im.dirty.load(std::memory_order_relaxed))
        return im;
    compileInto(im.csr, im.pending, myRows, myCols);
    im.pending.clear();
    // The flag goes down last; lowering it earlier would let other jobs read rows that are still
    // being replaced.
    im.dirty.store(false, std::memory_order_release);
    return im;
}

UT_SparseMatrix::Impl &
UT_SparseMatrix::compiled()
{
    if (!myImpl)
        init(0, 0);
    // The cast selects the const overload, which does the merge; without it this method would call
    // itself endlessly.
    static_cast<const UT_SparseMatrix *>(this)->compiled();
    return *myImpl;
}

UT_SparseMatrix &
UT_SparseMatrix::operator+=(const UT_SparseMatrix &m)
{
    if (m.myRows != myRows || m.myCols != myCols)
        return *this;
    const CSR &other = m.compiled().csr;
    Impl &im = compiled();
    // Adding a matrix to itself is done by scaling, so the sum does not read from the storage it
    // replaces.
    if (&m == this)
        im.csr *= 2.0;
    else if (other.nonZeros() > 0)
    {
        im.csr += other;
        // The raw row loops take row r to end where row r + 1 starts, which holds only in
        // compressed form.
        im.csr.makeCompressed();
    }
    return *this;
}

UT_SparseMatrix &
UT_SparseMatrix::operator*=(fpreal64 s)
{
    // Pending elements are merged first, or they would miss the factor. Scaling by 0 keeps the
    // entries as stored zeros, so the pattern does not change.
    Impl &im = compiled();
    fpreal64 *val = im.csr.valuePtr();
    const int n = (int)im.csr.nonZeros();
    for (int k = 0; k < n; ++k)
        val[k] *= s;
    return *this;
}

void
UT_SparseMatrix::negate()
{
    *this *= -1.0;
}

void
UT_SparseMatrix::transpose()
{
    Impl &im = compiled();
    // The transpose is evaluated into a separate matrix before the swap, since its source is the
    // storage being replaced. The row and column counts have to be swapped along with it.
    CSR t = im.csr.transpose();
    im.csr.swap(t);
    std::swap(myRows, myCols);
}

void
UT_SparseMatrix::multVec(const UT_Vector &x, UT_Vector &y) const
{
    const CSR &a = compiled().csr;
    // A y that already has the right length keeps its own index range. Otherwise, with 3 rows and
    // an x starting at 1, it becomes 1 to 3.
    if (y.length() != myRows)
        y.init(x.getNL(), x.getNL() + myRows - 1);
    if (myRows == 0)
        return;
    multRows(a.outerIndexPtr(), a.innerIndexPtr(), a.valuePtr(), x.myData,
             y.myData, 0, myRows);
}

void
UT_SparseMatrix::extractSubMatrix(UT_SparseMatrix &target, int firstRow,
                                  int lastRow, int firstCol, int lastCol) const
{
    if (firstRow < 0)
        firstRow = 0;
    if (firstCol < 0)
        firstCol = 0;
    if (lastRow >= myRows)
        lastRow = myRows - 1;
    if (lastCol >= myCols)
        lastCol = myCols - 1;
    // An empty or fully clipped range gives size 0 rather than a negative one. With 4 rows, a
    // request for rows 2 to 9 is clipped to 2 to 3, so nr is 2.
    const int nr = lastRow >= firstRow ? lastRow - firstRow + 1 : 0;
    const int nc = lastCol >= firstCol ? lastCol - firstCol + 1 : 0;

    const CSR &a = compiled().csr;
    const int *outer = a.outerIndexPtr();
    const int *inner = a.innerIndexPtr();
    const fpreal64 *val = a.valuePtr();

    // The first pass only counts the entries kept, so that the output can be allocated at its
    // exact size before the second pass fills it.
    int nnz = 0;
    for (int r = 0; r < nr; ++r)
        for (int k = outer[firstRow + r]; k < outer[firstRow + r + 1]; ++k)
            nnz += (inner[k] >= firstCol && inner[k] <= lastCol);

    CSR out;
    setCompressed(out, nr, nc, nnz);
    int *oo = out.outerIndexPtr();
    int *oi = out.innerIndexPtr();
    fpreal64 *ov = out.valuePtr();
    int n = 0;
    oo[0] = 0;
    for (int r = 0; r < nr; ++r)
    {
        for (int k = outer[firstRow + r]; k < outer[firstRow + r + 1]; ++k)
        {
            const int c = inner[k];
            if (c >= firstCol && c <= lastCol)
            {
                // Subtracting the same offset from each column keeps the row ascending, so no sort
                // is needed.
                oi[n] = c - firstCol;
                ov[n] = val[k];
                ++n;
            }
        }
        oo[r + 1] = n;
    }

    // The source may be the target: it is read completely by now.
    target.init(nr, nc);
    // init has given the target storage, emptied its pending list and lowered its flag, so the
    // swapped-in rows count as compiled.
    target.myImpl->csr.swap(out);
}

void
UT_SparseMatrix::extractSubMatrix(UT_SparseMatrix &target,
                                  const UT_IntArray &rows,
                                  const UT_IntArray &cols) const
{
    const CSR &a = compiled().csr;
    const int *outer = a.outerIndexPtr();
    const int *inner = a.innerIndexPtr();
    const fpreal64 *val = a.valuePtr();
    const int nr = (int)rows.entries();
    const int nc = (int)cols.entries();

    // Inverse of the column list, with -1 for columns that are not wanted. For cols = 4, 1 it maps
    // column 4 to 0 and column 1 to 1, so each stored entry finds its new column in one lookup.
    std::vector<int> colmap((size_t)myCols, -1);
    for (int j = 0; j < nc; ++j)
        if (cols(j) >= 0 && cols(j) < myCols)
            colmap[(size_t)cols(j)] = j;

    // Gathered into a fresh matrix, so the target may be this one.
    UT_SparseMatrix out(nr, nc);
    for (int i = 0; i < nr; ++i)
    {
        const int r = rows(i);
        if (r < 0 || r >= myRows)
            continue;
        for (int k = outer[r]; k < outer[r + 1]; ++k)
        {
            const int j = colmap[(size_t)inner[k]];
            if (j >= 0)
                out.myImpl->pending.add(i, j, val[k]);
        }
    }
    // The elements went straight into the pending list, so the flag that addToElement would raise
    // is set by hand. The compile is also what sorts each row, because the column list may reorder
    // columns.
    out.myImpl->dirty.store(!out.myImpl->pending.empty());
    out.compile();
    target = std::move(out);
}

bool
UT_SparseMatrix::incompleteCholeskyFactorization(fpreal64 tol)
{
    if (myRows != myCols)
        return false;
    const int n = myRows;
    CSR &a = compiled().csr;
    int *outer = a.outerIndexPtr();
    int *inner = a.innerIndexPtr();
    fpreal64 *val = a.valuePtr();

    // Pattern of L: each row's entries left of the diagonal, then the
    // diagonal, columns ascending.  When every row has its diagonal, L is
    // the matrix's own lower triangle and is compacted in place.
    bool alldiag = true;
    int nnz = 0;
    for (int r = 0; r < n; ++r)
    {
        int k = outer[r];
        for (; k < outer[r + 1] && inner[k] < r; ++k)
            ++nnz;
        // One slot is counted for the diagonal whether or not it is stored. A row that lacks it
        // rules out compacting in place, since the inserted entry could overwrite one not yet
        // read.
        ++nnz;
        if (!(k < outer[r + 1] && inner[k] == r))
            alldiag = false;
    }
    CSR fresh;
    int *lo, *li;
    fpreal64 *lv;
    if (alldiag)
    {
        int m = 0;
        // b carries the old start of the current row, because outer[r] is overwritten with the new
        // start before the row is read.
        int b = outer[0];
        for (int r = 0; r < n; ++r)
        {
            const int e = outer[r + 1];
            outer[r] = m;
            for (int k = b; k < e && inner[k] <= r; ++k, ++m)
            {
                inner[m] = inner[k];
                val[m] = val[k];
            }
            b = e;
        }
        outer[n] = m;
        a.resizeNonZeros(m);
        lo = outer;
        li = inner;
        lv = val;
    }
    else
    {
        setCompressed(fresh, n, n, nnz);
        lo = fresh.outerIndexPtr();
        li = fresh.innerIndexPtr();
        lv = fresh.valuePtr();
        int m = 0;
        lo[0] = 0;
        for (int r = 0; r < n; ++r)
        {
            int k = outer[r];
            for (; k < outer[r + 1] && inner[k] < r; ++k, ++m)
            {
                li[m] = inner[k];
                lv[m] = val[k];
            }
            li[m] = r;
            // A diagonal that was not stored enters as 0, and the pivot test below decides what
            // replaces it.
            lv[m] = (k < outer[r + 1] && inner[k] == r) ? val[k] : 0.0;
            ++m;
            lo[r + 1] = m;
        }
    }

    // Row by row: l_ik = (a_ik - sum_{j<k} l_ij l_kj) / l_kk over the shared
    // pattern, then l_ii = sqrt(a_ii - sum_{k<i} l_ik^2).
    bool clean = true;
    // For the row in work, maps a column to its position in lv, or -1 when the row has no such
    // entry. It lets the inner loop match row k against row i without searching.
    std::vector<int> where((size_t)n, -1);
    for (int i = 0; i < n; ++i)
    {
        const int rb = lo[i];
        const int rd = lo[i + 1] - 1;
        for (int p = rb; p < rd; ++p)
            where[(size_t)li[p]] = p;
        const fpreal64 aii = lv[rd];
        fpreal64 d = aii;
        // Columns are taken in ascending order, so every l_ij with j < k is final when l_ik needs
        // it, and row k is finished because k < i. For rows (4, 2) and (2, 5), row 0 gives 2; row
        // 1 gives 2 / 2 = 1, then d = 5 - 1 = 4 and a diagonal of 2.
        for (int p = rb; p < rd; ++p)
        {
            const int k = li[p];
            fpreal64 s = lv[p];
            const int kd = lo[k + 1] - 1;
            for (int q = lo[k]; q < kd; ++q)
            {
                const int w = where[(size_t)li[q]];
                if (w >= 0)
                    s -= lv[w] * lv[q];
            }
            s /= lv[kd];
            lv[p] = s;
            d -= s * s;
        }
        // Written as a negated comparison so that a NaN pivot is replaced too. With rows (1, 2)
        // and (2, 1) and tol 0, the second pivot is 1 - 4 = -3; the original 1 takes its place and
        // the result is false.
        if (!(d > tol))
        {
            clean = false;
            d = aii > tol ? aii : 1.0;
        }
        lv[rd] = std::sqrt(d);
        // Only the entries this row set are reset, so the cost follows the row's length and not n.
        for (int p = rb; p < rd; ++p)
            where[(size_t)li[p]] = -1;
    }
    if (!alldiag)
        a.swap(fresh);
    return clean;
}

void
UT_SparseMatrix::solveLowerTriangular(UT_Vector &x, const UT_Vector &b,
                                      fpreal64 tol) const
{
    const CSR &a = compiled().csr;
    const int n = myRows < myCols ? myRows : myCols;
    if (x.length() != n)
        x.init(b.getNL(), b.getNL() + n - 1);
    const int *outer = a.outerIndexPtr();
    const int *inner = a.innerIndexPtr();
    const fpreal64 *val = a.valuePtr();
    const fpreal64 *bp = b.myData;
    fpreal64 *xp = x.myData;
    // Forward substitution: row i needs only unknowns before i, and b[i] is read before x[i] is
    // written, which lets both vectors share storage. For rows (2, 0) and (1, 4) with b = (6, 11),
    // x0 = 3 and x1 = (11 - 3) / 4 = 2.
    for (int i = 0; i < n; ++i)
    {
        fpreal64 s = bp[i];
        int k = outer[i];
        const int ke = outer[i + 1];
        for (; k < ke && inner[k] < i; ++k)
            s -= val[k] * xp[inner[k]];
        const fpreal64 d = (k < ke && inner[k] == i) ? val[k] : 0.0;
        // The separate test for 0 covers a tol of 0, where the magnitude test alone would let a
        // division by zero through.
        xp[i] = std::fabs(d) < tol || d == 0 ? 0.0 : s / d;
    }
}

void
UT_SparseMatrix::solveUpperTriangular(UT_Vector &x, const UT_Vector &b,
                                      fpreal64 tol) const
{
    const CSR &a = compiled().csr;
    const int n = myRows < myCols ? myRows : myCols;
    if (x.length() != n)
        x.init(b.getNL(), b.getNL() + n - 1);
    const int *outer = a.outerIndexPtr();
    const int *inner = a.innerIndexPtr();
    const fpreal64 *val = a.valuePtr();
    const fpreal64 *bp = b.myData;
    fpreal64 *xp = x.myData;
    // Backward substitution from the last unknown, so those to the right of the diagonal are
    // already known.
    for (int i = n - 1; i >= 0; --i)
    {
        fpreal64 s = bp[i];
        const int kb = outer[i];
        int k = outer[i + 1] - 1;
        // Each row is scanned from its end and stops at the diagonal, leaving the lower triangle
        // unread. Columns from n on, present when the matrix is wider than tall, have no unknown
        // and are skipped.
        for (; k >= kb && inner[k] > i; --k)
            if (inner[k] < n)
                s -= val[k] * xp[inner[k]];
        const fpreal64 d = (k >= kb && inner[k] == i) ? val[k] : 0.0;
        xp[i] = std::fabs(d) < tol || d == 0 ? 0.0 : s / d;
    }
}

void
UT_SparseMatrix::getCompressedRows(const int *&outer, const int *&columns,
                                   const fpreal64 *&values) const
{
    // The pointers handed out refer to the matrix's own storage, so a later change or merge can
    // leave them stale.
    const CSR &a = compiled().csr;
    outer = a.outerIndexPtr();
    columns = a.innerIndexPtr();
    values = a.valuePtr();
}

void
UT_SparseMatrix::multVecPartial(const UT_Vector &x, UT_Vector &y,
                                const UT_JobInfo &info) const
{
    const CSR &a = compiled().csr;
    int start, end;
    UT_LinearAlgebraJobs::jobShare(info, myRows, start, end);
    // Jobs write separate runs of y, and y is not resized here because the other jobs are using it
    // at the same time.
    if (start < end)
        multRows(a.outerIndexPtr(), a.innerIndexPtr(), a.valuePtr(), x.myData,
                 y.myData, start, end);
}

void
UT_SparseMatrix::negatePartial(const UT_JobInfo &info)
{
    // Concurrent jobs compile under the matrix's lock, then write disjoint
    // runs of values.
    CSR &a = compiled().csr;
    int start, end;
    UT_LinearAlgebraJobs::jobShare(info, myRows, start, end);
    if (start >= end)
        return;
    fpreal64 *val = a.valuePtr();
    const int *outer = a.outerIndexPtr();
    // Compressed rows lie back to back, so a share of rows is one run of values. With row starts
    // 0, 2, 2, 5, the share from 1 up to 3 covers values 2 to 4.
    for (int k = outer[start]; k < outer[end]; ++k)
        val[k] = -val[k];
}

void
UT_SparseMatrix::transposePartial(const UT_JobInfo &info)
{
    // Exactly one job of the run is given the single item.
    int start, end;
    UT_LinearAlgebraJobs::jobShare(info, 1, start, end);
    // Jobs without the item return without calling compiled, so within this method none of them
    // reads the matrix while its storage and size are swapped.
    if (start < end)
        transpose();
}
