/*
 * Appends a particle system and, when asked, puts npts particles on new points; 0 gives an empty
 * system.
 */
#include "GU_PrimParticle.h"

#include "GEO_Point.h"
#include "GU_Detail.h"

GU_PrimParticle *
GU_PrimParticle::build(GU_Detail *gdp, int npts, int append_pts)
{
    if (!gdp || npts < 0)
        return nullptr;
    GU_PrimParticle *part = static_cast<GU_PrimParticle *>(gdp->appendPrimitive(GEOPRIMPART));
    if (append_pts)
        for (int i = 0; i < npts; ++i)
            part->appendParticle(gdp->insertPoint());
    return part;
}
