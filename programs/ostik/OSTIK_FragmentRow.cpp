/*
 * Collects one row's fragments in depth-sorted column lists and blends each pixel from the
 * fragments that own its 32 samples. For a row, clear() empties the lists, insert() links
 * fragments whose mask and polygon the caller then fills in, and writeRow() resolves every column
 * to bytes. Near and far grow away from the viewer, while a polygon's depth plane gives larger
 * values to nearer points, so the two are compared in opposite senses.
 */
#include "OSTIK_FragmentRow.h"

#include "OSTIK_Poly.h"
#include "OSTIK_RenderContext.h"

#include <algorithm>

static const size_t theBlockSize = 4096;

OSTIK_FragmentRow::OSTIK_FragmentRow(int width, const OSTIK_RenderContext *ctx)
    : myWidth(width > 0 ? width : 0), myHeads(size_t(myWidth), nullptr), myBlock(0), myUsed(0),
      myContext(ctx)
{
}

OSTIK_FragmentRow::~OSTIK_FragmentRow()
{
    for (OSTIK_Fragment *b : myBlocks)
        delete[] b;
}

void
OSTIK_FragmentRow::clear()
{
    std::fill(myHeads.begin(), myHeads.end(), nullptr);
    // The blocks stay allocated and are refilled from the first, so fragment pointers from before
    // the clear must not be used afterwards.
    myBlock = 0;
    myUsed = 0;
}

OSTIK_Fragment *
OSTIK_FragmentRow::newFragment()
{
    // The 4097th fragment of a row steps to block 1, which is allocated just below unless an
    // earlier row left it.
    if (myBlock < myBlocks.size() && myUsed == theBlockSize)
    {
        ++myBlock;
        myUsed = 0;
    }
    if (myBlock == myBlocks.size())
        myBlocks.push_back(new OSTIK_Fragment[theBlockSize]);
    return myBlocks[myBlock] + myUsed++;
}

OSTIK_Fragment *
OSTIK_FragmentRow::insert(int col, float near, float far)
{
    if (col < 0 || col >= myWidth)
        return nullptr;
    uint32 covered = 0;
    OSTIK_Fragment *after = nullptr;
    for (OSTIK_Fragment *f = myHeads[size_t(col)]; f; f = f->myNext)
    {
        // A fragment that ends before the new one starts hides it on the samples it covers; once
        // such fragments cover all 32, the new one cannot show.
        if (near > f->myFar)
        {
            covered |= f->myMask;
            if (covered == 0xFFFFFFFFu)
                return nullptr;
        }
        if (f->myNear > near)
            break;
        // The strict comparison puts a new fragment ahead of those with an equal near: 2 inserted
        // into 1, 2, 3 goes right after 1.
        if (near > f->myNear)
            after = f;
    }
    OSTIK_Fragment *n = newFragment();
    n->myNear = near;
    n->myFar = far;
    n->myMask = 0;
    n->myPoly = nullptr;
    if (after)
    {
        n->myNext = after->myNext;
        after->myNext = n;
    }
    else
    {
        n->myNext = myHeads[size_t(col)];
        myHeads[size_t(col)] = n;
    }
    return n;
}

// Counts set bits four at a time: 0xFF has 8 of 32, so 0.25.
float
OSTIK_FragmentRow::coverage(uint32 mask)
{
    static const int bits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    int n = 0;
    for (int i = 0; i < 8; ++i, mask >>= 4)
        n += bits[mask & 15];
    return float(n) / 32.0f;
}

static void
addColor(float rgba[4], float cov, const float *c)
{
    for (int i = 0; i < 4; ++i)
        rgba[i] += cov * c[i];
}

// Settles the samples s, all covered by f, where later fragments overlap f in depth. Each sample
// goes to the largest plane value there, the earlier fragment winning a tie, and each owner's
// colour is added once, weighted by its samples.
void
OSTIK_FragmentRow::resolveSamples(uint32 s, OSTIK_Fragment *f, OSTIK_Fragment *next, int col,
                                  int row, float rgba[4])
{
    const float x = myContext->colPos(col), y = myContext->rowPos(row);
    const float *smp = myContext->samples(col, row);
    float depth[32];
    OSTIK_Fragment *owner[32];
    const float *dp = f->myPoly->depthPlane();
    for (int k = 0; k < 32; ++k)
        if (s >> k & 1)
        {
            depth[k] = dp[0] * (x + smp[2 * k]) + dp[1] * (y + smp[2 * k + 1]) + dp[2];
            owner[k] = f;
        }
    OSTIK_Fragment *last = f;
    // The list is sorted by near, so the first fragment that starts beyond f's far ends the
    // search: neither it nor those after it can beat f.
    for (OSTIK_Fragment *h = next; h && h->myNear <= f->myFar; h = h->myNext)
    {
        last = h;
        const uint32 m = s & h->myMask;
        if (!m)
            continue;
        const float *hp = h->myPoly->depthPlane();
        for (int k = 0; k < 32; ++k)
            if (m >> k & 1)
            {
                const float w = hp[0] * (x + smp[2 * k]) + hp[1] * (y + smp[2 * k + 1]) + hp[2];
                if (w > depth[k])
                {
                    depth[k] = w;
                    owner[k] = h;
                }
            }
    }
    // sum per owner, in list order
    for (OSTIK_Fragment *h = f;; h = (h == f) ? next : h->myNext)
    {
        uint32 own = 0;
        for (int k = 0; k < 32; ++k)
            if ((s >> k & 1) && owner[k] == h)
                own |= 1u << k;
        if (own)
            addColor(rgba, coverage(own), h->myPoly->color());
        if (h == last)
            break;
    }
}

// The pixel is resolved with an explicit work list in place of recursion,
// so a long list of coincident fragments cannot exhaust the stack.  A work
// item is a set of samples, a fragment and the fragment taken to follow it
// (other than its own next when fragments that share none of its samples
// were skipped).
void
OSTIK_FragmentRow::resolvePixel(int col, int row, float rgba[4])
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    struct Item
    {
        uint32 m;
        OSTIK_Fragment *f;
        OSTIK_Fragment *g;
    };
    // the masks of pending items are disjoint, so at most 32 wait
    Item stack[40];
    int top = 0;
    OSTIK_Fragment *h = myHeads[size_t(col)];
    if (!h)
        return;
    stack[top++] = Item{0xFFFFFFFFu, h, h->myNext};
    while (top > 0)
    {
        Item it = stack[--top];
        for (;;)
        {
            OSTIK_Fragment *f = it.f, *g = it.g;
            const uint32 own = it.m & f->myMask, rest = it.m & ~f->myMask;
            if (!g)
            {
                if (own)
                    addColor(rgba, coverage(own), f->myPoly->color());
                break;
            }
            if (!own)
            {
                it = Item{it.m, g, g->myNext};
                continue;
            }
            // Say f holds the low 16 samples and g the high 16: the high 16 wait on the stack,
            // starting at g, while f goes on against the fragment after g. From then on rest is
            // empty, as the samples left all lie in f's mask.
            if (!(own & g->myMask))
            {
                if (rest && top < 40)
                    stack[top++] = Item{rest, g, g->myNext};
                it = Item{own, f, g->myNext};
                continue;
            }
            // g and those after it start behind f, so f owns its samples outright.
            if (g->myNear > f->myFar)
            {
                addColor(rgba, coverage(own), f->myPoly->color());
                if (!rest)
                    break;
                it = Item{rest, g, g->myNext};
                continue;
            }
            resolveSamples(own, f, g, col, row, rgba);
            if (!rest)
                break;
            it = Item{rest, g, g->myNext};
        }
    }
}

void
OSTIK_FragmentRow::writeRow(int row, uint8 *dst)
{
    for (int c = 0; c < myWidth; ++c, dst += 4)
    {
        if (!myHeads[size_t(c)])
        {
            dst[0] = dst[1] = dst[2] = dst[3] = 0;
            continue;
        }
        float rgba[4];
        resolvePixel(c, row, rgba);
        for (int i = 0; i < 4; ++i)
        {
            const float v = rgba[i] * 255.0f;
            // The form !(v > 0) also turns a NaN into 0; other values truncate, so 0.5 gives 127.
            dst[i] = uint8(!(v > 0) ? 0 : (v >= 255 ? 255 : int(v)));
        }
    }
}

void
OSTIK_FragmentRow::fillRow(uint8 *dst, int n)
{
    for (int i = 0; i < 4 * n; ++i)
        dst[i] = 0;
}
