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
    // The polygons that joined after turn `after` whose columns meet
    // c0..c1, in list order.
    void query(int c0, int c1, int32 after, std::vector<OSTIK_HideIndex::Entry> &out) const;
    void clear();

private:
    // A bin's entries in turn order, with the count of those that left
    // (dropped when they are many).
    struct Bin
    {
        std::vector<OSTIK_HideIndex::Entry> myEntries;
        size_t myRemoved = 0;
    };
    int binOf(int col) const;
    void removeFrom(Bin &bin);
    static void appendPast(const Bin &bin, int32 after,
                           std::vector<const OSTIK_HideIndex::Entry *> &runs);

    int myLastCol = 0;
    int32 myNextTurn = 0;
    // by turn: 1 while the polygon is in the list
    std::vector<uint8> myAlive;
    std::vector<Bin> myBins;
    // polygons spanning many bins
    Bin myWide;
    mutable std::vector<const OSTIK_HideIndex::Entry *> myRuns;
};

#endif
