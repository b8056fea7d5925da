/*
 * Checks two column indexes over the same linked list of polygons against a brute-force scan.
 * Random polygons are chained through their next pointers, then one index is built from the whole
 * list while the other is filled and thinned one polygon at a time. Random queries then go to
 * both, and positions and pointers must agree with the scan.
 */
#include "OSTIK_ActiveIndex.h"
#include "OSTIK_ClipObject.h"
#include "OSTIK_HideIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// A polygon that only has columns.
struct Columns : OSTIK_ClipObject
{
    int addToRenderer(OSTIK_Renderer &, OSTIK_RenderContext &) override { return 0; }
    int scanRow(OSTIK_Renderer &, OSTIK_RenderContext &, OSTIK_FragmentRow &, int, int) override
    {
        return 0;
    }
    void writePostScript(OSTIK_Renderer &, OSTIK_RenderContext &, OSTIK_PSFile &) override {}
    bool isOccluder(OSTIK_Renderer &) override { return true; }
    int hideWire(OSTIK_Wire &, OSTIK_RenderContext &) override { return 1; }
};

const int theCols = 400;

// Polygons of random columns: narrow, over several bins, reversed, and
// some wider than the binned ones, partly off the picture.
std::vector<std::unique_ptr<Columns>>
randomPolygons(std::mt19937 &rng, int n)
{
    std::vector<std::unique_ptr<Columns>> v;
    for (int i = 0; i < n; ++i)
    {
        v.emplace_back(new Columns);
        // Starts run from -20 to 419, so polygons can begin left of column 0 or past the last
        // column, 399.
        const int a = int(rng() % (theCols + 40)) - 20;
        const int kind = int(rng() % 10);
        const int len = kind < 6 ? int(rng() % 4) : kind < 9 ? int(rng() % 40) : 300;
        v.back()->myFirstCol = a;
        v.back()->myLastCol = a + len;
        if (rng() % 8 == 0)
            std::swap(v.back()->myFirstCol, v.back()->myLastCol);
    }
    return v;
}

bool
meets(const OSTIK_ClipObject &p, int c0, int c1)
{
    // Only the query's ends are put in order. A reversed polygon with first 10 and last 7 is met
    // by 5..12 but not by 8..9, since 8 is past its last column.
    const int lo = std::min(c0, c1), hi = std::max(c0, c1);
    return !(lo > p.myLastCol || hi < p.myFirstCol);
}
} // namespace

// Both indexes give, in list order and once each, exactly the polygons past
// the given place that a scan of the list would find meeting the columns.
TEST(OSTIK_HideIndex, QueriesMatchAScanOfTheList)
{
    std::mt19937 rng(7);
    for (int n : {5, 30, 600})
    {
        std::vector<std::unique_ptr<Columns>> polys = randomPolygons(rng, n);
        for (int i = 0; i + 1 < n; ++i)
            polys[size_t(i)]->myNext = polys[size_t(i) + 1].get();
        OSTIK_HideIndex bucket;
        bucket.build(polys[0].get(), theCols, 1);
        EXPECT_EQ(bucket.version(), 1u);

        OSTIK_ActiveIndex active;
        active.setup(theCols);
        // Removals affect the active index alone; the bucket index is still expected to report
        // every polygon.
        std::vector<char> alive(size_t(n), 1);
        for (int i = 0; i < n; ++i)
        {
            active.add(polys[size_t(i)].get());
            // some leave as others join
            if (i >= 3 && rng() % 3 == 0)
            {
                // The pick is below i, so the polygon just added stays, but one that has already
                // left can be picked and removed again.
                const size_t k = rng() % size_t(i);
                active.remove(polys[k].get());
                alive[k] = 0;
            }
        }
        std::vector<OSTIK_HideIndex::Entry> got;
        for (int q = 0; q < 300; ++q)
        {
            const int c0 = int(rng() % (theCols + 20)) - 10;
            const int c1 = rng() % 4 == 0 ? c0 - int(rng() % 30) : c0 + int(rng() % 60);
            // Ranges from -1, which admits the whole list, to n - 1, which leaves nothing to find.
            const int after = int(rng() % size_t(n + 1)) - 1;
            for (int which = 0; which < 2; ++which)
            {
                if (which == 0)
                    bucket.query(c0, c1, after, got);
                else
                    active.query(c0, c1, after, got);
                std::vector<int> want;
                for (int i = after + 1; i < n; ++i)
                    if ((which == 0 || alive[size_t(i)]) && meets(*polys[size_t(i)], c0, c1))
                        want.push_back(i);
                // Stops the test on a size mismatch, since the loop below indexes want by got's
                // size.
                ASSERT_EQ(got.size(), want.size())
                    << n << " polygons, columns " << c0 << ".." << c1 << " after " << after
                    << (which ? " active" : " bucket");
                for (size_t i = 0; i < got.size(); ++i)
                {
                    // Positions count from the list's start and do not shift when earlier polygons
                    // are removed.
                    EXPECT_EQ(got[i].myPos, want[i]);
                    EXPECT_EQ(got[i].myObj, polys[size_t(want[i])].get());
                }
            }
        }
    }
}
