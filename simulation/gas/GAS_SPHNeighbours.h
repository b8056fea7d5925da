#ifndef GAS_SPHNEIGHBOURS_H
#define GAS_SPHNEIGHBOURS_H

// The neighbours within one support of every point of a particle geometry,
// on a cell-sorted grid, shared by the SPH samplers of one substep.  A
// table is found by what it was built from (every position, the points
// filed and the grid), so it serves only geometry that stands exactly where
// it stood: moved or loaded points make a new one.  The lists are built a
// block of points at a time, by the first thread that asks; a table is
// never changed otherwise and may be read by many threads.

#include "SYS_Types.h"
#include "UT_Vector3.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class GAS_SPHNeighbours
{
public:
    // The grid of a table: cubic cells of cellsize (m) from origin, res per axis, and the
    // support h (m) within which points are neighbours.
    struct Layout
    {
        // The corner of cell (0, 0, 0) (m).
        UT_Vector3 origin;
        // The edge of a cell (m).
        double cellsize;
        // Cells per axis.
        int res;
        // The support (m).
        float h;
    };

    // The table of these positions (one per point; filed[i] false leaves point i out), made or
    // the one already made from the same.
    static std::shared_ptr<const GAS_SPHNeighbours>
    find(const std::vector<UT_Vector3> &pos, const std::vector<unsigned char> &filed,
         const Layout &layout);
    // Drops every table kept for reuse.
    static void clearCache();

    // Builds the table of these positions (m); the lists of each block are made when first asked.
    GAS_SPHNeighbours(const std::vector<UT_Vector3> &pos, const std::vector<unsigned char> &filed,
                      const Layout &layout);
    // Tables are shared, never copied.
    GAS_SPHNeighbours(const GAS_SPHNeighbours &) = delete;
    GAS_SPHNeighbours &operator=(const GAS_SPHNeighbours &) = delete;

    // The filed point standing exactly at pos (hint first), or -1.
    int pointAt(const UT_Vector3 &pos, int hint) const;
    // The neighbours of filed point num, in cell order (the cell of the point, then the 26
    // around it in i, j, k order; each cell's points by number) or by number.
    void neighbours(int num, bool bynumber, const int *&begin, const int *&end) const;
    // The same for any position: cell order skips cells wholly beyond the support and reaches
    // one cell outside the grid; by number takes the 27 cells around a cell of the grid.
    void search(const UT_Vector3 &pos, bool bynumber, std::vector<int> &found) const;

    // How far a coordinate t cells along an axis (its cell c = floor t) lies inside its cell
    // from the lower and the upper face (m, for cells of cellsize m), less a little for rounding.
    static void faceGaps(double t, double c, double cellsize, double &below, double &above)
    {
        below = std::max(0.0, (t - c) * cellsize * (1 - 1e-6) - 1e-9 * cellsize);
        above = std::max(0.0, (1 - (t - c)) * cellsize * (1 - 1e-6) - 1e-9 * cellsize);
    }
    // Whether the cell at offset d (each -1, 0 or 1) from a position's cell holds nothing
    // within the support: its nearest corner lies at h2 (m^2) or further, given the
    // position's face gaps.
    static bool cellBeyondSupport(const double below[3], const double above[3], const int d[3],
                                  double h2)
    {
        double gap2 = 0;
        for (int a = 0; a < 3; ++a)
        {
            const double g = d[a] < 0 ? below[a] : d[a] > 0 ? above[a] : 0;
            gap2 += g * g;
        }
        return gap2 >= h2;
    }

    // Calls add(di, dj, dk) for the offsets of the cells a search visits, in its order: the
    // position's own cell, then the 26 around it in i, j, k order.
    template <class Add>
    static void visitCellOffsets(Add add)
    {
        add(0, 0, 0);
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                for (int dk = -1; dk <= 1; ++dk)
                    if (di || dj || dk)
                        add(di, dj, dk);
    }

    // How many points the table was made from.
    int entries() const { return (int)myPos.size(); }
    // The position (m) of point num.
    const UT_Vector3 &position(int num) const { return myPos[(size_t)num]; }

private:
    struct Block
    {
        std::once_flag built, sorted;
        std::vector<int> start, points, bynumber;
    };

    bool sameAs(const std::vector<UT_Vector3> &pos, const std::vector<unsigned char> &filed,
                const Layout &layout) const;
    int cellIndex(int i, int j, int k) const;
    // Appends the neighbours of pos to found, as search lists them.
    void gather(const UT_Vector3 &pos, bool bynumber, std::vector<int> &found) const;
    void buildBlock(Block &b, int first) const;

    std::vector<UT_Vector3> myPos;
    // The points filed as asked, and those that stand in the grid.
    std::vector<unsigned char> myGiven, myFiled;
    Layout myLayout;
    int64 myRes2;
    // The occupied cells' points, cell after cell, and where each cell's run starts.
    std::vector<int> myCellStart, myCellPoints;
    std::vector<UT_Vector3> myCellPositions;
    // Cell index by key (-1: empty) when every cell fits, else the table.
    std::vector<int> myDense;
    std::unordered_map<int64, int> mySparse;
    std::unique_ptr<Block[]> myBlocks;
};

#endif
