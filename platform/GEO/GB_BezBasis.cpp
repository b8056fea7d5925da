/*
 * Derives everything about a Bezier basis from its span count and its breakpoints. spans decides
 * whether a vertex count fits the order, and the knot count, validity test and uniform knots build
 * on it.
 */
#include "GB_BezBasis.h"

#include <cmath>

// With order 4, 7 open vertices give 6 / 3 = 2 spans, as do 6 wrapped ones; 6 open vertices give
// -1.
int
GB_BezBasis::spans(int n, bool wrapped) const
{
    const int d = myOrder - 1;
    if (d < 1 || n < 1)
        return -1;
    const int m = wrapped ? n : n - 1;
    return (m > 0 && m % d == 0) ? m / d : -1;
}

int
GB_BezBasis::knotsNeeded(int n, bool wrapped) const
{
    const int s = spans(n, wrapped);
    return s < 0 ? -1 : s + 1;
}

bool
GB_BezBasis::checkValid(int n, bool wrapped) const
{
    if (knotsNeeded(n, wrapped) != int(myKnots.size()))
        return false;
    // Knots must strictly increase; the negated comparison also turns away NaN.
    for (size_t i = 1; i < myKnots.size(); ++i)
        if (!(myKnots[i] > myKnots[i - 1]) || !std::isfinite(myKnots[i]))
            return false;
    return true;
}

void
GB_BezBasis::getValidInterval(fpreal32 &start, fpreal32 &end) const
{
    start = myKnots.empty() ? 0 : myKnots.front();
    end = myKnots.empty() ? 1 : myKnots.back();
}

// Order 4 with knots 0, 0.5, 1 yields multiplicities 4, 3, 4: 11 knots for 7 control points.
void
GB_BezBasis::getBSplineKnots(std::vector<fpreal32> &knots, int, bool) const
{
    // Ends of multiplicity order, breakpoints between of order - 1.
    knots.clear();
    const int k = myOrder;
    for (size_t i = 0; i < myKnots.size(); ++i)
    {
        const int mult = (i == 0 || i + 1 == myKnots.size()) ? k : k - 1;
        knots.insert(knots.end(), size_t(mult), myKnots[i]);
    }
}

void
GB_BezBasis::makeUniform(int n, bool wrapped)
{
    const int s = spans(n, wrapped);
    myKnots.clear();
    for (int i = 0; s > 0 && i <= s; ++i)
        myKnots.push_back(fpreal32(i) / fpreal32(s));
}
