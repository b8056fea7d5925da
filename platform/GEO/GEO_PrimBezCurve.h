#ifndef GEO_PRIMBEZCURVE_H
#define GEO_PRIMBEZCURVE_H

#include "GB_BezBasis.h"
#include "GEO_Curve.h"
#include "GEO_PrimTypeCompat.h"

// A Bezier curve: a curve over a GB_BezBasis.
class GEO_PrimBezCurve : public GEO_Curve
{
public:
    explicit GEO_PrimBezCurve(GEO_Detail *parent) : GEO_Curve(parent, new GB_BezBasis(4)) {}

    unsigned getPrimitiveId() const override { return GEOPRIMBEZCURVE; }
};

#endif
