#ifndef GB_BASIS_H
#define GB_BASIS_H

#include "SYS_Types.h"
#include <vector>

// The parametric basis of a spline: its order (degree + 1) and its knot
// sequence, in the basis's own ("real") parameter domain.
class GB_Basis
{
public:
    virtual ~GB_Basis() = default;
    virtual GB_Basis *clone() const = 0;

    int getOrder() const { return myOrder; }
    void setOrder(int order) { myOrder = order; }
    int getLength() const { return int(myKnots.size()); }
    std::vector<fpreal32> &getKnots() { return myKnots; }
    const std::vector<fpreal32> &getKnots() const { return myKnots; }
    fpreal32 getKnot(int i) const { return myKnots[size_t(i)]; }
    void setKnot(int i, fpreal32 v) { myKnots[size_t(i)] = v; }

    // Knots a spline of the vertex count needs (wrapped: its ends join).
    virtual int knotsNeeded(int nvertices, bool wrapped) const = 0;
    // Count and order of the knots, and multiplicities the order allows.
    virtual bool checkValid(int nvertices, bool wrapped) const = 0;
    // The valid parameter interval.
    virtual void getValidInterval(fpreal32 &start, fpreal32 &end) const = 0;
    // Control points of the equivalent B-spline: the vertices, and at a
    // wrap the first ones again.
    virtual int controlPoints(int nvertices, bool wrapped) const = 0;
    // The full knot vector of the equivalent B-spline.
    virtual void getBSplineKnots(std::vector<fpreal32> &knots, int nvertices,
                                 bool wrapped) const = 0;
    // Knots spread evenly over [0, 1] for the vertex count.
    virtual void makeUniform(int nvertices, bool wrapped) = 0;

    // Lays the knots linearly onto [origin, origin + length] (the first knot
    // to origin, the last to origin + length).  Nothing for fewer than two
    // knots or a zero span.
    static void map(std::vector<fpreal32> &knots, fpreal32 length, fpreal32 origin);

    fpreal32 unitToReal(fpreal32 u) const;
    fpreal32 realToUnit(fpreal32 t) const;

protected:
    explicit GB_Basis(int order) : myOrder(order) {}

    int myOrder;
    std::vector<fpreal32> myKnots;
};

#endif
