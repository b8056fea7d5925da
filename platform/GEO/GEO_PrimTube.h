#ifndef GEO_PRIMTUBE_H
#define GEO_PRIMTUBE_H

#include "GEO_PrimTypeCompat.h"
#include "GEO_Quadric.h"

// A tube: in local space it runs along y from -0.5 (radius 1) to 0.5
// (radius taper), placed by the transform at the centre point; a taper of 0
// makes a cone whose apex is at local (0, 0.5, 0).  With end caps it is
// closed at both ends.  u runs around y, v from the bottom (0) to the top.
class GEO_PrimTube : public GEO_Quadric
{
public:
    explicit GEO_PrimTube(GEO_Detail *parent) : GEO_Quadric(parent), myTaper(1), myEndCaps(false) {}

    unsigned getPrimitiveId() const override { return GEOPRIMTUBE; }

    fpreal32 getTaper() const { return myTaper; }
    void setTaper(fpreal32 t) { myTaper = t; }
    bool endCaps() const { return myEndCaps; }
    void setEndCaps(bool on) { myEndCaps = on; }

    UT_Vector3 localSurface(fpreal32 u, fpreal32 v) const override;
    // Area of the side, and of the caps when it has them.
    fpreal32 calcArea() const override;
    fpreal32 calcVolume() const;

protected:
    void copyTypeData(const GEO_Primitive &src) override;

private:
    fpreal32 myTaper;
    bool myEndCaps;
};

#endif
