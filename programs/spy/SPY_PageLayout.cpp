/*
 * Splits a list, filled column by column, into pages that each hold as many columns as fit the
 * screen width. layout rebuilds the page table, and entriesOn and pageOf then read it, so they
 * answer for the last list laid out.
 */
#include "SPY_PageLayout.h"

#include <algorithm>

void
SPY_PageLayout::layout(const std::vector<int> &lengths, int lines,
                       int columns)
{
    myPages.clear();
    int h = lines - 3;
    int n = (int)lengths.size();
    if (n == 0 || h <= 0)
    {
        myPages.push_back(SPY_PageInfo{EMPTY, 0, std::max(columns, 1), 1});
        return;
    }
    int cap = std::min(columns, (int)WIDTH_CAP);
    if (cap < 1)
        cap = 1;
    int ncols = (n + h - 1) / h;
    std::vector<int> w((size_t)ncols, 0);
    for (int i = 0; i < n; i++)
    {
        int ew = std::min(cap, lengths[(size_t)i] + 3);
        int &c = w[(size_t)(i / h)];
        c = std::max(c, ew);
    }
    int start = 0, k = 1, W = w[0];
    auto emit = [&](bool last) {
        SPY_PageInfo p;
        p.first = start * h;
        p.columns = k;
        p.count = std::min(h * k, n - p.first);
        // Pages before the last spread their columns over the full width; the last keeps its
        // natural width.
        p.width = last ? W : columns / k;
        myPages.push_back(p);
    };
    for (int c = 1; c < ncols; c++)
    {
        int nw = std::max(W, w[(size_t)c]);
        // One width serves the whole page, so a wide column can close it: widths 20, 30, 25 on 80
        // columns give two columns (60), then 3 * 30 = 90 starts a new page.
        if ((k + 1) * nw <= columns)
        {
            W = nw;
            k++;
        }
        else
        {
            emit(false);
            start = c;
            W = w[(size_t)c];
            k = 1;
        }
    }
    emit(true);
}

int
SPY_PageLayout::entriesOn(int p, int total) const
{
    if (p < 0 || p >= (int)myPages.size())
        return 0;
    const SPY_PageInfo &pi = myPages[(size_t)p];
    int left = total - pi.first;
    if (pi.count == EMPTY)
        return left;
    return std::min(pi.count, left);
}

int
SPY_PageLayout::pageOf(int index) const
{
    int lo = 0, hi = (int)myPages.size() - 1;
    while (lo < hi)
    {
        // Rounding up keeps the loop moving when hi is lo + 1.
        int mid = (lo + hi + 1) / 2;
        if (myPages[(size_t)mid].first <= index)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}
