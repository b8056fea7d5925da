#ifndef GEO_PRIMBEZSURF_H
#define GEO_PRIMBEZSURF_H

#include "GB_BezBasis.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_TPSurf.h"

// A Bezier surface: GB_BezBasis in u and v.
class GEO_PrimBezSurf : public GEO_TPSurf
{
public:
    explicit GEO_PrimBezSurf(GEO_Detail *parent)
        : GEO_TPSurf(parent, new GB_BezBasis(4), new GB_BezBasis(4))
    {
    }

    unsigned getPrimitiveId() const override { return GEOPRIMBEZSURF; }
};

#endif
