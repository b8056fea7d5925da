#ifndef GEO_PROFILES_H
#define GEO_PROFILES_H

#include "GD_Detail.h"

class GD_TrimLoop;

// The profiles of a spline surface: its profile curves and trim regions in
// the surface's unit parameter square.
class GEO_Profiles : public GD_Detail
{
public:
    // One loop per region that yields one inside the unit square (within
    // 1e-4, closed up), chained in region order, each with its direction
    // found; null when there is none.  The caller deletes the list.  The
    // rule is accepted for callers; regions are taken as they are.
    GD_TrimLoop *getTrimLoops(int rule = 0) const;
};

#endif
