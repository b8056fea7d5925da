/*
 * Stores and combines square matrices of 3x3 blocks in which each row keeps its own list of
 * columns, copied from a pattern by initialize. Blocks are reached either by position, as the
 * scaling, summing and multiplying loops do, or by a search for the column, as addBlock and the
 * symmetry tests do. Initializing leaves the block values unset, so zero has to run before
 * anything is accumulated. The diagonal shortcuts rely on the pattern listing the diagonal first
 * in each row.
 */
#include "CLO_Matrix.h"

#include "CLO_DiagonalMatrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_Vector.h"
#include "UT_IntArray.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <vector>

namespace
{
// One block shared by every matrix. Additions to absent columns pile up in it, so its contents
// mean nothing.
UT_Matrix3 &
scratchBlock()
{
    static UT_Matrix3 theScratch;
    return theScratch;
}

// Static storage is zeroed before the constructor runs, so the block reads as zero without being
// filled here.
const UT_Matrix3 &
zeroBlock()
{
    static const UT_Matrix3 theZero;
    return theZero;
}

inline void
addMult(const UT_Matrix3 &b, const UT_Vector3 &x, float &o0, float &o1, float &o2)
{
    o0 += b(0, 0) * x[0] + b(0, 1) * x[1] + b(0, 2) * x[2];
    o1 += b(1, 0) * x[0] + b(1, 1) * x[1] + b(1, 2) * x[2];
    o2 += b(2, 0) * x[0] + b(2, 1) * x[1] + b(2, 2) * x[2];
}
} // namespace

// ---- rows -----------------------------------------------------------------

CLO_Matrix::clo_Row::~clo_Row() {}

// Storage grows only when the capacity is too small, so a row set up again with fewer columns
// keeps its memory. Columns are stored in the order given, which keeps the diagonal in front.
void
CLO_Matrix::clo_Row::initialize(const UT_IntArray &columns)
{
    const unsigned n = columns.entries();
    entries(0);
    if (capacity() < n)
        resize(n);
    entries(n);
    for (unsigned k = 0; k < n; ++k)
        array()[k].myColumn = columns(k);
}

// Searches from the front, so the diagonal is found at once and other columns cost time in
// proportion to the row's length.
UT_Matrix3 &
CLO_Matrix::clo_Row::operator()(int col)
{
    const unsigned n = entries();
    for (unsigned k = 0; k < n; ++k)
        if (array()[k].myColumn == col)
            return array()[k].myBlock;
    return scratchBlock();
}

const UT_Matrix3 &
CLO_Matrix::clo_Row::operator()(int col) const
{
    const unsigned n = entries();
    for (unsigned k = 0; k < n; ++k)
        if (array()[k].myColumn == col)
            return array()[k].myBlock;
    return zeroBlock();
}

void
CLO_Matrix::clo_Row::zero()
{
    for (unsigned k = 0; k < entries(); ++k)
        array()[k].myBlock.zero();
}

void
CLO_Matrix::clo_Row::multAll(float s)
{
    for (unsigned k = 0; k < entries(); ++k)
        array()[k].myBlock *= s;
}

// The product order matters: m stands on the left. It must not refer to a block of this row,
// because the loop would change it midway.
void
CLO_Matrix::clo_Row::lmultAll(const UT_Matrix3 &m)
{
    for (unsigned k = 0; k < entries(); ++k)
        array()[k].myBlock = m * array()[k].myBlock;
}

// The sums stay in locals and out is written last. Column numbers index x unchecked, so x needs an
// element for each column in the row.
void
CLO_Matrix::clo_Row::multVec(const CLO_Vector &x, UT_Vector3 &out) const
{
    float o0 = 0, o1 = 0, o2 = 0;
    const clo_Block *b = array();
    const UT_Vector3 *xs = x.array();
    const unsigned n = entries();
    for (unsigned k = 0; k < n; ++k)
        addMult(b[k].myBlock, xs[b[k].myColumn], o0, o1, o2);
    out = UT_Vector3(o0, o1, o2);
}

float
CLO_Matrix::clo_Row::getEuclideanNorm2() const
{
    float s = 0;
    for (unsigned k = 0; k < entries(); ++k)
        s += array()[k].myBlock.getEuclideanNorm2();
    return s;
}

int
CLO_Matrix::clo_Row::sortFunc(const clo_Block *a, const clo_Block *b)
{
    return a->myColumn < b->myColumn ? -1 : (a->myColumn > b->myColumn ? 1 : 0);
}

// Sorts a copy, since reordering the row itself would move the diagonal from the front and break
// positional sums.
void
CLO_Matrix::clo_Row::save(std::ostream &os) const
{
    std::vector<clo_Block> sorted(array(), array() + entries());
    std::stable_sort(sorted.begin(), sorted.end(), [](const clo_Block &a, const clo_Block &b) {
        return sortFunc(&a, &b) < 0;
    });
    // Set on each call because the dashed rule below leaves the fill at '-'.
    os.precision(4);
    os.fill(' ');
    for (int r = 0; r < 3; ++r)
    {
        int c = 0;
        for (size_t k = 0; k < sorted.size(); ++k)
        {
            const int j = sorted[k].myColumn;
            // Pads the columns the row lacks. For blocks in columns 0 and 2, c is 1 when j is 2,
            // so one blank block is printed and the numbers of different rows line up.
            for (; c < j; ++c)
            {
                for (int t = 0; t < 3; ++t)
                    os << std::setw(7) << ' ' << ' ';
                os << "| ";
            }
            for (int t = 0; t < 3; ++t)
                os << std::setw(7) << sorted[k].myBlock(r, t) << ' ';
            if (k + 1 < sorted.size())
                os << "| ";
            ++c;
        }
        os << '\n';
    }
    os.fill('-');
    if (!sorted.empty())
    {
        const int last = sorted.back().myColumn;
        for (int c = 0; c <= last; ++c)
        {
            // Three groups of eight dashes plus "+-" match the 26 characters of a printed block
            // and its separator. An empty row gets no rule.
            for (int t = 0; t < 3; ++t)
                os << std::setw(7) << '-' << '-';
            if (c != last)
                os << "+-";
        }
    }
}

// ---- matrices -------------------------------------------------------------

CLO_Matrix::CLO_Matrix() : myPattern(nullptr) {}

CLO_Matrix::~CLO_Matrix() {}

// The rows copy their columns here, so a pattern altered afterwards takes effect only through
// another call. A null pattern leaves no rows.
void
CLO_Matrix::initialize(const CLO_MatrixPattern *pattern)
{
    myPattern = pattern;
    const int n = pattern ? pattern->getNumRows() : 0;
    myRows.entries(0);
    if (myRows.capacity() < (unsigned)n)
        myRows.resize((unsigned)n);
    myRows.entries((unsigned)n);
    for (int i = 0; i < n; ++i)
        myRows(i).initialize((*pattern)(i));
}

void
CLO_Matrix::zero()
{
    for (int i = 0; i < rows(); ++i)
        myRows(i).zero();
}

// If row i has no column j, the addition goes to the scratch block and the matrix stays unchanged.
void
CLO_Matrix::addBlock(int i, int j, const UT_Matrix3 &m)
{
    myRows(i)(j) += m;
}

void
CLO_Matrix::multScalar(float s)
{
    for (int i = 0; i < rows(); ++i)
        myRows(i).multAll(s);
}

// y must be a different vector from x: row 0 of the result is written before row 1 reads its
// input.
void
CLO_Matrix::multVec(const CLO_Vector &x, CLO_Vector &y) const
{
    const int n = rows();
    y.entries((unsigned)n);
    UT_Vector3 *ys = y.array();
    for (int i = 0; i < n; ++i)
        myRows(i).multVec(x, ys[i]);
}

// Pairs the k-th blocks without comparing columns. Rows listing columns (0, 1) and (0, 2) would
// add block 2 into block 1, so both matrices need the same pattern.
void
CLO_Matrix::addMatrix(const CLO_Matrix &b)
{
    for (int i = 0; i < rows(); ++i)
    {
        clo_Row &r = myRows(i);
        const clo_Row &s = b.myRows(i);
        for (unsigned k = 0; k < r.entries(); ++k)
            r.getEntry(k) += s.getEntry(k);
    }
}

// Touches only the first block of each row, so no row may be empty.
void
CLO_Matrix::addMatrix(const CLO_DiagonalMatrix &d)
{
    for (int i = 0; i < rows(); ++i)
        myRows(i).getDiagonal() += d(i);
}

void
CLO_Matrix::addIdentity()
{
    for (int i = 0; i < rows(); ++i)
    {
        UT_Matrix3 &b = myRows(i).getDiagonal();
        b(0, 0) += 1;
        b(1, 1) += 1;
        b(2, 2) += 1;
    }
}

void
CLO_Matrix::lmultMatrix(const CLO_DiagonalMatrix &d)
{
    for (int i = 0; i < rows(); ++i)
        myRows(i).lmultAll(d(i));
}

float
CLO_Matrix::getEuclideanNorm2() const
{
    float s = 0;
    for (int i = 0; i < rows(); ++i)
        s += myRows(i).getEuclideanNorm2();
    return s;
}

// Each stored block is compared with its mirror, so a stored pair counts twice: single entries 3
// and 1 differ by 2 both ways and give sqrt(4 + 4), about 2.83.
float
CLO_Matrix::getSymmetryNorm() const
{
    float s = 0;
    for (int i = 0; i < rows(); ++i)
    {
        const clo_Row &r = myRows(i);
        for (unsigned k = 0; k < r.entries(); ++k)
        {
            const int j = r.getColumn(k);
            // The row is const here, so an absent mirror reads as the zero block and not as the
            // scratch block. The range test keeps a column outside the matrix from indexing a row.
            const UT_Matrix3 &t = (j >= 0 && j < rows()) ? myRows(j)(i) : zeroBlock();
            s += (r.getEntry(k).transposed() - t).getEuclideanNorm2();
        }
    }
    return std::sqrt(s);
}

bool
CLO_Matrix::isSymmetric(float tol) const
{
    for (int i = 0; i < rows(); ++i)
    {
        const clo_Row &r = myRows(i);
        for (unsigned k = 0; k < r.entries(); ++k)
        {
            const int j = r.getColumn(k);
            const UT_Matrix3 &t = (j >= 0 && j < rows()) ? myRows(j)(i) : zeroBlock();
            const UT_Matrix3 &a = r.getEntry(k);
            // The negated comparison also rejects NaN, which a plain "> tol" test would let pass.
            // The tolerance is absolute, not relative to the entries.
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    if (!(std::abs(a(p, q) - t(q, p)) <= tol))
                        return false;
        }
    }
    return true;
}

// Counts capacity rather than entries in use, and leaves out the pattern, which the matrix does
// not own. Widening before each product keeps it from overflowing an int.
int64
CLO_Matrix::getMemoryUsage() const
{
    int64 s = (int64)sizeof(*this) + (int64)myRows.capacity() * (int64)sizeof(clo_Row);
    for (int i = 0; i < rows(); ++i)
        s += (int64)myRows(i).capacity() * (int64)sizeof(clo_Block);
    return s;
}

std::ostream &
operator<<(std::ostream &os, const CLO_Matrix &m)
{
    os << "CLO_Matrix\n";
    for (int i = 0; i < m.rows(); ++i)
    {
        m.row(i).save(os);
        // Ends the dashed rule, which save leaves without a newline.
        os << '\n';
    }
    return os;
}
