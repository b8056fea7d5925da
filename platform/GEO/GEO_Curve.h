#ifndef GEO_CURVE_H
#define GEO_CURVE_H

#include "GEO_Face.h"

class GB_Basis;

// A spline curve: a face whose vertices are the control points of a basis
// (GB_NUBBasis or GB_BezBasis).  Closed curves wrap (see the bases).  When
// rational, the points' w are the weights.  Parameters are in the unit
// domain unless a call says otherwise; the basis's own domain is "real".
class GEO_Curve : public GEO_Face
{
public:
    ~GEO_Curve() override;

    GB_Basis *getBasis() const { return myBasis; }
    // Takes ownership.
    void setBasis(GB_Basis *basis);
    int getOrder() const;
    bool isRational() const { return myRational; }
    void setRational(bool on) { myRational = on; }

    // True when the basis suits the vertex count and closed flag.
    bool isValid() const;

    int evaluate(fpreal32 u, UT_Vector4 &pos, int deriv = 0) const override;
    // Reverses the vertices and mirrors the knots: the same curve, run
    // backwards.
    void reverse() override;
    fpreal32 unitToRealDomain(fpreal32 u) const;
    fpreal32 realToUnitDomain(fpreal32 t) const;
    // Length of the curve between two parameters (real ones when
    // use_real_domain), from divs chords per knot span.
    fpreal32 arcLength(fpreal32 u0, fpreal32 u1, bool use_real_domain = false,
                       int divs = 10) const;
    // A new open NURBS curve in the same detail holding the piece between
    // the unit parameters u0 < u1 (with new points); null when the piece is
    // empty or the curve invalid.  The curve itself stays.
    GEO_Curve *cut(fpreal32 u0, fpreal32 u1) const;

    // The B-spline form: homogeneous control points and the full knots.
    bool getBSpline(std::vector<UT_Vector4> &cvs, std::vector<fpreal32> &knots) const;

    int64 getMemoryUsage() const override;

protected:
    GEO_Curve(GEO_Detail *parent, GB_Basis *basis);
    void copyTypeData(const GEO_Primitive &src) override;

private:
    GB_Basis *myBasis;
    bool myRational;
};

#endif
