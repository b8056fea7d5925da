/*
 * Sorts a list's polygons into bins of eight columns so that a wire can fetch just those near its
 * columns, still in list order. build() copies each polygon into an entry stamped with its list
 * place; query() gathers the sorted runs of the bins a wire touches, plus the wide run, and
 * mergeRuns() joins them and drops repeats. Entries are copies, so a change to the list or to a
 * polygon's columns or box calls for a new build().
 */
#include "OSTIK_HideIndex.h"

#include "OSTIK_ClipObject.h"
#include "OSTIK_Poly.h"
#include "OSTIK_Wire.h"

#include <algorithm>

namespace
{
typedef OSTIK_HideIndex::Entry Entry;

// columns per bin
const int theBinShift = 3;
// a polygon over more bins than this is a candidate of every query
const int theWideBins = 32;
// lists shorter than this are not binned
const int theMinBinned = 24;
// more runs than this are sorted together instead of merged
const size_t theMergedRuns = 8;

struct ByPos
{
    bool operator()(const Entry &a, const Entry &b) const { return a.myPos < b.myPos; }
};

// the first entry of [b, e) past place `after`
const Entry *
firstPast(const Entry *b, const Entry *e, int32 after)
{
    if (b == e || b->myPos > after)
        return b;
    Entry key{};
    key.myPos = after;
    // With places 2, 5, 9 and after = 5 this stops at 9.
    return std::upper_bound(b, e, key, ByPos());
}
} // namespace

Entry
OSTIK_HideIndex::entryFor(int32 pos, OSTIK_ClipObject *p)
{
    Entry e;
    e.myPos = pos;
    e.myFirstCol = p->myFirstCol;
    e.myLastCol = p->myLastCol;
    e.myHasBox = p->hideBox(e.myBox) ? 1 : 0;
    if (!e.myHasBox)
        e.myBox[0] = e.myBox[1] = e.myBox[2] = e.myBox[3] = 0;
    e.myObj = p;
    return e;
}

bool
OSTIK_HideIndex::passesBy(const Entry &e, const OSTIK_Wire &w)
{
    if (w.myFirstCol > e.myLastCol || w.myLastCol < e.myFirstCol)
        return true;
    return e.myHasBox && OSTIK_Poly::boxesApart(e.myBox, w.myBox);
}

// Results are appended to out, which has to come in empty because repeats are looked for among
// what it holds. Merging three to eight runs also moves the begin pointers in runs, so the caller
// cannot reuse them.
void
OSTIK_HideIndex::mergeRuns(std::vector<const Entry *> &runs, int c0, int c1, const uint8 *alive,
                           std::vector<Entry> &out)
{
    const int lo = std::min(c0, c1), hi = std::max(c0, c1);
    // An entry with a reversed range, say first 10 and last 5, passes only when the query spans 5
    // to 10.
    auto wanted = [lo, hi, alive](const Entry *e) {
        return !(lo > e->myLastCol || hi < e->myFirstCol) && (!alive || alive[e->myPos]);
    };
    const size_t k = runs.size() / 2;
    if (k == 1 || k > theMergedRuns)
    {
        for (size_t r = 0; r < k; ++r)
            for (const Entry *e = runs[2 * r]; e != runs[2 * r + 1]; ++e)
                if (wanted(e))
                    out.push_back(*e);
        if (k == 1)
            return;
        // a polygon over several bins appears once per bin
        std::sort(out.begin(), out.end(), ByPos());
        out.erase(std::unique(out.begin(), out.end(),
                              [](const Entry &a, const Entry &b) { return a.myPos == b.myPos; }),
                  out.end());
        return;
    }
    // Entries arrive in place order, so copies of a polygon from several bins are neighbours and
    // comparing with the last one kept is enough: runs 1, 4 and 4, 6 give 1, 4, 6.
    auto take = [&out, &wanted](const Entry *e) {
        if (wanted(e) && (out.empty() || out.back().myPos != e->myPos))
            out.push_back(*e);
    };
    if (k == 2)
    {
        const Entry *a = runs[0], *ae = runs[1], *b = runs[2], *be = runs[3];
        while (a != ae && b != be)
            take(a->myPos <= b->myPos ? a++ : b++);
        for (; a != ae; ++a)
            take(a);
        for (; b != be; ++b)
            take(b);
        return;
    }
    for (;;)
    {
        size_t best = k;
        for (size_t r = 0; r < k; ++r)
            if (runs[2 * r] != runs[2 * r + 1] &&
                (best == k || runs[2 * r]->myPos < runs[2 * best]->myPos))
                best = r;
        if (best == k)
            return;
        take(runs[2 * best]++);
    }
}

int
OSTIK_HideIndex::binOf(int col) const
{
    // Columns off the picture fall into the edge bins, for polygons and queries alike, so the two
    // still meet: with 640 columns, 700 lands in bin 79.
    return std::min(std::max(col, 0), myLastCol) >> theBinShift;
}

void
OSTIK_HideIndex::clear()
{
    myVersion = ~uint64(0);
    myBins = 0;
    // Swapping with an empty vector gives the memory back, which clearing it would not.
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
            myWide.push_back(entryFor(pos++, static_cast<OSTIK_ClipObject *>(o)));
        return;
    }
    myBins = binOf(myLastCol) + 1;
    // Counts go one slot up so that the running sum turns them into starts: bins holding 2, 0 and
    // 1 entries give 0, 2, 2, 3.
    myStart.assign(size_t(myBins) + 1, 0);
    for (OSTIK_Object *o = head; o; o = o->myNext)
    {
        const OSTIK_ClipObject *p = static_cast<const OSTIK_ClipObject *>(o);
        const int b0 = binOf(std::min(p->myFirstCol, p->myLastCol));
        const int b1 = binOf(std::max(p->myFirstCol, p->myLastCol));
        // Columns 0 to 255 touch 32 bins and are still binned; 0 to 256 touch 33 and go to the
        // wide list. The second pass must apply the same test, or fill would run past a bin's
        // share.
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
        const Entry e = entryFor(pos, p);
        if (b1 - b0 >= theWideBins)
        {
            myWide.push_back(e);
            continue;
        }
        for (int b = b0; b <= b1; ++b)
            myEntries[size_t(fill[size_t(b)]++)] = e;
    }
}

void
OSTIK_HideIndex::query(int c0, int c1, int32 after, std::vector<Entry> &out) const
{
    out.clear();
    // myRuns is scratch space shared by the queries on this index, so two must not run at the same
    // time.
    myRuns.clear();
    const Entry *wb = myWide.data(), *we = wb + myWide.size();
    if ((wb = firstPast(wb, we, after)) != we)
        myRuns.insert(myRuns.end(), {wb, we});
    if (myBins)
    {
        const int b0 = binOf(std::min(c0, c1)), b1 = binOf(std::max(c0, c1));
        for (int b = b0; b <= b1; ++b)
        {
            const Entry *e = myEntries.data() + myStart[size_t(b) + 1];
            const Entry *s = firstPast(myEntries.data() + myStart[size_t(b)], e, after);
            if (s != e)
                myRuns.insert(myRuns.end(), {s, e});
        }
    }
    mergeRuns(myRuns, c0, c1, nullptr, out);
}
