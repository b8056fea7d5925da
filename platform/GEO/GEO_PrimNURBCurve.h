/*
 * Ties a curve to a GB_NUBBasis, created at construction and handed to GEO_Curve.
 */
#ifndef GEO_PRIMNURBCURVE_H
#define GEO_PRIMNURBCURVE_H

#include "GB_NUBBasis.h"
#include "GEO_Curve.h"
#include "GEO_PrimTypeCompat.h"

// A NURBS curve: a curve over a GB_NUBBasis.
class GEO_PrimNURBCurve : public GEO_Curve
{
public:
    explicit GEO_PrimNURBCurve(GEO_Detail *parent) : GEO_Curve(parent, new GB_NUBBasis(4)) {}

    unsigned getPrimitiveId() const override { return GEOPRIMNURBCURVE; }
    // The cast is unchecked, so the curve's basis must remain a GB_NUBBasis.
    GB_NUBBasis *getNUBBasis() const { return static_cast<GB_NUBBasis *>(getBasis()); }
};

#endif
