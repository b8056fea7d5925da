/*
 * Finds, for a range of columns, the active polygons that may meet it by looking only at the bins
 * the range touches. setup has to come before add, since it makes the bins that add fills. Each
 * add takes the next turn number and appends at the end, so every bin stays sorted by turn and a
 * query can start past a given turn by binary search. A removal clears the turn's flag in myAlive
 * and leaves the entry in place until its bin is purged.
 */
#include "OSTIK_ActiveIndex.h"

#include "OSTIK_ClipObject.h"

#include <algorithm>

namespace
{
typedef OSTIK_HideIndex::Entry Entry;

// as the row buckets' index: columns per bin, and the span of a wide polygon
const int theBinShift = 3;
const int theWideBins = 32;

struct ByPos
{
    bool operator()(const Entry &a, const Entry &b) const { return a.myPos < b.myPos; }
};
} // namespace

void
OSTIK_ActiveIndex::removeFrom(Bin &bin)
{
    std::vector<Entry> &v = bin.myEntries;
    // Purges only when more than half the entries are dead: of 5, the second removal gives 4 and
    // returns, the third gives 6 and erases. remove must clear the flag first.
    if (++bin.myRemoved * 2 <= v.size())
        return;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [this](const Entry &e) { return !myAlive[size_t(e.myPos)]; }),
            v.end());
    bin.myRemoved = 0;
}

void
OSTIK_ActiveIndex::appendPast(const Bin &bin, int32 after, std::vector<const Entry *> &runs)
{
    const Entry *b = bin.myEntries.data(), *e = b + bin.myEntries.size();
    if (b != e && b->myPos <= after)
    {
        Entry key{};
        key.myPos = after;
        b = std::upper_bound(b, e, key, ByPos());
    }
    if (b != e)
        runs.insert(runs.end(), {b, e});
}

int
OSTIK_ActiveIndex::binOf(int col) const
{
    // Columns off either side fall in the first or last bin.
    return std::min(std::max(col, 0), myLastCol) >> theBinShift;
}

void
OSTIK_ActiveIndex::setup(int cols)
{
    clear();
    myLastCol = std::max(cols, 1) - 1;
    myBins.assign(size_t(binOf(myLastCol)) + 1, Bin());
}

void
OSTIK_ActiveIndex::clear()
{
    myBins.clear();
    myWide = Bin();
    myAlive.clear();
    myNextTurn = 0;
}

void
OSTIK_ActiveIndex::add(OSTIK_ClipObject *p)
{
    const int32 pos = myNextTurn++;
    myAlive.push_back(1);
    // a reversed range still meets the wires that span it
    const int b0 = binOf(std::min(p->myFirstCol, p->myLastCol));
    const int b1 = binOf(std::max(p->myFirstCol, p->myLastCol));
    p->myActiveTurn = pos;
    p->myActiveBins[0] = b0;
    p->myActiveBins[1] = b1;
    const Entry e = OSTIK_HideIndex::entryFor(pos, p);
    // A span of 33 bins or more is stored once instead of in each bin.
    if (b1 - b0 >= theWideBins)
    {
        myWide.myEntries.push_back(e);
        return;
    }
    for (int b = b0; b <= b1; ++b)
        myBins[size_t(b)].myEntries.push_back(e);
}

void
OSTIK_ActiveIndex::remove(OSTIK_ClipObject *p)
{
    if (p->myActiveTurn < 0 || size_t(p->myActiveTurn) >= myAlive.size() ||
        !myAlive[size_t(p->myActiveTurn)])
        return;
    myAlive[size_t(p->myActiveTurn)] = 0;
    // The bins stored by add lead back to the same entries even if the polygon's columns have
    // changed since.
    const int b0 = p->myActiveBins[0], b1 = p->myActiveBins[1];
    if (b1 - b0 >= theWideBins)
        removeFrom(myWide);
    else
        for (int b = b0; b <= b1; ++b)
            removeFrom(myBins[size_t(b)]);
    p->myActiveTurn = -1;
}

void
OSTIK_ActiveIndex::query(int c0, int c1, int32 after, std::vector<Entry> &out) const
{
    out.clear();
    myRuns.clear();
    appendPast(myWide, after, myRuns);
    if (!myBins.empty())
    {
        const int b0 = binOf(std::min(c0, c1)), b1 = binOf(std::max(c0, c1));
        for (int b = b0; b <= b1; ++b)
            appendPast(myBins[size_t(b)], after, myRuns);
    }
    OSTIK_HideIndex::mergeRuns(myRuns, c0, c1, myAlive.data(), out);
}
