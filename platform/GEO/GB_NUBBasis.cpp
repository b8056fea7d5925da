/*
 * Sizes, builds and checks the knot vector of a B-spline basis. The end-interpolation flag decides
 * how many control points a wrapped curve has and whether generated knots are clamped, so it must
 * be set before the knots are built or validated.
 */
#include "GB_NUBBasis.h"

#include <algorithm>
#include <cmath>

int
GB_NUBBasis::controlPoints(int n, bool wrapped) const
{
    if (!wrapped)
        return n;
    // With order 4, five wrapped vertices give 6 control points when interpolating, else 8.
    return myEndInterpolation ? n + 1 : n + myOrder - 1;
}

int
GB_NUBBasis::knotsNeeded(int n, bool wrapped) const
{
    return controlPoints(n, wrapped) + myOrder;
}

void
GB_NUBBasis::updateEndCondition()
{
    const int k = myOrder, n = int(myKnots.size());
    // Fewer than 2 * order knots cannot hold two separate end runs.
    bool clamped = k >= 1 && n >= 2 * k;
    for (int i = 1; clamped && i < k; ++i)
        clamped = myKnots[size_t(i)] == myKnots[0] &&
                  myKnots[size_t(n - 1 - i)] == myKnots[size_t(n - 1)];
    myEndInterpolation = clamped;
}

void
GB_NUBBasis::rebuild(fpreal32)
{
    const int n = int(myKnots.size()), k = myOrder;
    if (n < 2)
        return;
    const fpreal32 step = 1;
    for (int i = 0; i < n; ++i)
    {
        int j = i;
        // Order 4 with 10 knots gives 3 3 3 3 4 5 6 6 6 6.
        if (myEndInterpolation && n >= 2 * k)
            j = i < k ? k - 1 : (i >= n - k ? n - k : i);
        myKnots[size_t(i)] = fpreal32(j) * step;
    }
}

bool
GB_NUBBasis::checkValid(int n, bool wrapped) const
{
    const int k = myOrder;
    if (k < 2 || n < 1 || int(myKnots.size()) != knotsNeeded(n, wrapped) ||
        controlPoints(n, wrapped) < k)
        return false;
    int run = 1;
    for (size_t i = 1; i < myKnots.size(); ++i)
    {
        // The negated comparison also rejects NaN, for which >= is false.
        if (!(myKnots[i] >= myKnots[i - 1]) || !std::isfinite(myKnots[i]))
            return false;
        run = myKnots[i] == myKnots[i - 1] ? run + 1 : 1;
        if (run > k)
            return false;
    }
    fpreal32 a, b;
    getValidInterval(a, b);
    return b > a;
}

void
GB_NUBBasis::getValidInterval(fpreal32 &start, fpreal32 &end) const
{
    const int k = myOrder, n = int(myKnots.size());
    // Too short for a proper domain: falls back to the full knot range, or 0 to 1 without knots.
    if (n < 2 * k || k < 1)
    {
        start = n ? myKnots.front() : 0;
        end = n ? myKnots.back() : 1;
        return;
    }
    start = myKnots[size_t(k - 1)];
    end = myKnots[size_t(n - k)];
}

void
GB_NUBBasis::getBSplineKnots(std::vector<fpreal32> &knots, int, bool) const
{
    knots = myKnots;
}

void
GB_NUBBasis::makeUniform(int n, bool wrapped)
{
    const int k = myOrder, nk = knotsNeeded(n, wrapped), ncv = controlPoints(n, wrapped);
    myKnots.assign(size_t(std::max(nk, 0)), 0.0f);
    if (nk <= 0)
        return;
    const int spans = std::max(1, ncv - k + 1);
    for (int i = 0; i < nk; ++i)
    {
        // Shifts the numbering so the valid domain runs from 0 to 1. Order 4 with 5 open vertices
        // has 2 spans: clamped knots are 0 0 0 0 0.5 1 1 1 1, unclamped ones run from -1.5 to 2.5.
        int j = i - (k - 1);
        if (myEndInterpolation)
            j = std::min(std::max(j, 0), spans);
        myKnots[size_t(i)] = fpreal32(j) / fpreal32(spans);
    }
}
