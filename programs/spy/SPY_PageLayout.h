#ifndef SPY_PAGELAYOUT_H
#define SPY_PAGELAYOUT_H

#include <cstddef>
#include <vector>

// One page of the listing.  The fields are full ints so that any directory
// and any screen width fit.
struct SPY_PageInfo
{
    int count;     // entries on the page; EMPTY for the page of an empty list
    int first;     // index of the first entry
    int width;     // column width
    int columns;   // columns on the page
};

// Cuts a list into pages of equal-width columns.
class SPY_PageLayout
{
public:
    enum { EMPTY = -1, WIDTH_CAP = 128 };

    // lengths: the name lengths in list order.
    void layout(const std::vector<int> &lengths, int lines, int columns);

    int pages() const { return (int)myPages.size(); }
    const SPY_PageInfo &page(int p) const { return myPages[(size_t)p]; }
    // The entries of a page: the smaller of its count and those left.
    int entriesOn(int p, int total) const;
    // The page that holds an index.
    int pageOf(int index) const;

private:
    std::vector<SPY_PageInfo> myPages;
};

#endif
