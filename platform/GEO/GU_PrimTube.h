#ifndef GU_PRIMTUBE_H
#define GU_PRIMTUBE_H

#include "GEO_PrimTube.h"
#include "GU_CapOptions.h"
#include "GU_PrimTubeParms.h"

// The tube kind a GU_Detail makes.
class GU_PrimTube : public GEO_PrimTube
{
public:
    explicit GU_PrimTube(GEO_Detail *parent) : GEO_PrimTube(parent) {}

    // Type GEOPRIMTUBE only; null for no detail or another type.
    static GU_PrimTube *build(const GU_PrimTubeParms &parms,
                              const GU_CapOptions &caps = GU_CapOptions(),
                              unsigned type = GEOPRIMTUBE);
};

#endif
