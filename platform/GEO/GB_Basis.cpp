/*
 * Maps spline parameters linearly, both for whole knot vectors and between the unit range and a
 * basis's valid interval.
 */
#include "GB_Basis.h"

// Knots 0, 1, 4 with length 2 and origin 10 become 10, 10.5, 12.
void
GB_Basis::map(std::vector<fpreal32> &knots, fpreal32 length, fpreal32 origin)
{
    if (knots.size() < 2)
        return;
    const fpreal32 k0 = knots.front(), span = knots.back() - k0;
    if (span == 0)
        return;
    for (fpreal32 &k : knots)
        k = origin + (k - k0) / span * length;
}

fpreal32
GB_Basis::unitToReal(fpreal32 u) const
{
    fpreal32 a, b;
    getValidInterval(a, b);
    return a + u * (b - a);
}

fpreal32
GB_Basis::realToUnit(fpreal32 t) const
{
    fpreal32 a, b;
    getValidInterval(a, b);
    // An interval of zero length gives 0 instead of dividing by zero.
    return b != a ? (t - a) / (b - a) : 0;
}
