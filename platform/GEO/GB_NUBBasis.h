#ifndef GB_NUBBASIS_H
#define GB_NUBBASIS_H

#include "GB_Basis.h"

// A non-uniform B-spline basis holding the whole knot vector: n + order
// knots for an open curve of n vertices; a wrapped one with interpolated
// ends repeats its first vertex once (n + 1 + order knots), a periodic one
// its first order - 1 vertices (n + 2 order - 1 knots).  The valid domain
// runs from knot order - 1 to knot (control points).
class GB_NUBBasis : public GB_Basis
{
public:
    explicit GB_NUBBasis(int order = 4, bool end_interpolation = true)
        : GB_Basis(order), myEndInterpolation(end_interpolation)
    {
    }
    GB_Basis *clone() const override { return new GB_NUBBasis(*this); }

    bool getEndInterpolation() const { return myEndInterpolation; }
    void setEndInterpolation(bool on) { myEndInterpolation = on; }
    // Sets the end-interpolation flag from the knots: true when the first
    // order knots are equal and so are the last order ones.
    void updateEndCondition();
    // Rebuilds the knots evenly for the same knot count after the flag:
    // clamped ends when interpolating, else one step of 1 per knot (a
    // periodic sequence), so distinct knots are always more than tol apart.
    void rebuild(fpreal32 tol);

    int knotsNeeded(int nvertices, bool wrapped) const override;
    bool checkValid(int nvertices, bool wrapped) const override;
    void getValidInterval(fpreal32 &start, fpreal32 &end) const override;
    void getBSplineKnots(std::vector<fpreal32> &knots, int nvertices, bool wrapped) const override;
    void makeUniform(int nvertices, bool wrapped) override;

    int controlPoints(int nvertices, bool wrapped) const override;

private:
    bool myEndInterpolation;
};

#endif
