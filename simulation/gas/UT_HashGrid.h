#ifndef UT_HASHGRID_H
#define UT_HASHGRID_H

// A sparse uniform grid of cubic cells centred on origin + c * h: elements
// are filed under the cell of a position (and, with the spread flag, the 26
// around it) and found again by distance < h.  Cells exist only where
// something was filed; a hash table from their 64-bit codes finds them.
// Elements are borrowed.  Not for sharing between threads while filled.

#include "UT_HashGridCell.h"
#include "UT_HashTable.h"
#include "UT_Hash_Int64.h"
#include "UT_RefArray.h"
#include "UT_Vector3.h"
#include "UT_Vector3Array.h"

#include <cmath>
#include <vector>

template <typename T> class UT_HashGrid
{
public:
    // The cells of this grid.
    typedef UT_HashGridCell<T> Cell;

    // Folded codes range over 0 .. theMaxCode - 1 on each axis.
    static const int theMaxCode = 2000000;

    // A grid of cells cellsize (m) wide, centred on origin (m) + c * cellsize, with room for
    // expected elements.
    UT_HashGrid(float cellsize, const UT_Vector3 &origin, bool spread, unsigned expected)
        : myOrigin(origin), myH(cellsize), myH2(cellsize * cellsize), mySpread(spread)
    {
        // A spread element makes up to 27 cells: room for them at once, so
        // that neither the cells nor the table move while they are filed.
        const unsigned cells = spread && expected <= 0xffffffffu / 27 ? 27 * expected : expected;
        myCells.resize(cells);
        myPositions.resize(expected);
        if (cells > 0)
        {
            myTable.useOrderedLists(true);
            myTable.reserve(cells);
        }
    }
    // The elements are borrowed: nothing of theirs is freed. Not copyable.
    virtual ~UT_HashGrid() {}
    UT_HashGrid(const UT_HashGrid &) = delete;
    UT_HashGrid &operator=(const UT_HashGrid &) = delete;

    // Files element under the cell of pos (m), and the 26 around it with spreading; false when pos
    // has no cell.
    bool insert(const UT_Vector3 &pos, T element)
    {
        int i, j, k;
        const bool valid = codes(pos, i, j, k);
        const int index = (int)myPositions.entries();
        myPositions.append(pos);
        Cell *cell = valid ? getCell(i, j, k, true) : nullptr;
        if (!cell)
            return false;
        cell->myElements.append(element);
        cell->myPositionIndices.append(index);
        ++cell->myOwnCount;
        if (mySpread)
        {
            // The 26 cells around a cell are looked up (and made) once, when
            // it gets its first own element, and kept by its index.
            const unsigned at = 26 * (unsigned)cell->myIndex;
            if (myAround.size() < at + 26)
                myAround.resize(at + 26, theUnknown);
            if (myAround[at] == theUnknown)
            {
                const int ci[3] = {cell->myI, cell->myIp, cell->myIm};
                const int cj[3] = {cell->myJ, cell->myJp, cell->myJm};
                const int ck[3] = {cell->myK, cell->myKp, cell->myKm};
                unsigned slot = at;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        for (int c = 0; c < 3; ++c)
                        {
                            if (a == 0 && b == 0 && c == 0)
                                continue;
                            // Codes past the range have no cell.
                            Cell *n = getCell(ci[a], cj[b], ck[c], true);
                            myAround[slot++] = n ? n->myIndex : -1;
                        }
            }
            for (unsigned slot = at; slot < at + 26; ++slot)
                if (myAround[slot] >= 0)
                {
                    // Cells may have moved as others were made: by index.
                    Cell &n = myCells((unsigned)myAround[slot]);
                    n.myElements.append(element);
                    n.myPositionIndices.append(index);
                }
        }
        return true;
    }

    // The elements filed nearer than the cell size to pos (m), cell by cell; empty when pos has no
    // cell.
    void findCloseElements(const UT_Vector3 &pos, UT_PtrArray<T> &list)
    {
        list.entries(0);
        int i, j, k;
        if (!codes(pos, i, j, k))
            return;
        if (mySpread)
        {
            const Cell *cell = getCell(i, j, k, false);
            if (!cell)
                return;
            // The list only grows: a caller's list is kept between queries.
            if (list.capacity() < cell->myElements.entries())
                list.resize(cell->myElements.entries());
            gather(*cell, pos, list, false);
            return;
        }
        int ci[3], cj[3], ck[3];
        ci[0] = i;
        cj[0] = j;
        ck[0] = k;
        Cell::neighbours(i, ci[1], ci[2]);
        Cell::neighbours(j, cj[1], cj[2]);
        Cell::neighbours(k, ck[1], ck[2]);
        const Cell *found[27];
        int nfound = 0;
        unsigned total = 0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 3; ++c)
                    if (const Cell *cell = getCell(ci[a], cj[b], ck[c], false))
                    {
                        found[nfound++] = cell;
                        total += (unsigned)cell->myOwnCount;
                    }
        if (list.capacity() < total)
            list.resize(total);
        for (int f = 0; f < nfound; ++f)
            gather(*found[f], pos, list, true);
    }

    // The cell of pos (m), made when create is set; null when pos has none or it is missing.
    Cell *getCell(const UT_Vector3 &pos, bool create)
    {
        int i, j, k;
        if (!codes(pos, i, j, k))
            return nullptr;
        return getCell(i, j, k, create);
    }

    // The cell of folded codes (i, j, k), made when create is set; null past the range or when
    // missing.
    Cell *getCell(int i, int j, int k, bool create)
    {
        if (i < 0 || j < 0 || k < 0 || i >= theMaxCode || j >= theMaxCode || k >= theMaxCode)
            return nullptr;
        const UT_Hash_Int64 key((int64)i * 4000000000000LL + (int64)j * 2000000LL + k);
        UT_Thing value;
        if (myTable.findSymbol(key, &value) && value.asInt() >= 0)
            return &myCells(value.asInt());
        if (!create)
            return nullptr;
        const int index = (int)myCells.entries();
        myCells.append(Cell(i, j, k, index));
        myTable.addSymbol(key, UT_Thing(index));
        return &myCells((unsigned)index);
    }

    // The folded code of a signed cell coordinate.
    static int64 fold(int64 c) { return c < 1 ? -2 * c : 2 * c - 1; }

    // The cell width (m) and the number of cells made.
    float getCellSize() const { return myH; }
    unsigned getNumCells() const { return myCells.entries(); }

private:
    // The folded codes of the cell at pos; false for a position that has
    // none (not finite, no positive cell size, or past the range).
    bool codes(const UT_Vector3 &pos, int &i, int &j, int &k) const
    {
        if (!(myH > 0) || !std::isfinite(myH))
            return false;
        int out[3];
        for (int a = 0; a < 3; ++a)
        {
            const double c = std::floor(((double)pos[a] - myOrigin[a]) / myH + 0.5);
            if (!(std::fabs(c) < (double)theMaxCode))
                return false;
            const int64 f = fold((int64)c);
            if (f >= theMaxCode)
                return false;
            out[a] = (int)f;
        }
        i = out[0];
        j = out[1];
        k = out[2];
        return true;
    }

    void gather(const Cell &cell, const UT_Vector3 &pos, UT_PtrArray<T> &list, bool ownonly) const
    {
        const unsigned n = ownonly ? (unsigned)cell.myOwnCount : cell.myElements.entries();
        // Without spreading every element of a cell is its own.
        for (unsigned e = 0; e < n; ++e)
        {
            const UT_Vector3 &q = myPositions((unsigned)cell.myPositionIndices(e));
            if ((pos - q).length2() < myH2)
                list.append(cell.myElements(e));
        }
    }

    UT_Vector3 myOrigin;
    float myH, myH2;
    UT_HashTable myTable;
    UT_RefArray<Cell> myCells;
    bool mySpread;
    UT_Vector3Array myPositions;
    // By cell index, the indices of the 26 cells around it (-1: past the
    // range), theUnknown until its first own element.
    static constexpr int theUnknown = -2;
    std::vector<int> myAround;
};

#endif
