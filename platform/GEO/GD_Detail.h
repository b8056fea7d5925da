#ifndef GD_DETAIL_H
#define GD_DETAIL_H

#include "GEO_Detail.h"
#include <vector>

class GD_TrimRegion;

// A profile detail: curves in a surface's unit parameter square.  Its
// points hold (u, v, w) in x, y and z, w being the weight of rational
// curves (1 otherwise).  It makes polygons (GD_PrimPoly), NURBS curves
// (GD_PrimNURBCurve) and Bezier curves, and keeps the trim regions built
// from them, which it owns.
class GD_Detail : public GEO_Detail
{
public:
    GD_Detail() = default;
    ~GD_Detail() override;

    bool hasTrimRegions() const { return !myRegions.empty(); }
    int getNumTrimRegions() const { return int(myRegions.size()); }
    GD_TrimRegion *getTrimRegion(int i) const { return myRegions[size_t(i)]; }
    // A new empty region.
    GD_TrimRegion *appendTrimRegion(int flags = 0);
    // A region around the whole square, inset by offset: a closed
    // rectangle polygon running counter-clockwise.
    GD_TrimRegion *appendOuterLoop(fpreal32 offset, int flags = 1);
    void clearTrimRegions();

    // Becomes a copy of the other profile detail, regions included.
    void copyProfiles(const GD_Detail &src);

protected:
    GEO_Primitive *newPrimitive(unsigned type) override;

private:
    std::vector<GD_TrimRegion *> myRegions;
};

#endif
