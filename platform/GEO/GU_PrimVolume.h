#ifndef GU_PRIMVOLUME_H
#define GU_PRIMVOLUME_H

#include "GEO_PrimVolume.h"

class GU_Detail;

// The volume kind a GU_Detail makes.
class GU_PrimVolume : public GEO_PrimVolume
{
public:
    explicit GU_PrimVolume(GEO_Detail *parent) : GEO_PrimVolume(parent) {}

    // A volume on a new point at the origin, identity transform, one voxel
    // of value 0.  Null for no detail.
    static GU_PrimVolume *build(GU_Detail *gdp);
};

#endif
