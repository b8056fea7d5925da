#ifndef GEO_TPSURF_H
#define GEO_TPSURF_H

#include "GEO_Hull.h"
#include <vector>

class GB_Basis;
class GEO_Profiles;

// A tensor-product spline surface: a hull whose grid is the control net of
// a u basis along the columns and a v basis along the rows (each wrapping
// as the hull does).  When rational, the points' w are the weights.
class GEO_TPSurf : public GEO_Hull
{
public:
    ~GEO_TPSurf() override;

    GB_Basis *getUBasis() const { return myUBasis; }
    GB_Basis *getVBasis() const { return myVBasis; }
    // Take ownership.
    void setUBasis(GB_Basis *basis);
    void setVBasis(GB_Basis *basis);
    int getUOrder() const;
    int getVOrder() const;
    bool isRational() const { return myRational; }
    void setRational(bool on) { myRational = on; }

    // The profile detail (trim curves and regions), made when missing and
    // asked for; null otherwise.  The surface owns it.
    GEO_Profiles *profiles(int create = 0);
    const GEO_Profiles *getProfiles() const { return myProfiles; }
    // True when the profile detail holds curves.
    bool hasProfiles() const;

    // True when both bases suit the grid.
    bool isValid() const;

    // Reverses the rows and mirrors the u knots.
    void reverse() override;

    // A new open NURBS surface in the same detail holding the piece between
    // the unit parameters p0 < p1 along u (else along v), the other
    // direction kept whole (wraps opened out); with new points.  Null when
    // the piece is empty or the surface invalid.  The surface itself stays.
    GEO_TPSurf *cut(fpreal32 p0, fpreal32 p1, bool along_u) const;

    // Position at (u, v) in the unit square.
    int evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v = 0) const override;

    int64 getMemoryUsage() const override;

protected:
    GEO_TPSurf(GEO_Detail *parent, GB_Basis *ubasis, GB_Basis *vbasis);
    void copyTypeData(const GEO_Primitive &src) override;

private:
    GB_Basis *myUBasis;
    GB_Basis *myVBasis;
    GEO_Profiles *myProfiles;
    bool myRational;
};

#endif
