/*
 * Keeps the list of coupled columns for each row, and compares, copies, sizes, saves and loads it.
 * Rows are built by initDiagonal, which puts the diagonal first, and addEntry, which appends
 * behind it. The pool holds a plain pointer to the pattern and lends no matrix until createPool
 * has run; copying and loading run it themselves, building by hand does not. Loading checks
 * everything into locals and changes the members only at the end.
 */
#include "CLO_MatrixPattern.h"

#include "CLO_MatrixPool.h"
#include "UT_IStream.h"
#include "UT_OStream.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

namespace
{
// Bytes from the read position to the end, -1 when the stream cannot
// tell, -2 when it could not be put back.
int64
bytesLeft(UT_IStream &is)
{
    const int64 pos = is.tellg();
    if (!is.seekg(0, 2))
    {
        is.seekg(pos, 0);
        return -1;
    }
    const int64 end = is.tellg();
    if (!is.seekg(pos, 0))
        return -2;
    return end >= pos ? end - pos : -1;
}

bool
readInts(UT_IStream &is, int *v, int64 n)
{
    return (is.isBinary() ? is.bread(v, n) : is.aread(v, n)) == n;
}

// A count of n ints fits in the bytes left: four bytes each in binary,
// a digit and a separator each as text.
bool
fits(int64 n, int64 left, bool binary)
{
    if (n < 0)
        return false;
    if (left < 0)
        return true;
    // The last text value needs no separator, hence the one byte extra: "1 2 3" is 5 bytes, and 3
    // * 2 <= 5 + 1 holds.
    return binary ? n * 4 <= left : n * 2 <= left + 1;
}

constexpr int thePiece = 4096;
} // namespace

CLO_MatrixPattern::CLO_MatrixPattern(const SIM_DataFactory *factory)
    : SIM_Data(factory), myNumRows(0), myNumColumns(0), myPool(new CLO_MatrixPool)
{
}

CLO_MatrixPattern::~CLO_MatrixPattern()
{
    delete myPool;
}

void
CLO_MatrixPattern::initDiagonal(int rows, int columns)
{
    myNumRows = std::max(rows, 0);
    myNumColumns = std::max(columns, 0);
    // Going through zero entries drops the old rows; a row that kept its columns would have the
    // diagonal appended behind them.
    myRows.entries(0);
    myRows.entries((unsigned)myNumRows);
    for (int i = 0; i < myNumRows && i < myNumColumns; ++i)
        myRows(i).append(i);
}

void
CLO_MatrixPattern::addEntry(int row, int column)
{
    UT_IntArray &r = myRows(row);
    // Appending keeps the diagonal at index 0, which loadPattern demands of a square pattern. The
    // row must already exist.
    if (r.find(column) < 0)
        r.append(column);
}

bool
CLO_MatrixPattern::operator==(const CLO_MatrixPattern &p) const
{
    if (myNumRows != p.myNumRows || myNumColumns != p.myNumColumns)
        return false;
    for (int i = 0; i < myNumRows; ++i)
        if (myRows(i) != p.myRows(i))
            return false;
    return true;
}

void
CLO_MatrixPattern::createPool()
{
    myPool->initialize(this);
}

void
CLO_MatrixPattern::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    // With zero counts the saving, comparing and sizing loops, which run to myNumRows, see no
    // rows.
    myNumRows = 0;
    myNumColumns = 0;
    myPool->initialize(nullptr);
}

void
CLO_MatrixPattern::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const CLO_MatrixPattern *p = static_cast<const CLO_MatrixPattern *>(
        castConstPointerToType(source, "CLO_MatrixPattern"));
    if (!p)
        return;
    myNumRows = p->myNumRows;
    myNumColumns = p->myNumColumns;
    myRows = p->myRows;
    // The pool itself is not copied: each pattern owns one, keyed to its own address.
    createPool();
}

void
CLO_MatrixPattern::savePattern(std::ostream &os, bool binary) const
{
    if (binary)
    {
        UTwrite(os, &myNumRows, 1);
        UTwrite(os, &myNumColumns, 1);
        for (int i = 0; i < myNumRows; ++i)
        {
            const UT_IntArray &r = myRows(i);
            const int k = (int)r.entries();
            UTwrite(os, &k, 1);
            if (k)
                UTwrite(os, r.array(), k);
        }
        return;
    }
    // Two rows {0, 1} and {1} of a 2 by 2 pattern come out as the lines "2 2", "2 0 1" and "1 1".
    os << myNumRows << ' ' << myNumColumns << '\n';
    for (int i = 0; i < myNumRows; ++i)
    {
        const UT_IntArray &r = myRows(i);
        os << r.entries();
        for (unsigned k = 0; k < r.entries(); ++k)
            os << ' ' << r(k);
        os << '\n';
    }
}

bool
CLO_MatrixPattern::loadPattern(UT_IStream &is)
{
    const bool binary = is.isBinary();
    const int64 start = bytesLeft(is);
    if (start == -2)
        return false;
    const int64 at0 = is.tellg();
    // The bytes still unread, or -1 throughout when the size is unknown; fits then accepts any
    // count that is not negative, and a short read ends the load.
    auto left = [&]() { return start < 0 ? (int64)-1 : start - (is.tellg() - at0); };

    int counts[2];
    if (!readInts(is, counts, 2))
        return false;
    const int nrows = counts[0];
    const int ncols = counts[1];
    // every row holds at least its count
    if (ncols < 0 || !fits(nrows, left(), binary))
        return false;

    // Rows grow as they are read, so memory follows the bytes present.
    UT_RefArray<UT_IntArray> rows;
    std::vector<int> sorted;
    int buf[thePiece];
    for (int i = 0; i < nrows; ++i)
    {
        int k = 0;
        // Columns may not repeat, so a row longer than ncols is refused before its values are
        // read.
        if (!readInts(is, &k, 1) || !fits(k, left(), binary) || k > ncols)
            return false;
        rows.append(UT_IntArray());
        UT_IntArray &row = rows.last();
        for (int done = 0; done < k;)
        {
            const int n = std::min(thePiece, k - done);
            if (!readInts(is, buf, n))
                return false;
            for (int j = 0; j < n; ++j)
            {
                if (buf[j] < 0 || buf[j] >= ncols)
                    return false;
                row.append(buf[j]);
            }
            done += n;
        }
        // k == 0 is tested first so that row(0) is read only when there is one. Patterns that are
        // not square have no diagonal rule.
        if (nrows == ncols && (k == 0 || row(0) != i))
            return false;
        // Sorting a copy brings equal columns together for adjacent_find while the row keeps its
        // stored order.
        sorted.assign(row.array(), row.array() + k);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return false;
    }
    myNumRows = nrows;
    myNumColumns = ncols;
    myRows = rows;
    createPool();
    return true;
}

void
CLO_MatrixPattern::saveSubclass(std::ostream &os) const
{
    // loadSubclass reads these three parts in the same order, so a change here needs one there.
    SIM_Data::saveSubclass(os);
    saveOptionPacket(os, "CLO_MatrixPattern", nullptr);
    savePattern(os, true);
}

bool
CLO_MatrixPattern::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    if (!loadOptionPacket(is, "CLO_MatrixPattern", nullptr))
        return false;
    return loadPattern(is);
}

int64
CLO_MatrixPattern::getMemorySizeSubclass() const
{
    int64 s = (int64)sizeof(*this) + (int64)myRows.capacity() * (int64)sizeof(UT_IntArray);
    for (int i = 0; i < myNumRows && i < (int)myRows.entries(); ++i)
        s += (int64)myRows(i).capacity() * (int64)sizeof(int);
    return s + myPool->getMemoryUsage();
}

SIM_IMPLEMENT_DATATYPE(CLO_MatrixPattern, SIM_Data, "Cloth Matrix Pattern",
                       SIM_Data::getEmptyDopDescription())
