/*
 * Sums smoothing kernels over the points near a position to give density, attribute values,
 * gradients, Laplacians, velocity and the shape of a particle surface. A call to initialize comes
 * first: it takes the points, finds the largest support and builds a neighbour table, while the
 * cell grid is filled later, when a call needs it. The samplers get point numbers from closeRange
 * and weigh each point by its own pscale, so a listed point may still weigh nothing. Velocity
 * sampling also needs initVelocityData. Queries write to scratch members, so two threads must not
 * query one object at once.
 */
#include "GAS_SPH.h"

#include "GAS_SPHNeighbours.h"
#include "GB_PointGroup.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "UT_FloatArray.h"
#include "UT_Interrupt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
// 64 times pi, from the poly6 normaliser 315 / (64 pi h^9).
const double the64Pi = 201.06192982974676;
// Shared by all objects and read by initialize, so a change takes effect at the next initialize,
// not on a grid already laid out.
int theMaxGridRes = 1 << 20;

// Takes x, y and z as stored, without dividing by w.
UT_Vector3
posOf(const GEO_Point *pt)
{
    const UT_Vector4 &p = pt->getPos();
    return UT_Vector3(p.x(), p.y(), p.z());
}

bool
isFinite(const UT_Vector3 &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Widening to double before subtracting keeps the small difference of two large float coordinates
// exact enough, and the squares cannot overflow.
double
dist2(const UT_Vector3 &a, const UT_Vector3 &b)
{
    const double x = (double)a.x() - b.x(), y = (double)a.y() - b.y(), z = (double)a.z() - b.z();
    return x * x + y * y + z * z;
}
} // namespace

// A resolution of 0 means there is no grid and makes every query come back empty. myGridBuilt
// starts true so that buildGrid does not touch the null detail.
GAS_SPH::GAS_SPH()
    : myRes(0), myRes2(0), myOrigin(0, 0, 0), myH(0), myH2(0), myCellSize(0),
      myMaxCellOccupancy(0), myGdp(nullptr), myAssignToNeighbours(false), myTree(nullptr),
      myKernelScale(1), myCursor(0), myGridBuilt(true), myAnyLone(false)
{
}

// The tree made by initVelocityData belongs to this object.
GAS_SPH::~GAS_SPH() { delete myTree; }

// The lower bound of 2 keeps the divisor theMaxGridRes - 1 in initialize at 1 or more. The upper
// bound of 2^20 keeps the cube of the resolution at 2^60, which fits an int64 cell key.
void
GAS_SPH::setMaxGridRes(int res)
{
    theMaxGridRes = std::max(2, std::min(res, 1 << 20));
}

int
GAS_SPH::getMaxGridRes()
{
    return theMaxGridRes;
}

// Takes the points not in exclude and prepares the neighbour search. The detail is kept by
// pointer, so it must outlive the queries, and moving or adding points calls for another
// initialize. False means a missing detail or attribute, or no usable support or position.
bool
GAS_SPH::initialize(const GU_Detail *gdp, bool assigntoneighbours, const GB_PointGroup *exclude,
                    float kernelscale, bool requiremassdensity)
{
    if (!gdp)
        return false;
    myGdp = gdp;
    myAssignToNeighbours = assigntoneighbours;
    myKernelScale = kernelscale;
    // The handles are fetched through a non-const detail, but this class only reads through them.
    GU_Detail *g = const_cast<GU_Detail *>(gdp);
    myPscale = g->getPointAttribute("pscale");
    myMass = g->getPointAttribute("mass");
    myDensity = g->getPointAttribute("density");
    if (!myPscale.isAttributeValid())
        return false;
    if (requiremassdensity && (!myMass.isAttributeValid() || !myDensity.isAttributeValid()))
        return false;

    const GEO_PointList &pts = gdp->points();
    const int n = pts.entries();
    // Both flag arrays are indexed by point number and cover excluded points too, so a number from
    // any list can index them directly.
    myTaken.assign((size_t)n, false);
    myLone.assign((size_t)n, false);
    myAnyLone = false;
    myTable.reset();
    myCursor = 0;
    myGridBuilt = true;
    float maxscale = -FLT_MAX;
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    int taken = 0, finite = 0;
    for (int i = 0; i < n; ++i)
    {
        if (exclude && exclude->containsIndex(i))
            continue;
        myTaken[(size_t)i] = true;
        ++taken;
        // The pscale is read before the position is tested, so a taken point with a non-finite
        // position still counts towards the largest support, though it is not filed. A NaN pscale
        // fails the comparison and leaves the maximum alone.
        myPscale.setElement(pts(i));
        const float s = myPscale.getF();
        if (s > maxscale)
            maxscale = s;
        const UT_Vector3 p = posOf(pts(i));
        if (!isFinite(p))
            continue;
        ++finite;
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], (double)p[a]);
            hi[a] = std::max(hi[a], (double)p[a]);
        }
    }

    myCellTable.clear();
    myDenseCells.clear();
    myCells.clear();
    myMaxCellOccupancy = 0;
    // Cleared before the returns below, so that after either of them the queries see no grid and
    // find nothing.
    myRes = 0;
    myRes2 = 0;
    // One search radius serves all points, so it has to be the largest support. With pscales 0.5
    // and 1 and a kernel scale of 2 it is 2; the smaller point is then found from 1.5 away, but
    // its own support of 1 gives it zero weight there.
    myH = maxscale * kernelscale;
    myH2 = myH * myH;
    // Having nothing to take is a success: the samplers then work on empty lists.
    if (taken == 0)
        return true;
    // The grid needs a positive, finite support and somewhere to stand.
    if (!(myH > 0) || !std::isfinite(myH) || finite == 0)
        return false;

    const double extent = std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
    myCellSize = myH;
    // The extra cell leaves room for the half-cell shift of the origin. With an extent of 2.3 and
    // cells of 1, the resolution is 3 + 1 = 4 and the highest point lands at 2.8, in cell 2.
    double res = std::ceil(extent / myCellSize) + 1;
    // Compared as a double before the cast, as the count may be too large for an int. Cells can
    // only grow here: an extent of 1000 with a support of 1 and a limit of 101 gives cells of 10.
    // A cell must not be smaller than the support, or looking at adjacent cells alone would miss
    // neighbours.
    if (!(res <= theMaxGridRes))
    {
        myCellSize = extent / (theMaxGridRes - 1);
        res = theMaxGridRes;
    }
    myRes = (int)res;
    myRes2 = (int64)myRes * myRes;
    // A grid of no more cells than a few per point is indexed directly.
    const int64 ncells = myRes2 * myRes;
    // With 1000 finite points the limit is 12096 cells, so a resolution of 22 (10648 cells) is
    // indexed directly and 23 (12167 cells) goes through the hash table. A slot of -1 marks a cell
    // not made yet.
    if (ncells <= 8 * (int64)finite + 4096)
        myDenseCells.assign((size_t)ncells, -1);
    // Starting half a cell below the lowest point puts that point mid-cell, where rounding the
    // origin to float has some margin before it could push the point out.
    for (int a = 0; a < 3; ++a)
        myOrigin[a] = (float)(lo[a] - myCellSize * 0.5);

    std::vector<UT_Vector3> pos((size_t)n);
    std::vector<unsigned char> filed((size_t)n, 0);
    for (int i = 0; i < n; ++i)
    {
        pos[(size_t)i] = posOf(pts(i));
        // Excluded points and those with non-finite positions stay in the arrays, so that indices
        // remain point numbers, but are marked as not filed.
        filed[(size_t)i] = myTaken[(size_t)i] && isFinite(pos[(size_t)i]);
    }
    const GAS_SPHNeighbours::Layout layout = {myOrigin, myCellSize, myRes, myH};
    myTable = GAS_SPHNeighbours::find(pos, filed, layout);
    // The table answers queries by itself, so filling the grid waits for the first call that needs
    // cells.
    myGridBuilt = false;
    return true;
}

// Files the taken points into cells once per initialize; later calls return at once.
void
GAS_SPH::buildGrid()
{
    if (myGridBuilt)
        return;
    // Set before filing, because fileInGrid reaches getCell, which calls buildGrid again and would
    // otherwise recurse without end.
    myGridBuilt = true;
    const GEO_PointList &pts = myGdp->points();
    for (int i = 0; i < pts.entries(); ++i)
        if (myTaken[(size_t)i] && isFinite(posOf(pts(i))))
            fileInGrid(pts(i));
}

// When points are also filed in adjacent cells, those copies count too, so this is the longest
// list a cell holds and not the number of points lying inside it.
int
GAS_SPH::getMaxCellOccupancy()
{
    buildGrid();
    return myMaxCellOccupancy;
}

// Returns null for a position outside the grid, whether or not create is set. The pointer is good
// only until another cell is made.
GAS_SPH::gas_SPHGridCell *
GAS_SPH::getCell(const UT_Vector3 &pos, bool create)
{
    int idx[3];
    for (int a = 0; a < 3; ++a)
    {
        const double c = std::floor(((double)pos[a] - myOrigin[a]) / myCellSize);
        // Written as a negated test so that a NaN coordinate is refused as well, and done before
        // the cast, since a huge value would not fit an int.
        if (!(c >= 0 && c < myRes))
            return nullptr;
        idx[a] = (int)c;
    }
    return getCell(idx[0], idx[1], idx[2], create);
}

// Looks up a cell by its indices, making it on request. Cells live in one array, and both the
// dense slots and the hash table hold indices into it, which stay valid when the array moves.
GAS_SPH::gas_SPHGridCell *
GAS_SPH::getCell(int i, int j, int k, bool create)
{
    buildGrid();
    if (i < 0 || j < 0 || k < 0 || i >= myRes || j >= myRes || k >= myRes)
        return nullptr;
    // The product is taken in 64 bits, as it can pass the range of an int. With a resolution of 4,
    // cell (1, 2, 3) has key 16 + 8 + 3 = 27.
    const int64 key = (int64)i * myRes2 + (int64)j * myRes + k;
    if (!myDenseCells.empty())
    {
        int &slot = myDenseCells[(size_t)key];
        if (slot >= 0)
            return &myCells[(size_t)slot];
        if (!create)
            return nullptr;
        slot = (int)myCells.size();
        myCells.emplace_back(i, j, k, slot);
        return &myCells.back();
    }
    auto found = myCellTable.find(key);
    if (found != myCellTable.end())
        return &myCells[(size_t)found->second];
    if (!create)
        return nullptr;
    const int index = (int)myCells.size();
    myCells.emplace_back(i, j, k, index);
    myCellTable.emplace(key, index);
    return &myCells.back();
}

// Adds one point after initialize. The grid is filled first so that the points taken earlier are
// in it, then the table is dropped, which sends later queries to the grid. A position outside the
// grid laid out by initialize is left out silently, as the grid does not grow.
void
GAS_SPH::assignPoint(const GEO_Point *pt)
{
    // The shared table knows only the points filed at initialize.
    buildGrid();
    myTable.reset();
    fileInGrid(pt);
}

void
GAS_SPH::fileInGrid(const GEO_Point *pt)
{
    const UT_Vector3 p = posOf(pt);
    gas_SPHGridCell *home = getCell(p, true);
    if (!home)
        return;
    const int num = pt->getNum();
    // Copied out because making the adjacent cells below can move the array and leave home
    // dangling; all writes through home are finished before that.
    const int ci = home->myI, cj = home->myJ, ck = home->myK;
    home->myPoints.push_back(num);
    home->myPositions.push_back(p);
    // Counts points that lie in this cell, apart from the copies filed from adjacent cells.
    home->myHomeCount++;
    myMaxCellOccupancy = std::max(myMaxCellOccupancy, (int)home->myPoints.size());
    if (!myAssignToNeighbours)
        return;
    // Files copies in the adjacent cells that lie inside the grid, up to 26 of them, so that a
    // query can read a single cell. This pays with memory for a shorter lookup.
    GAS_SPHNeighbours::visitCellOffsets([&](int di, int dj, int dk) {
        if (!di && !dj && !dk)
            return;
        // The cell array may move while cells are made.
        gas_SPHGridCell *c = getCell(ci + di, cj + dj, ck + dk, true);
        if (!c)
            return;
        c->myPoints.push_back(num);
        c->myPositions.push_back(p);
        myMaxCellOccupancy = std::max(myMaxCellOccupancy, (int)c->myPoints.size());
    });
}

// Fills list with the points closer than the largest support, replacing what it held. With a table
// the work goes to closeRange; without one closeRange calls back here, and testing myTable on both
// sides keeps the two from calling each other in a loop.
void
GAS_SPH::findClosePoints(const UT_Vector3 &pos, UT_PtrArray<GEO_Point *> &list)
{
    list.entries(0);
    if (!myGdp || myRes == 0)
        return;
    const GEO_PointList &pts = myGdp->points();
    if (myTable)
    {
        const int *begin, *end;
        closeRange(pos, begin, end);
        if (list.capacity() < (size_t)(end - begin))
            list.resize((unsigned)(end - begin), 0);
        for (const int *e = begin; e != end; ++e)
            list.append(pts(*e));
        return;
    }
    buildGrid();
    // A point at exactly the support distance fails the strict comparisons below; the kernel
    // values are zero there, so no weight is lost.
    const double h2 = (double)myH * myH;
    if (myAssignToNeighbours)
    {
        // The one cell already holds copies from its adjacent cells. A position outside the grid
        // finds nothing on this path, while the path below still looks from one cell beyond the
        // border.
        const gas_SPHGridCell *cell = getCell(pos, false);
        if (!cell)
            return;
        if (list.capacity() < cell->myPoints.size())
            list.resize((unsigned)cell->myPoints.size(), 0);
        for (size_t e = 0; e < cell->myPoints.size(); ++e)
        {
            const int num = cell->myPoints[e];
            if (!myLone[(size_t)num] && dist2(cell->myPositions[e], pos) < h2)
                list.append(pts(num));
        }
        return;
    }
    int idx[3];
    double below[3], above[3];
    for (int a = 0; a < 3; ++a)
    {
        const double t = ((double)pos[a] - myOrigin[a]) / myCellSize;
        const double c = std::floor(t);
        // One cell outside on either side is accepted, because a point in a border cell can still
        // be within the support from there. Farther out nothing can reach, and NaN fails the test
        // too.
        if (!(c >= -1 && c <= myRes))
            return;
        idx[a] = (int)c;
        GAS_SPHNeighbours::faceGaps(t, c, myCellSize, below[a], above[a]);
    }
    // One slot for the cell itself and one for each of its 26 adjacent cells. The pointers hold
    // because create is false in these lookups, so the cell array does not move.
    const gas_SPHGridCell *cells[27];
    int count = 0;
    size_t total = 0;
    auto add = [&](int di, int dj, int dk) {
        const int d[3] = {di, dj, dk};
        if (GAS_SPHNeighbours::cellBeyondSupport(below, above, d, h2))
            return;
        if (const gas_SPHGridCell *c = getCell(idx[0] + di, idx[1] + dj, idx[2] + dk, false))
        {
            cells[count++] = c;
            total += c->myPoints.size();
        }
    };
    GAS_SPHNeighbours::visitCellOffsets(add);
    // Room is made once for the sum of the cell sizes, an upper bound on what the distance test
    // lets through.
    if (list.capacity() < total)
        list.resize((unsigned)total, 0);
    for (int c = 0; c < count; ++c)
    {
        const gas_SPHGridCell &cell = *cells[c];
        const size_t n = cell.myPoints.size();
        for (size_t e = 0; e < n; ++e)
            if (dist2(cell.myPositions[e], pos) < h2)
                list.append(pts(cell.myPoints[e]));
    }
}

// Gives the neighbours of pos as a range of point numbers for the samplers. The range lies in the
// table or in myFound, so it must be used up before the next query; an empty result has begin
// equal to end.
void
GAS_SPH::closeRange(const UT_Vector3 &pos, const int *&begin, const int *&end)
{
    begin = end = nullptr;
    if (!myGdp || myRes == 0)
        return;
    if (!myTable)
    {
        findClosePoints(pos, myScratch);
        myFound.resize(myScratch.entries());
        for (unsigned i = 0; i < myScratch.entries(); ++i)
            myFound[i] = myScratch(i)->getNum();
        begin = myFound.data();
        end = begin + myFound.size();
        return;
    }
    // A point's own position has its list made; any other is searched.
    const int at = myTable->pointAt(pos, myCursor);
    if (at >= 0)
    {
        // Callers often sample the points in number order, so the next search for a matching point
        // is handed the following number.
        myCursor = at + 1;
        myTable->neighbours(at, myAssignToNeighbours, begin, end);
    }
    else
    {
        myTable->search(pos, myAssignToNeighbours, myFound);
        begin = myFound.data();
        end = begin + myFound.size();
    }
    // Lone points are left out only of the lists filed by neighbour.
    if (myAssignToNeighbours && myAnyLone)
    {
        // A list from the table is copied before it is trimmed, because other queries share it. A
        // searched list is already in myFound, and a vector must not be assigned from its own
        // range.
        if (begin != myFound.data())
            myFound.assign(begin, end);
        myFound.erase(std::remove_if(myFound.begin(), myFound.end(),
                                     [&](int num) { return myLone[(size_t)num]; }),
                      myFound.end());
        begin = myFound.data();
        end = begin + myFound.size();
    }
}

// With exclude set, marks the points whose search finds a single point; otherwise clears the
// marks. An interrupt ends the loop early and keeps the marks made so far.
void
GAS_SPH::excludeLonePoints(bool exclude)
{
    if (!myGdp)
        return;
    const GEO_PointList &pts = myGdp->points();
    UT_Interrupt *boss = UTgetInterrupt();
    UT_PtrArray<GEO_Point *> found;
    for (int i = 0; i < pts.entries(); ++i)
    {
        // Polls for an interrupt at every 128th point, to keep its cost small beside the searches.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        if (!exclude)
        {
            myLone[(size_t)i] = false;
            continue;
        }
        findClosePoints(posOf(pts(i)), found);
        // A point marked by an earlier call may now find nothing, itself included, since lone
        // points are dropped from the lists. Its mark then stays, as this branch does not clear
        // it.
        if (found.entries() == 1)
            myLone[(size_t)i] = true;
    }
    // Worked out after the loop, so the table lists read during the loop are not trimmed by marks
    // it has just made.
    myAnyLone = std::find(myLone.begin(), myLone.end(), true) != myLone.end();
}

namespace
{
// x^n for the kernels' small whole powers.
inline double
ipow(double x, int n)
{
    double r = 1;
    for (int i = 0; i < n; ++i)
        r *= x;
    return r;
}

// The support of one pscale and the powers of it that the poly6, spiky and
// viscosity kernels divide by, kept while the pscale stays the same; the
// kernels below are those of GAS_SPH::weight, dweight and d2weight, term for
// term.
struct Support
{
    // NaN compares unequal to everything, so the first call to at computes the powers.
    double s = std::nan("");
    double h = 0, den6 = 0, den9 = 0;

    // Only the pscale is compared, so one Support must be used with a single kernel scale; the
    // samplers make a new one for each query.
    void at(float kernelscale, double pscale)
    {
        if (pscale == s)
            return;
        s = pscale;
        h = (double)kernelscale * pscale;
        den6 = M_PI * ipow(h, 6);
        den9 = the64Pi * ipow(h, 9);
    }
    // Takes the squared distance, which spares a square root.
    double poly6(double r2) const
    {
        if (h == 0 || r2 > h * h)
            return 0;
        const double d = h * h - r2;
        return 315 * d * d * d / den9;
    }
    double spikyGradient(double r) const
    {
        if (h == 0 || !(r <= h))
            return 0;
        return -45 * (h - r) * (h - r) / den6;
    }
    double viscosityLaplacian(double r) const
    {
        if (h == 0 || !(r <= h))
            return 0;
        return 45 * (h - r) / den6;
    }
    // The gradient's kernel derivative of kernel k at r (m) for pscale s: the spiky one from
    // the kept powers, the others as sph.dweight gives them.
    double gradientAt(const GAS_SPH &sph, float kernelscale, GAS_SPH::sphWeight k, double r,
                      double s)
    {
        if (k != GAS_SPH::SPH_KERNEL_SPIKY)
            return sph.dweight(r, s, k);
        at(kernelscale, s);
        return spikyGradient(r);
    }
    // The same for the Laplacian: the viscosity kernel's from the kept powers.
    double laplacianAt(const GAS_SPH &sph, float kernelscale, GAS_SPH::sphWeight k, double r,
                       double s)
    {
        if (k != GAS_SPH::SPH_KERNEL_VISCOSITY)
            return sph.d2weight(r, s, k);
        at(kernelscale, s);
        return viscosityLaplacian(r);
    }
};

// A float point attribute read from the point's data as its handle reads it
// (an int attribute converted, 0 without the attribute).
struct PointReader
{
    int offset, size;
    bool isint;

    explicit PointReader(const GEO_AttributeHandle &h)
        : offset(h.getOffset()), size(h.isAttributeValid() ? h.getSize() : 0),
          isint(h.getType() == GB_ATTRIB_INT || h.getType() == GB_ATTRIB_INDEX)
    {
    }
    float get(const GEO_Point *pt) const
    {
        const char *data = static_cast<const char *>(pt->getAttribData());
        // The value read is 4 bytes, so a missing attribute, whose size is 0, gives 0 here.
        if (!data || size < 4)
            return 0;
        if (isint)
        {
            int32 v;
            std::memcpy(&v, data + offset, sizeof(v));
            return (float)v;
        }
        float v;
        // memcpy avoids reading a float through a char pointer with the wrong type or alignment.
        std::memcpy(&v, data + offset, sizeof(v));
        return v;
    }
};
} // namespace

// Kernel value for a squared distance r2 and a point of pscale s. It is zero beyond that point's
// own support, kernel scale times s, which may be shorter than the search radius. For poly6 with h
// = 1 at distance 0 this gives 315 / (64 pi), about 1.567.
double
GAS_SPH::weight(double r2, double s, sphWeight k) const
{
    const double h = (double)myKernelScale * s;
    // A point of no support reaches nothing, not even itself.
    if (h == 0)
        return 0;
    if (k == SPH_KERNEL_POLY6)
    {
        if (r2 > h * h)
            return 0;
        const double d = h * h - r2;
        return 315 * d * d * d / (the64Pi * ipow(h, 9));
    }
    const double r = std::sqrt(r2);
    // The negated test also turns away NaN and a negative support.
    if (!(r <= h))
        return 0;
    switch (k)
    {
    case SPH_KERNEL_SPIKY: return 15 * ipow(h - r, 3) / (M_PI * ipow(h, 6));
    case SPH_KERNEL_VISCOSITY:
        return 15 / (2 * M_PI * h * h * h) *
               (r2 / (h * h) + r / (2 * h) - 1 - r2 * r / (2 * h * h * h));
    case SPH_KERNEL_QUADRATIC: return 15 * (h - r) * (h - r) / (M_PI * ipow(h, 5));
    case SPH_KERNEL_QUINTIC: return 15 * ipow(h - r, 5) / (M_PI * ipow(h, 8));
    // Falls from 1 at the point to 0 at the support, whatever the support's size, unlike the
    // normalised kernels whose peak grows as h shrinks. With h = 1 and r2 = 0.25 it is 0.75^3 =
    // 0.421875.
    case SPH_KERNEL_UNNORMALIZED:
    {
        const float hh = (float)(h * h);
        const double q = 1 - r2 / hh;
        return q * q * q;
    }
    case SPH_KERNEL_CUBIC: return ipow(1 - r / h, 3);
    default: return 0;
    }
}

// Kernel derivative along the distance r, which is not squared here, unlike in weight. Quadratic,
// quintic and cubic fall to the default, so gradients taken with them come out zero.
double
GAS_SPH::dweight(double r, double s, sphWeight k) const
{
    const double h = (double)myKernelScale * s;
    if (h == 0 || !(r <= h))
        return 0;
    switch (k)
    {
    case SPH_KERNEL_POLY6:
    {
        const double d = h * h - r * r;
        return -6 * r * 315 * d * d / (the64Pi * ipow(h, 9));
    }
    case SPH_KERNEL_SPIKY: return -45 * (h - r) * (h - r) / (M_PI * ipow(h, 6));
    case SPH_KERNEL_VISCOSITY:
        return 15 / (2 * M_PI * h * h * h) * (2 * r / (h * h) + 0.5 - 3 * r * r / (2 * h * h * h));
    // Leaves out the constant factor and sign of the true derivative and gives r q^2, so it is
    // positive: with h = 1 and r = 0.5 it is 0.5 * 0.75^2 = 0.28125.
    case SPH_KERNEL_UNNORMALIZED:
    {
        const float rf = (float)r, hf = (float)h;
        const float q = 1 - rf * rf / (hf * hf);
        return rf * q * q;
    }
    default: return 0;
    }
}

double
GAS_SPH::scaleddweight(double r, double s, sphWeight k) const
{
    return k == SPH_KERNEL_POLY6 ? dweight(r, s, k) : 0;
}

// Second derivative in r for poly6 and spiky, and the Laplacian form for viscosity. Other kernels
// give zero, and so do the Laplacians sampled with them.
double
GAS_SPH::d2weight(double r, double s, sphWeight k) const
{
    const double h = (double)myKernelScale * s;
    if (h == 0 || !(r <= h))
        return 0;
    switch (k)
    {
    case SPH_KERNEL_POLY6:
        return -6 * 315 * (5 * r * r * r * r - 6 * h * h * r * r + h * h * h * h) /
               (the64Pi * ipow(h, 9));
    case SPH_KERNEL_SPIKY: return 90 * (h - r) / (M_PI * ipow(h, 6));
    case SPH_KERNEL_VISCOSITY: return 45 * (h - r) / (M_PI * ipow(h, 6));
    default: return 0;
    }
}

inline float
GAS_SPH::pscaleOf(const GEO_Point *pt)
{
    return PointReader(myPscale).get(pt);
}

// The volume a point stands for, which turns a sum over points into an approximate integral.
inline float
GAS_SPH::massOverDensity(const GEO_Point *pt)
{
    // A point of no density adds no volume.
    const float d = PointReader(myDensity).get(pt);
    return d != 0 ? PointReader(myMass).get(pt) / d : 0.0f;
}

// Sets n to the direction from the point towards pos and r to the distance. The two lengths that
// skip the division are 1, where n is already a unit vector and r equals len2, and nearly 0, where
// n stays close to zero so that a point at pos itself adds no direction.
inline void
GAS_SPH::derivative(const UT_Vector3 &pos, const GEO_Point *pt, UT_Vector3 &n, double &r) const
{
    const UT_Vector3 e = pos - posOf(pt);
    const float len2 = e.length2();
    if (len2 > FLT_MIN && len2 != 1)
    {
        r = std::sqrt(len2);
        n = e / (float)r;
    }
    else
    {
        n = e;
        r = len2;
    }
}

// Weighted sum of a float attribute. The handle is passed by value, so moving it from point to
// point does not move the caller's. With massdensity off the weights are bare kernel values.
float
GAS_SPH::sampleF(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                 float *weightsum, bool normalize, bool massdensity)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (weightsum)
        *weightsum = 0;
    double sum = 0, wsum = 0;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        double w = weight(dist2(posOf(pt), pos), pscaleOf(pt), k);
        if (massdensity)
            w *= massOverDensity(pt);
        attrib.setElement(pt);
        sum += w * attrib.getF();
        wsum += w;
    }
    if (weightsum)
        *weightsum = (float)wsum;
    // Weights 0.2 and 0.6 on values 1 and 3 sum to 2.0 and become 2.0 / 0.8 = 2.5. At or below the
    // threshold the plain sum is returned, as dividing by so small a total would magnify noise.
    if (normalize && wsum > 1e-5)
        sum /= wsum;
    return (float)sum;
}

// Takes the values from an array indexed by point number instead of an attribute. An array whose
// length differs from the point count gives 0, since its entries could not be matched to points.
float
GAS_SPH::sampleF(const UT_Vector3 &pos, UT_FloatArray &values, sphWeight k, bool massdensity,
                 bool normalize)
{
    if (!myGdp || (int)values.entries() != myGdp->points().entries())
        return 0;
    const int *begin, *end;
    closeRange(pos, begin, end);
    double sum = 0, wsum = 0;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        double w = weight(dist2(posOf(pt), pos), pscaleOf(pt), k);
        if (massdensity)
            w *= massOverDensity(pt);
        sum += w * values((unsigned)pt->getNum());
        wsum += w;
    }
    if (normalize && wsum > 1e-5)
        sum /= wsum;
    return (float)sum;
}

// Sums kernel values times mass, or with usemass off the kernel values alone, which makes a number
// density. It does not read the density attribute, so it can be used to compute it.
float
GAS_SPH::sampleDensity(const UT_Vector3 &pos, sphWeight k, bool usemass)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    double sum = 0;
    Support sup;
    const PointReader mass(myMass);
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const double r2 = dist2(posOf(pt), pos), s = pscaleOf(pt);
        double w;
        // Poly6 goes through the kept powers, which saves recomputing h^9 for each neighbour while
        // the pscale stays the same. The formula is the one in weight.
        if (k == SPH_KERNEL_POLY6)
        {
            sup.at(myKernelScale, s);
            w = sup.poly6(r2);
        }
        else
            w = weight(r2, s, k);
        if (usemass)
            w *= mass.get(pt);
        sum += w;
    }
    return (float)sum;
}

// Interpolates the constant 1: close to 1 where points fill the support evenly, and lower towards
// the edge of the particles.
float
GAS_SPH::sampleColor(const UT_Vector3 &pos, sphWeight k)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    double sum = 0;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        sum += weight(dist2(posOf(pt), pos), pscaleOf(pt), k) * massOverDensity(pt);
    }
    return (float)sum;
}

// Unlike sampleF, the weights here include mass over density in every case, so points without
// density add nothing.
UT_Vector3
GAS_SPH::sampleV3(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                  float *weightsum, bool normalize)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (weightsum)
        *weightsum = 0;
    UT_Vector3 sum(0, 0, 0);
    double wsum = 0;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const double w =
            weight(dist2(posOf(pt), pos), pscaleOf(pt), k) * massOverDensity(pt);
        attrib.setElement(pt);
        sum += attrib.getV3() * (float)w;
        wsum += w;
    }
    if (weightsum)
        *weightsum = (float)wsum;
    if (normalize && wsum > 1e-5)
        sum /= (float)wsum;
    return sum;
}

// Shared loop of laplacian and laplacianV3: sum sets the type and starting value, and add reads
// the attribute and accumulates it. weightsum receives the total of the weights without the
// attribute.
template <class Sum, class Add>
Sum
GAS_SPH::laplacianSum(const UT_Vector3 &pos, GEO_AttributeHandle &attrib, sphWeight k,
                      float *weightsum, Sum sum, Add add)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (weightsum)
        *weightsum = 0;
    double wsum = 0;
    Support sup;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const double r = std::sqrt(dist2(posOf(pt), pos));
        const double s = pscaleOf(pt);
        const double d2w = sup.laplacianAt(*this, myKernelScale, k, r, s);
        const double w = d2w * massOverDensity(pt);
        attrib.setElement(pt);
        add(sum, attrib, w);
        wsum += w;
    }
    if (weightsum)
        *weightsum = (float)wsum;
    return sum;
}

float
GAS_SPH::laplacian(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                   float *weightsum)
{
    // The 0.0 makes the total a double; it is rounded to float once, at the end.
    return (float)laplacianSum(pos, attrib, k, weightsum, 0.0,
                               [](double &sum, GEO_AttributeHandle &a, double w) {
                                   sum += w * a.getF();
                               });
}

UT_Vector3
GAS_SPH::laplacianV3(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                     float *weightsum)
{
    return laplacianSum(pos, attrib, k, weightsum, UT_Vector3(0, 0, 0),
                        [](UT_Vector3 &sum, GEO_AttributeHandle &a, double w) {
                            sum += a.getV3() * (float)w;
                        });
}

float
GAS_SPH::colorLaplacian(const UT_Vector3 &pos, sphWeight k)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    double sum = 0;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const double r = std::sqrt(dist2(posOf(pt), pos));
        const double s = pscaleOf(pt);
        sum += (d2weight(r, s, k) + 2 * scaleddweight(r, s, k)) * massOverDensity(pt);
    }
    return (float)sum;
}

// The terms point from the neighbour towards pos, scaled by the kernel derivative. With a falling
// kernel such as spiky that factor is negative, so the result points into the particles.
UT_Vector3
GAS_SPH::colorGradient(const UT_Vector3 &pos, sphWeight k)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    UT_Vector3 sum(0, 0, 0);
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        UT_Vector3 n;
        double r;
        derivative(pos, pt, n, r);
        sum += n * (float)(dweight(r, pscaleOf(pt), k) * massOverDensity(pt));
    }
    return sum;
}

// Uses the positive r q^2 form, so the result points away from the particles, opposite to
// colorGradient with spiky. Mass and density are not read. Normalising divides by the total of the
// kernel values, not by the length.
UT_Vector3
GAS_SPH::colorGradientUnscaled(const UT_Vector3 &pos, bool normalize)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    UT_Vector3 sum(0, 0, 0);
    double wsum = 0;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        UT_Vector3 n;
        double r;
        derivative(pos, pt, n, r);
        const double s = pscaleOf(pt);
        sum += n * (float)dweight(r, s, SPH_KERNEL_UNNORMALIZED);
        wsum += weight(dist2(posOf(pt), pos), s, SPH_KERNEL_UNNORMALIZED);
    }
    // A zero weight total has nothing to normalise.
    if (normalize)
        return wsum != 0 ? sum * (float)(1 / wsum) : UT_Vector3(0, 0, 0);
    return sum;
}

// Gradient of a float attribute. kernelsum receives the same sum without the attribute, so adding
// a constant c to every value changes the result by c times kernelsum. With verbose each
// neighbour's step is written to the error stream.
UT_Vector3
GAS_SPH::gradient(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                  UT_Vector3 *kernelsum, bool verbose)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (kernelsum)
        *kernelsum = UT_Vector3(0, 0, 0);
    if (verbose)
    {
        std::cerr << "Total neighbours to ";
        pos.save(std::cerr, false);
        std::cerr << " is " << (end - begin) << "\n";
    }
    UT_Vector3 sum(0, 0, 0);
    Support sup;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        UT_Vector3 n;
        double r;
        derivative(pos, pt, n, r);
        const double s = pscaleOf(pt);
        const double dw = sup.gradientAt(*this, myKernelScale, k, r, s);
        if (verbose)
        {
            std::cerr << "Neighbour #" << (e - begin) << ", ptnum " << pt->getNum() << " in dir ";
            n.save(std::cerr, false);
            std::cerr << " has weight " << dw << "\n";
        }
        const UT_Vector3 g = n * (float)(dw * massOverDensity(pt));
        attrib.setElement(pt);
        sum += g * attrib.getF();
        if (kernelsum)
            *kernelsum += g;
        if (verbose)
        {
            std::cerr << "New grad total ";
            sum.save(std::cerr, false);
            std::cerr << "\n";
        }
    }
    return sum;
}

// Gradient of one component, 0 to 2, of a vector attribute. Any other component gives zero, with
// kernelsum already cleared.
UT_Vector3
GAS_SPH::gradient(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k, int component,
                  UT_Vector3 *kernelsum, bool normalize)
{
    if (kernelsum)
        *kernelsum = UT_Vector3(0, 0, 0);
    if (component < 0 || component > 2)
        return UT_Vector3(0, 0, 0);
    const int *begin, *end;
    closeRange(pos, begin, end);
    UT_Vector3 sum(0, 0, 0);
    double scalar = 0;
    Support sup;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        UT_Vector3 n;
        double r;
        derivative(pos, pt, n, r);
        const double s = pscaleOf(pt);
        const double dw = sup.gradientAt(*this, myKernelScale, k, r, s);
        const double w = dw * massOverDensity(pt);
        const UT_Vector3 g = n * (float)w;
        attrib.setElement(pt);
        sum += g * attrib.getV3()[component];
        if (kernelsum)
            *kernelsum += g;
        scalar += w;
    }
    if (normalize && scalar > 1e-5)
        sum /= (float)scalar;
    return sum;
}

float
GAS_SPH::sampleSurfaceDensity(const UT_Vector3 &pos, GEO_AttributeHandle &radius)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (begin == end)
        return -1;
    double W = 0, rad = 0;
    UT_Vector3 xbar(0, 0, 0);
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const double w = weight(dist2(posOf(pt), pos), pscaleOf(pt), SPH_KERNEL_UNNORMALIZED);
        radius.setElement(pt);
        W += w;
        xbar += posOf(pt) * (float)w;
        rad += w * radius.getF();
    }
    // No weight: as if no particle were near.
    if (W == 0)
        return -1;
    xbar /= (float)W;
    return (float)(rad / W - (pos - xbar).length());
}

float
GAS_SPH::sampleSurfaceDensity(const UT_Vector3 &pos, float radius)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (begin == end)
        return -1;
    double W = 0;
    UT_Vector3 xbar(0, 0, 0);
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const double w = weight(dist2(posOf(pt), pos), pscaleOf(pt), SPH_KERNEL_UNNORMALIZED);
        W += w;
        xbar += posOf(pt) * (float)w;
    }
    if (W == 0)
        return -1;
    xbar /= (float)W;
    // Crosses zero at the same distance as the version with a radius attribute but falls with the
    // square: at radius 2 and distance 1 this gives 2 - 1/2 = 1.5, the other 1.
    return radius - (pos - xbar).length2() / radius;
}

UT_Vector3
GAS_SPH::sampleSurfaceDensityGrad(const UT_Vector3 &pos, GEO_AttributeHandle &radius)
{
    return surfaceGrad(pos, &radius);
}

UT_Vector3
GAS_SPH::sampleSurfaceDensityGrad(const UT_Vector3 &pos)
{
    return surfaceGrad(pos, nullptr);
}

// Works out the slope of the surface height from sums gathered in one pass. A null radius stands
// for a constant one, whose slope is zero. No neighbours or no weight give a zero vector.
UT_Vector3
GAS_SPH::surfaceGrad(const UT_Vector3 &pos, GEO_AttributeHandle *radius)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (begin == end)
        return UT_Vector3(0, 0, 0);
    double W = 0, wrad = 0;
    // G sums the kernel slopes, radg the slopes times radius, wx the weighted positions, and
    // xg[a][b] position component a times slope component b.
    double wx[3] = {0, 0, 0}, G[3] = {0, 0, 0}, radg[3] = {0, 0, 0}, xg[3][3] = {};
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const UT_Vector3 x = posOf(pt);
        const double s = pscaleOf(pt);
        const double w = weight(dist2(x, pos), s, SPH_KERNEL_UNNORMALIZED);
        UT_Vector3 n;
        double r;
        derivative(pos, pt, n, r);
        const double dw = dweight(r, s, SPH_KERNEL_UNNORMALIZED);
        double rad = 0;
        if (radius)
        {
            radius->setElement(pt);
            rad = radius->getF();
        }
        W += w;
        wrad += w * rad;
        for (int a = 0; a < 3; ++a)
        {
            const double g = n[a] * dw;
            G[a] += g;
            radg[a] += rad * g;
            wx[a] += w * x[a];
        }
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                xg[a][b] += x[a] * n[b] * dw;
    }
    if (W == 0)
        return UT_Vector3(0, 0, 0);
    // Direction from pos to the weighted mean position. When the two nearly coincide it is left at
    // its tiny length, since a unit direction would be meaningless there.
    UT_Vector3 u((float)(wx[0] / W) - pos.x(), (float)(wx[1] / W) - pos.y(),
                 (float)(wx[2] / W) - pos.z());
    const float len2 = u.length2();
    if (len2 > FLT_MIN && len2 != 1)
        u /= std::sqrt(len2);
    UT_Vector3 result;
    for (int b = 0; b < 3; ++b)
    {
        // Quotient rule for the mean radius wrad / W; the same rule gives J below for the mean
        // position wx / W.
        double v = radius ? radg[b] / W - wrad * G[b] / (W * W) : 0;
        for (int a = 0; a < 3; ++a)
        {
            const double J = xg[a][b] / W - wx[a] * G[b] / (W * W);
            // J is how the mean position moves with pos, and the 1 on the diagonal is the movement
            // of pos itself. Projecting their difference on u gives the change in distance,
            // subtracted because the height falls as distance grows.
            v -= u[a] * (J - (a == b ? 1 : 0));
        }
        result[b] = (float)v;
    }
    return result;
}

// Copies mass, density, pscale and velocity into arrays indexed by point number, for excluded
// points too. Later attribute changes are not seen until it runs again. It needs a detail from
// initialize and a "v" attribute, and returns false without them.
bool
GAS_SPH::initVelocityData(bool buildtree)
{
    if (!myGdp)
        return false;
    GEO_AttributeHandle vel = const_cast<GU_Detail *>(myGdp)->getPointAttribute("v");
    if (!vel.isAttributeValid())
        return false;
    const GEO_PointList &pts = myGdp->points();
    const size_t n = (size_t)pts.entries();
    myCacheMass.assign(n, 0);
    myCacheDensity.assign(n, 0);
    myCachePscale.assign(n, 0);
    myCacheVelocity.assign(n, UT_Vector3(0, 0, 0));
    // With buildtree off, a tree from an earlier call is kept.
    if (buildtree)
    {
        delete myTree;
        myTree = new GEO_PointTree;
    }
    for (size_t i = 0; i < n; ++i)
    {
        const GEO_Point *pt = pts((int)i);
        myMass.setElement(pt);
        myDensity.setElement(pt);
        myPscale.setElement(pt);
        vel.setElement(pt);
        myCacheMass[i] = myMass.getF();
        myCacheDensity[i] = myDensity.getF();
        myCachePscale[i] = myPscale.getF();
        myCacheVelocity[i] = vel.getV3();
        // The tree takes every point with a finite position, so the nearest-point fallback may
        // return one that initialize excluded.
        if (buildtree && isFinite(posOf(pt)))
            myTree->append(pt);
    }
    return true;
}

// Weighted average of the cached velocities, leaving out point number skip; a negative skip leaves
// out nobody. Weights 1 and 3 on (4, 0, 0) and (0, 0, 0) give (1, 0, 0).
UT_Vector3
GAS_SPH::sampleVelocity(const UT_Vector3 &pos, sphWeight k, int skip)
{
    const int *begin, *end;
    closeRange(pos, begin, end);
    if (begin == end)
    {
        // The nearest point is used only when the list is empty and a tree was built. skip is not
        // applied to it.
        if (!myTree)
            return UT_Vector3(0, 0, 0);
        const GEO_Point *nearest = myTree->findNearestPt(pos);
        if (!nearest || (size_t)nearest->getNum() >= myCacheVelocity.size())
            return UT_Vector3(0, 0, 0);
        return myCacheVelocity[(size_t)nearest->getNum()];
    }
    UT_Vector3 sum(0, 0, 0);
    double wsum = 0;
    for (const int *e = begin; e != end; ++e)
    {
        const GEO_Point *pt = myGdp->points()(*e);
        const size_t num = (size_t)pt->getNum();
        // The size test also covers a cache that was not filled: every point is passed over and
        // the result is zero.
        if ((int)num == skip || num >= myCacheVelocity.size())
            continue;
        const double w = weight(dist2(posOf(pt), pos), myCachePscale[num], k);
        wsum += w;
        sum += myCacheVelocity[num] * (float)w;
    }
    // Every weight zero: no velocity rather than a division by zero.
    if (wsum == 0)
        return UT_Vector3(0, 0, 0);
    return sum * (float)(1 / wsum);
}
