#ifndef UT_HASHGRIDCELL_H
#define UT_HASHGRIDCELL_H

// One cell of a UT_HashGrid: the elements filed in it with the indices of
// their positions, its folded coordinates and their neighbour codes.

#include "UT_IntArray.h"
#include "UT_PtrArray.h"

template <typename T> class UT_HashGridCell
{
public:
    // An empty cell of codes (0, 0, 0) and no index.
    UT_HashGridCell() : UT_HashGridCell(0, 0, 0, -1) {}
    // An empty cell of folded codes (i, j, k), index in its grid's cell list.
    UT_HashGridCell(int i, int j, int k, int index)
        : myElements(15), myPositionIndices(15), myI(i), myJ(j), myK(k), myIndex(index),
          myOwnCount(0)
    {
        neighbours(i, myIp, myIm);
        neighbours(j, myJp, myJm);
        neighbours(k, myKp, myKm);
    }
    // The elements are borrowed: nothing of theirs is freed.
    virtual ~UT_HashGridCell() {}

    // The folded codes of the signed coordinates one above and one below.
    static void neighbours(int c, int &plus, int &minus)
    {
        if (c >= 2)
        {
            plus = c + 2;
            minus = c - 2;
        }
        else if (c == 1)
        {
            plus = 0;
            minus = 3;
        }
        else
        {
            plus = 2;
            minus = 1;
        }
    }

    // The elements filed here (its own first, then spread ones) and their positions' indices.
    UT_PtrArray<T> myElements;
    UT_IntArray myPositionIndices;
    // The cell's folded codes, and those one above (p) and one below (m) on each axis.
    int myI, myJ, myK;
    int myIp, myIm, myJp, myJm, myKp, myKm;
    // The cell's place in its grid's list, and how many of myElements are its own.
    int myIndex;
    int myOwnCount;
};

#endif
