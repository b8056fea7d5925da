#ifndef SYS_MATHOPS_H
#define SYS_MATHOPS_H

#include "SYS_Types.h"

#include <cmath>

// Splits x into its floor i and the remainder f = x - i, in [0, 1) (f can
// round up to 1 for tiny negative x).
inline void SYSsplitFloat(fpreal32 x, int &i, fpreal32 &f)
{
    const fpreal32 fl = std::floor(x);
    i = int(fl);
    f = x - fl;
}
// In place: x becomes the remainder.
inline void SYSsplitFloat(fpreal32 &x, int &i)
{
    SYSsplitFloat(x, i, x);
}

// The largest power of two not above n, and 1 for n below 2.  Rounding down
// keeps a count made a power of two within the limit it was clamped to.
inline int SYSmakePow2(int n)
{
    if (n < 2)
        return 1;
    unsigned p = 1;
    for (unsigned v = unsigned(n) >> 1; v; v >>= 1)
        p <<= 1;
    return int(p);
}

#endif
