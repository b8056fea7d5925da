#ifndef OSTIK_ACTIVEINDEX_H
#define OSTIK_ACTIVEINDEX_H

#include "OSTIK_HideIndex.h"
#include "SYS_Types.h"

#include <vector>

class OSTIK_ClipObject;

// The renderer's active polygons binned by column for the hidden-line pass,
// kept up to date as polygons join the end of the active list and leave it
// (where a row bucket's index is built once).  A polygon's place is its
// turn of joining, so queries give the candidates in list order.
class OSTIK_ActiveIndex
{
public:
    void setup(int cols);
    // p joined the end of the active list / left it
    void add(OSTIK_ClipObject *p);
    void remove(OSTIK_ClipObject *p);
    // The polygons that joined after turn `after` whose columns may meet
    // c0..c1, in list order.
    void query(int c0, int c1, int32 after, std::vector<OSTIK_HideIndex::Entry> &out) const;
    void clear();

private:
    int binOf(int col) const;

    int myLastCol = 0;
    int32 myNextTurn = 0;
    std::vector<std::vector<OSTIK_HideIndex::Entry>> myBins;
    // polygons spanning many bins
    std::vector<OSTIK_HideIndex::Entry> myWide;
};

#endif
