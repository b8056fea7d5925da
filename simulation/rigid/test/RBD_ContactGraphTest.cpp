// The contact graph's levels: components in topological order.

#include "RBD_ContactGraph.h"

#include "UT_IntArray.h"
#include "UT_PtrArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<std::vector<int>>
levels(RBD_ContactGraph &g, const std::vector<int> &take)
{
    UT_IntArray t;
    for (int v : take)
        t.append(v);
    UT_PtrArray<UT_IntArray *> comps;
    g.findComponents(t, comps);
    std::vector<std::vector<int>> out;
    for (unsigned c = 0; c < comps.entries(); ++c)
    {
        std::vector<int> level;
        for (unsigned k = 0; k < comps(c)->entries(); ++k)
            level.push_back((*comps(c))(k));
        out.push_back(level);
        delete comps(c);
    }
    g.destroyGraph();
    return out;
}

TEST(RBD_ContactGraph, LevelsInSupportOrder)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<int, int>> edges; // supporter -> supported
        std::vector<int> take;
        std::vector<std::vector<int>> want;
    } cases[] = {
        // a stack of three listed top first: bottom (2) supports 1 supports 0
        {"stack", {{2, 1}, {1, 0}}, {1, 1, 1}, {{2}, {1}, {0}}},
        // two objects pressing into each other share a level
        {"mutual", {{0, 1}, {1, 0}}, {1, 1}, {{0, 1}}},
        // no edges: one level each, in decreasing finishing time
        {"none", {}, {1, 1, 1}, {{2}, {1}, {0}}},
        // a record left out (a glue child) is in no level
        {"skip", {{0, 2}}, {1, 0, 1}, {{0}, {2}}},
    };
    for (const Case &c : cases)
    {
        RBD_ContactGraph g;
        for (const auto &e : c.edges)
            g.addEdge(e.first, e.second);
        EXPECT_EQ(levels(g, c.take), c.want) << c.what;
    }
}

TEST(RBD_ContactGraph, LongChainDoesNotExhaustTheStack)
{
    // 10^5 records, each supporting the next: a recursive search would go
    // 10^5 calls deep.
    const int n = 100000;
    RBD_ContactGraph g;
    std::vector<int> take((size_t)n, 1);
    for (int i = 0; i + 1 < n; ++i)
        g.addEdge(i, i + 1);
    const std::vector<std::vector<int>> got = levels(g, take);
    ASSERT_EQ(got.size(), (size_t)n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(got[(size_t)i], std::vector<int>{i});
}

} // namespace
