#ifndef GEO_PRIMNURBSURF_H
#define GEO_PRIMNURBSURF_H

#include "GB_NUBBasis.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_TPSurf.h"

// A NURBS surface: GB_NUBBasis in u and v.
class GEO_PrimNURBSurf : public GEO_TPSurf
{
public:
    explicit GEO_PrimNURBSurf(GEO_Detail *parent)
        : GEO_TPSurf(parent, new GB_NUBBasis(4), new GB_NUBBasis(4))
    {
    }

    unsigned getPrimitiveId() const override { return GEOPRIMNURBSURF; }
};

#endif
