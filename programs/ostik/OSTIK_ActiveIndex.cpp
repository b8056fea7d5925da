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

void
erase(std::vector<Entry> &v, int32 pos)
{
    const auto it = std::lower_bound(v.begin(), v.end(), Entry{pos, nullptr}, ByPos());
    if (it != v.end() && it->myPos == pos)
        v.erase(it);
}

void
appendPast(const std::vector<Entry> &v, int32 after, std::vector<Entry> &out)
{
    auto it = v.begin();
    if (it != v.end() && it->myPos <= after)
        it = std::upper_bound(v.begin(), v.end(), Entry{after, nullptr}, ByPos());
    out.insert(out.end(), it, v.end());
}
} // namespace

int
OSTIK_ActiveIndex::binOf(int col) const
{
    return std::min(std::max(col, 0), myLastCol) >> theBinShift;
}

void
OSTIK_ActiveIndex::setup(int cols)
{
    clear();
    myLastCol = std::max(cols, 1) - 1;
    myBins.assign(size_t(binOf(myLastCol)) + 1, std::vector<Entry>());
}

void
OSTIK_ActiveIndex::clear()
{
    myBins.clear();
    myWide.clear();
    myNextTurn = 0;
}

void
OSTIK_ActiveIndex::add(OSTIK_ClipObject *p)
{
    const int32 pos = myNextTurn++;
    // a reversed range still meets the wires that span it
    const int b0 = binOf(std::min(p->myFirstCol, p->myLastCol));
    const int b1 = binOf(std::max(p->myFirstCol, p->myLastCol));
    p->myActiveTurn = pos;
    p->myActiveBins[0] = b0;
    p->myActiveBins[1] = b1;
    if (b1 - b0 >= theWideBins)
    {
        myWide.push_back(Entry{pos, p});
        return;
    }
    for (int b = b0; b <= b1; ++b)
        myBins[size_t(b)].push_back(Entry{pos, p});
}

void
OSTIK_ActiveIndex::remove(OSTIK_ClipObject *p)
{
    if (p->myActiveTurn < 0)
        return;
    const int b0 = p->myActiveBins[0], b1 = p->myActiveBins[1];
    if (b1 - b0 >= theWideBins)
        erase(myWide, p->myActiveTurn);
    else
        for (int b = b0; b <= b1; ++b)
            erase(myBins[size_t(b)], p->myActiveTurn);
    p->myActiveTurn = -1;
}

void
OSTIK_ActiveIndex::query(int c0, int c1, int32 after, std::vector<Entry> &out) const
{
    out.clear();
    appendPast(myWide, after, out);
    if (myBins.empty())
        return;
    const int b0 = binOf(std::min(c0, c1)), b1 = binOf(std::max(c0, c1));
    for (int b = b0; b <= b1; ++b)
        appendPast(myBins[size_t(b)], after, out);
    // a polygon over several bins appears once per bin
    if (b1 > b0 || !myWide.empty())
    {
        std::sort(out.begin(), out.end(), ByPos());
        out.erase(std::unique(out.begin(), out.end(),
                              [](const Entry &a, const Entry &b) { return a.myPos == b.myPos; }),
                  out.end());
    }
}
