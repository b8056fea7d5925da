#ifndef GB_BEZBASIS_H
#define GB_BEZBASIS_H

#include "GB_Basis.h"

// A Bezier basis: its knots are the breakpoints between the spans of order
// vertices each (neighbouring spans share an end vertex).  An open curve of
// s spans has s (order - 1) + 1 vertices, a wrapped one s (order - 1), its
// last span ending on the first vertex; s + 1 breakpoints either way.
class GB_BezBasis : public GB_Basis
{
public:
    explicit GB_BezBasis(int order = 4) : GB_Basis(order) {}
    GB_Basis *clone() const override { return new GB_BezBasis(*this); }

    // Spans of a vertex count; -1 when the count does not fit the order.
    int spans(int nvertices, bool wrapped) const;

    int controlPoints(int nvertices, bool wrapped) const override
    {
        return wrapped ? nvertices + 1 : nvertices;
    }
    int knotsNeeded(int nvertices, bool wrapped) const override;
    bool checkValid(int nvertices, bool wrapped) const override;
    void getValidInterval(fpreal32 &start, fpreal32 &end) const override;
    void getBSplineKnots(std::vector<fpreal32> &knots, int nvertices, bool wrapped) const override;
    void makeUniform(int nvertices, bool wrapped) override;
};

#endif
