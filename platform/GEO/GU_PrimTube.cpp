/*
 * Appends a tube and sets its transform, taper and caps.
 */
#include "GU_PrimTube.h"

#include "GU_Detail.h"

GU_PrimTube *
GU_PrimTube::build(const GU_PrimTubeParms &parms, const GU_CapOptions &caps, unsigned type)
{
    if (!parms.gdp || type != GEOPRIMTUBE)
        return nullptr;
    GU_PrimTube *t = static_cast<GU_PrimTube *>(parms.gdp->appendPrimitive(GEOPRIMTUBE));
    t->setTransform4(parms.xform, parms.ptref);
    t->setTaper(parms.taper);
    // The tube takes one cap flag, so a cap at either end sets it.
    t->setEndCaps(caps.firstUCap != 0 || caps.lastUCap != 0);
    return t;
}
