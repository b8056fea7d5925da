/*
 * Finds, for each filed point, the points closer than the support radius, and shares the result
 * between samplers that ask for the same points and layout. The constructor sorts the points into
 * grid cells, while the neighbour lists are made on demand, one block of consecutive points at a
 * time. find hands out tables from a small cache under a lock. A query goes through pointAt to
 * recognise a stored point and neighbours to get its list, or through search for a free position.
 * Both routes end in gather, which scans the cells around the position.
 */
#include "GAS_SPHNeighbours.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
static_assert(sizeof(UT_Vector3) == 3 * sizeof(float), "positions are compared as bytes");

// Points per block of lists.
const int theBlock = 512;
// Tables kept for reuse: the operators of one substep ask for the same.
const size_t theKept = 2;

// A function-local static is made on first use, whichever thread comes first. It guards the list
// returned by cache(), which must not be touched without it.
std::mutex &
cacheLock()
{
    static std::mutex theLock;
    return theLock;
}

std::vector<std::shared_ptr<const GAS_SPHNeighbours>> &
cache()
{
    static std::vector<std::shared_ptr<const GAS_SPHNeighbours>> theTables;
    return theTables;
}

// Compares bits, not values: 0 and -0 differ, while a NaN equals an identical NaN.
bool
sameBits(const UT_Vector3 &a, const UT_Vector3 &b)
{
    return std::memcmp(&a, &b, sizeof(UT_Vector3)) == 0;
}

} // namespace

std::shared_ptr<const GAS_SPHNeighbours>
GAS_SPHNeighbours::find(const std::vector<UT_Vector3> &pos, const std::vector<unsigned char> &filed,
                        const Layout &layout)
{
    // Held while a missing table is built too, so jobs that ask for the same table at once wait
    // and then share one instead of each building its own.
    std::lock_guard<std::mutex> hold(cacheLock());
    auto &tables = cache();
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i]->sameAs(pos, filed, layout))
        {
            // Copied before the erase, which would otherwise drop the entry, then put in front so
            // that the list stays ordered by last use.
            std::shared_ptr<const GAS_SPHNeighbours> t = tables[i];
            tables.erase(tables.begin() + (long)i);
            tables.insert(tables.begin(), t);
            return t;
        }
    std::shared_ptr<const GAS_SPHNeighbours> t =
        std::make_shared<GAS_SPHNeighbours>(pos, filed, layout);
    tables.insert(tables.begin(), t);
    // Drops the table unused for longest. Samplers that still hold it keep it alive through their
    // shared pointer.
    if (tables.size() > theKept)
        tables.resize(theKept);
    return t;
}

void
GAS_SPHNeighbours::clearCache()
{
    std::lock_guard<std::mutex> hold(cacheLock());
    cache().clear();
}

// Keeps two copies of the flags: myGiven as passed in, for sameAs to compare, and myFiled, which
// loses the points outside the grid. The product is widened before multiplying, as a res of 50000
// gives 2.5e9, too much for an int.
GAS_SPHNeighbours::GAS_SPHNeighbours(const std::vector<UT_Vector3> &pos,
                                     const std::vector<unsigned char> &filed,
                                     const Layout &layout)
    : myPos(pos), myGiven(filed), myFiled(filed), myLayout(layout),
      myRes2((int64)layout.res * layout.res)
{
    const int n = (int)myPos.size();
    const int res = myLayout.res;
    // Each filed point's cell key; points outside the grid are not filed.
    std::vector<int64> keys((size_t)n, -1);
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        if (!myFiled[(size_t)i])
            continue;
        int64 key = 0;
        bool inside = true;
        for (int a = 0; a < 3; ++a)
        {
            const double c =
                std::floor(((double)myPos[(size_t)i][a] - myLayout.origin[a]) / myLayout.cellsize);
            // Written as a negated test so that a NaN coordinate also counts as outside.
            if (!(c >= 0 && c < res))
            {
                inside = false;
                break;
            }
            // Builds i * res^2 + j * res + k, the same key as cellIndex. With res 10, cell (2, 3,
            // 4) gets key 234.
            key = key * res + (int64)c;
        }
        if (!inside)
        {
            myFiled[(size_t)i] = 0;
            continue;
        }
        keys[(size_t)i] = key;
        ++count;
    }
    const int64 ncells = myRes2 * res;
    // A direct array is used while the grid is small for its points, otherwise the hash map. With
    // 1000 filed points the limit is 12096 cells: res 22 (10648 cells) is dense, res 23 (12167) is
    // not. An empty myDense is what tells the lookups to use the map.
    if (ncells <= 8 * (int64)count + 4096)
        myDense.assign((size_t)ncells, -1);
    // Cells numbered as first met, then counted and filled by point number.
    std::vector<int> cellOf((size_t)n, -1);
    int cells = 0;
    for (int i = 0; i < n; ++i)
    {
        const int64 key = keys[(size_t)i];
        if (key < 0)
            continue;
        int *slot;
        if (!myDense.empty())
            slot = &myDense[(size_t)key];
        else
            slot = &mySparse.emplace(key, -1).first->second;
        if (*slot < 0)
            *slot = cells++;
        cellOf[(size_t)i] = *slot;
    }
    // Counts are stored one place ahead so that the running sum turns them into start offsets:
    // cells of 2, 1 and 3 points give 0, 2, 3, 6. Cell c then owns the entries from myCellStart[c]
    // up to myCellStart[c + 1].
    myCellStart.assign((size_t)cells + 1, 0);
    for (int i = 0; i < n; ++i)
        if (cellOf[(size_t)i] >= 0)
            ++myCellStart[(size_t)cellOf[(size_t)i] + 1];
    for (int c = 0; c < cells; ++c)
        myCellStart[(size_t)c + 1] += myCellStart[(size_t)c];
    myCellPoints.resize((size_t)count);
    myCellPositions.resize((size_t)count);
    // A moving write position per cell. Points are visited by rising number, so each cell's points
    // stay in that order.
    std::vector<int> fill(myCellStart.begin(), myCellStart.end() - 1);
    for (int i = 0; i < n; ++i)
        if (cellOf[(size_t)i] >= 0)
        {
            const int at = fill[(size_t)cellOf[(size_t)i]]++;
            myCellPoints[(size_t)at] = i;
            myCellPositions[(size_t)at] = myPos[(size_t)i];
        }
    // Rounded up: 1000 points take 2 blocks. The blocks start empty and are filled by neighbours.
    myBlocks.reset(new Block[(size_t)(n + theBlock - 1) / theBlock]);
}

bool
GAS_SPHNeighbours::sameAs(const std::vector<UT_Vector3> &pos,
                          const std::vector<unsigned char> &filed, const Layout &layout) const
{
    // The cheap layout checks come first, the arrays last.
    if (pos.size() != myPos.size() || !sameBits(layout.origin, myLayout.origin) ||
        std::memcmp(&layout.cellsize, &myLayout.cellsize, sizeof(double)) != 0 ||
        layout.res != myLayout.res || std::memcmp(&layout.h, &myLayout.h, sizeof(float)) != 0)
        return false;
    if (pos.empty())
        return true;
    // Compared with myGiven, since myFiled may have been changed by the constructor and would then
    // never match the caller's flags.
    return std::memcmp(pos.data(), myPos.data(), pos.size() * sizeof(UT_Vector3)) == 0 &&
           filed == myGiven;
}

// Returns -1 for indices outside the grid as well as for cells without points, so callers can step
// over the border freely.
inline int
GAS_SPHNeighbours::cellIndex(int i, int j, int k) const
{
    const int res = myLayout.res;
    if (i < 0 || j < 0 || k < 0 || i >= res || j >= res || k >= res)
        return -1;
    const int64 key = (int64)i * myRes2 + (int64)j * res + k;
    if (!myDense.empty())
        return myDense[(size_t)key];
    auto found = mySparse.find(key);
    return found == mySparse.end() ? -1 : found->second;
}

// Returns the number of a filed point at exactly this position, or -1. The hint is tried first,
// which makes asking for points in order cheap. Where several points coincide, a matching hint
// wins, otherwise the lowest number.
int
GAS_SPHNeighbours::pointAt(const UT_Vector3 &pos, int hint) const
{
    if (hint >= 0 && hint < (int)myPos.size() && myFiled[(size_t)hint] &&
        sameBits(pos, myPos[(size_t)hint]))
        return hint;
    int idx[3];
    for (int a = 0; a < 3; ++a)
    {
        const double c = std::floor(((double)pos[a] - myLayout.origin[a]) / myLayout.cellsize);
        if (!(c >= 0 && c < myLayout.res))
            return -1;
        idx[a] = (int)c;
    }
    const int cell = cellIndex(idx[0], idx[1], idx[2]);
    if (cell < 0)
        return -1;
    for (int e = myCellStart[(size_t)cell]; e < myCellStart[(size_t)cell + 1]; ++e)
        if (sameBits(pos, myCellPositions[(size_t)e]))
            return myCellPoints[(size_t)e];
    return -1;
}

void
GAS_SPHNeighbours::search(const UT_Vector3 &pos, bool bynumber, std::vector<int> &found) const
{
    found.clear();
    gather(pos, bynumber, found);
}

// Appends to found without clearing it, which buildBlock relies on to pack many lists into one
// array. The 27 cells around the position cover the support only while a cell is at least h wide.
void
GAS_SPHNeighbours::gather(const UT_Vector3 &pos, bool bynumber, std::vector<int> &found) const
{
    if (myLayout.res == 0)
        return;
    const double h2 = (double)myLayout.h * myLayout.h;
    const double cs = myLayout.cellsize;
    int idx[3];
    double below[3], above[3];
    for (int a = 0; a < 3; ++a)
    {
        const double t = ((double)pos[a] - myLayout.origin[a]) / cs;
        // Without bynumber a position up to one cell outside the grid still reaches the border
        // cells: for res 10, indices -1 and 10 pass.
        const double c = std::floor(t);
        // By number the position's own cell must lie in the grid.
        if (bynumber ? !(c >= 0 && c < myLayout.res) : !(c >= -1 && c <= myLayout.res))
            return;
        idx[a] = (int)c;
        faceGaps(t, c, cs, below[a], above[a]);
    }
    int cells[27];
    int count = 0;
    size_t total = 0;
    auto add = [&](int di, int dj, int dk) {
        if (!bynumber)
        {
            const int d[3] = {di, dj, dk};
            // Leaves out cells whose nearest part lies beyond the support. This saves distance
            // tests and does not change the set found.
            if (cellBeyondSupport(below, above, d, h2))
                return;
        }
        const int cell = cellIndex(idx[0] + di, idx[1] + dj, idx[2] + dk);
        if (cell < 0)
            return;
        cells[count++] = cell;
        total += (size_t)(myCellStart[(size_t)cell + 1] - myCellStart[(size_t)cell]);
    };
    visitCellOffsets(add);
    // Every candidate is written and only those inside the support kept.
    const size_t first = found.size();
    // Makes room for every candidate, so the loop below can write without a bounds check.
    found.resize(first + total);
    int *out = found.data() + first;
    const double px = pos.x(), py = pos.y(), pz = pos.z();
    for (int c = 0; c < count; ++c)
    {
        const int e0 = myCellStart[(size_t)cells[c]], e1 = myCellStart[(size_t)cells[c] + 1];
        const UT_Vector3 *p = myCellPositions.data();
        const int *num = myCellPoints.data();
        for (int e = e0; e < e1; ++e)
        {
            const double x = (double)p[e].x() - px, y = (double)p[e].y() - py,
                         z = (double)p[e].z() - pz;
            *out = num[e];
            // Advances by 1 for a hit and by 0 otherwise, so the next candidate overwrites a miss.
            // A point at exactly distance h is not a neighbour.
            out += x * x + y * y + z * z < h2;
        }
    }
    found.resize((size_t)(out - found.data()));
    if (bynumber)
        std::sort(found.begin() + (long)first, found.end());
}

void
GAS_SPHNeighbours::buildBlock(Block &b, int first) const
{
    const int last = std::min(first + theBlock, (int)myPos.size());
    // Offsets with one entry more than there are points: list i runs from start[i] to start[i +
    // 1]. A point that is not filed adds an equal offset and so has an empty list.
    b.start.assign(1, 0);
    b.start.reserve((size_t)(last - first) + 1);
    for (int i = first; i < last; ++i)
    {
        if (myFiled[(size_t)i])
            gather(myPos[(size_t)i], false, b.points);
        // The block's first list tells roughly how long the others are.
        if (i == first && b.points.capacity() < b.points.size() * theBlock)
            b.points.reserve(b.points.size() * theBlock + theBlock);
        b.start.push_back((int)b.points.size());
    }
}

// Needs num within the table's points. Point 1300 lies in block 2, which starts at 1024, at place
// 276. The returned range points into the block and is valid as long as the table lives.
void
GAS_SPHNeighbours::neighbours(int num, bool bynumber, const int *&begin, const int *&end) const
{
    Block &b = myBlocks[(size_t)(num / theBlock)];
    const int first = num - num % theBlock;
    // The first caller builds the block while others that need it wait; afterwards it is only
    // read, so threads can share the table.
    std::call_once(b.built, [&] { buildBlock(b, first); });
    const size_t at = (size_t)(num - first);
    if (!bynumber)
    {
        begin = b.points.data() + b.start[at];
        end = b.points.data() + b.start[at + 1];
        return;
    }
    // The same sets, each sorted: a cell skipped in cell order holds no neighbour.
    std::call_once(b.sorted, [&] {
        b.bynumber = b.points;
        for (size_t i = 0; i + 1 < b.start.size(); ++i)
            std::sort(b.bynumber.begin() + b.start[i], b.bynumber.begin() + b.start[i + 1]);
    });
    begin = b.bynumber.data() + b.start[at];
    end = b.bynumber.data() + b.start[at + 1];
}
