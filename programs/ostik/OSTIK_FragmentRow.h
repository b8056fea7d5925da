#ifndef OSTIK_FRAGMENTROW_H
#define OSTIK_FRAGMENTROW_H

#include "OSTIK_Fragment.h"
#include "SYS_Types.h"

#include <vector>

class OSTIK_RenderContext;

// The fragments of the current row, one list per column sorted by near
// depth, and the resolve of each pixel from its 32 samples.  The fragments
// of a row are taken in turn from blocks kept from row to row, so that a
// row's fragments lie together in memory.
class OSTIK_FragmentRow
{
public:
    OSTIK_FragmentRow(int width, const OSTIK_RenderContext *ctx);
    ~OSTIK_FragmentRow();
    OSTIK_FragmentRow(const OSTIK_FragmentRow &) = delete;
    OSTIK_FragmentRow &operator=(const OSTIK_FragmentRow &) = delete;

    void clear();
    // A fragment linked into the column (the caller sets mask and polygon),
    // or null when the column is out of range or the fragment is hidden.
    OSTIK_Fragment *insert(int col, float near, float far);
    static float coverage(uint32 mask);
    void resolvePixel(int col, int row, float rgba[4]);
    // RGBA bytes of every column into dst.
    void writeRow(int row, uint8 *dst);
    static void fillRow(uint8 *dst, int n);

    int getWidth() const { return myWidth; }
    OSTIK_Fragment *head(int col) const { return myHeads[size_t(col)]; }

private:
    void resolveSamples(uint32 s, OSTIK_Fragment *f, OSTIK_Fragment *next, int col, int row,
                        float rgba[4]);

    OSTIK_Fragment *newFragment();

    int myWidth;
    std::vector<OSTIK_Fragment *> myHeads;
    std::vector<OSTIK_Fragment *> myBlocks;
    size_t myBlock; // the block fragments are taken from
    size_t myUsed; // fragments taken from it
    const OSTIK_RenderContext *myContext;
};

#endif
