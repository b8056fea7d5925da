#ifndef OSTIK_HIDEINDEX_H
#define OSTIK_HIDEINDEX_H

#include "SYS_Types.h"

#include <vector>

class OSTIK_ClipObject;
class OSTIK_Object;
class OSTIK_Wire;

// The polygons of one renderer list (the active polygons or one row's
// bucket) binned by column, so that a wire meets only the polygons whose
// columns reach its own instead of the whole list.  Every entry keeps its
// place in the list and queries give them in list order, so the hidden-line
// pass tests the same polygons in the same order as a scan of the list.
class OSTIK_HideIndex
{
public:
    struct Entry
    {
        int32 myPos;
        // the polygon's columns and, for a triangle, the box its test of a
        // wire starts from: candidates far from the wire are passed over
        // without reaching into the polygon
        int32 myFirstCol;
        int32 myLastCol;
        int32 myHasBox;
        float myBox[4];
        OSTIK_ClipObject *myObj;
    };
    static Entry entryFor(int32 pos, OSTIK_ClipObject *p);
    // Whether the test of the entry's polygon would leave the wire as it
    // is without looking further (the columns or the boxes apart).
    static bool passesBy(const Entry &e, const OSTIK_Wire &w);
    // The entries of the runs, each sorted by place, into out in place
    // order, every place once, leaving out those whose columns miss c0..c1
    // (which no wire within those columns can meet) and, with `alive`, those
    // whose place it marks 0.
    static void mergeRuns(std::vector<const Entry *> &runs, int c0, int c1, const uint8 *alive,
                          std::vector<Entry> &out);

    // Bins the list for a picture of the given columns; the version names
    // the state of the list it was built from.
    void build(OSTIK_Object *head, int cols, uint64 version);
    uint64 version() const { return myVersion; }
    // The entries past list place `after` whose columns meet c0..c1, in
    // list order.
    void query(int c0, int c1, int32 after, std::vector<Entry> &out) const;
    // Drops the bins (the list went away).
    void clear();

private:
    int binOf(int col) const;

    uint64 myVersion = ~uint64(0);
    int myBins = 0;
    int myLastCol = 0;
    // myEntries[myStart[b] .. myStart[b + 1]) are bin b's, in list order
    std::vector<int32> myStart;
    std::vector<Entry> myEntries;
    // polygons spanning many bins (or every one of a short list)
    std::vector<Entry> myWide;
    // begin and end pairs of the runs a query merges
    mutable std::vector<const Entry *> myRuns;
};

#endif
