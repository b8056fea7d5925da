#ifndef GU_PRIMMETABALL_H
#define GU_PRIMMETABALL_H

#include "GEO_PrimMetaBall.h"
#include "GU_PrimMetaBallParms.h"

// The metaball kind a GU_Detail makes.
class GU_PrimMetaBall : public GEO_PrimMetaBall
{
public:
    explicit GU_PrimMetaBall(GEO_Detail *parent) : GEO_PrimMetaBall(parent) {}

    // Null for no detail, another type or an unknown kernel.
    static GU_PrimMetaBall *build(const GU_PrimMetaBallParms &parms,
                                  unsigned type = GEOPRIMMETABALL);
};

#endif
