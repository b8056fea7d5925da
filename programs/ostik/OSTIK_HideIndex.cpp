#include "OSTIK_HideIndex.h"

#include "OSTIK_ClipObject.h"

#include <algorithm>

namespace
{
// columns per bin
const int theBinShift = 3;
// a polygon over more bins than this is a candidate of every query
const int theWideBins = 32;
// lists shorter than this are not binned
const int theMinBinned = 24;

struct ByPos
{
    bool operator()(const OSTIK_HideIndex::Entry &a, const OSTIK_HideIndex::Entry &b) const
    {
        return a.myPos < b.myPos;
    }
};

// the first entry of [b, e) past place `after`
const OSTIK_HideIndex::Entry *
firstPast(const OSTIK_HideIndex::Entry *b, const OSTIK_HideIndex::Entry *e, int32 after)
{
    if (b == e || b->myPos > after)
        return b;
    return std::upper_bound(b, e, OSTIK_HideIndex::Entry{after, nullptr}, ByPos());
}
} // namespace

int
OSTIK_HideIndex::binOf(int col) const
{
    return std::min(std::max(col, 0), myLastCol) >> theBinShift;
}

void
OSTIK_HideIndex::clear()
{
    myVersion = ~uint64(0);
    myBins = 0;
    std::vector<int32>().swap(myStart);
    std::vector<Entry>().swap(myEntries);
    std::vector<Entry>().swap(myWide);
}

void
OSTIK_HideIndex::build(OSTIK_Object *head, int cols, uint64 version)
{
    myVersion = version;
    myLastCol = std::max(cols, 1) - 1;
    myEntries.clear();
    myWide.clear();
    int32 n = 0;
    for (OSTIK_Object *o = head; o; o = o->myNext)
        ++n;
    if (n < theMinBinned)
    {
        myBins = 0;
        myStart.clear();
        int32 pos = 0;
        for (OSTIK_Object *o = head; o; o = o->myNext)
            myWide.push_back(Entry{pos++, static_cast<OSTIK_ClipObject *>(o)});
        return;
    }
    myBins = binOf(myLastCol) + 1;
    myStart.assign(size_t(myBins) + 1, 0);
    for (OSTIK_Object *o = head; o; o = o->myNext)
    {
        const OSTIK_ClipObject *p = static_cast<const OSTIK_ClipObject *>(o);
        const int b0 = binOf(std::min(p->myFirstCol, p->myLastCol));
        const int b1 = binOf(std::max(p->myFirstCol, p->myLastCol));
        if (b1 - b0 >= theWideBins)
            continue;
        for (int b = b0; b <= b1; ++b)
            ++myStart[size_t(b) + 1];
    }
    for (int b = 0; b < myBins; ++b)
        myStart[size_t(b) + 1] += myStart[size_t(b)];
    myEntries.resize(size_t(myStart[size_t(myBins)]));
    std::vector<int32> fill(myStart.begin(), myStart.end() - 1);
    int32 pos = 0;
    for (OSTIK_Object *o = head; o; o = o->myNext, ++pos)
    {
        OSTIK_ClipObject *p = static_cast<OSTIK_ClipObject *>(o);
        // a reversed range still meets the wires that span it
        const int b0 = binOf(std::min(p->myFirstCol, p->myLastCol));
        const int b1 = binOf(std::max(p->myFirstCol, p->myLastCol));
        if (b1 - b0 >= theWideBins)
        {
            myWide.push_back(Entry{pos, p});
            continue;
        }
        for (int b = b0; b <= b1; ++b)
            myEntries[size_t(fill[size_t(b)]++)] = Entry{pos, p};
    }
}

void
OSTIK_HideIndex::query(int c0, int c1, int32 after, std::vector<Entry> &out) const
{
    out.clear();
    const Entry *w = firstPast(myWide.data(), myWide.data() + myWide.size(), after);
    out.insert(out.end(), w, myWide.data() + myWide.size());
    if (!myBins)
        return;
    const int b0 = binOf(std::min(c0, c1)), b1 = binOf(std::max(c0, c1));
    for (int b = b0; b <= b1; ++b)
    {
        const Entry *e = myEntries.data() + myStart[size_t(b) + 1];
        out.insert(out.end(), firstPast(myEntries.data() + myStart[size_t(b)], e, after), e);
    }
    // a polygon over several bins appears once per bin
    if (b1 > b0 || !myWide.empty())
    {
        std::sort(out.begin(), out.end(), ByPos());
        out.erase(std::unique(out.begin(), out.end(),
                              [](const Entry &a, const Entry &b) { return a.myPos == b.myPos; }),
                  out.end());
    }
}
