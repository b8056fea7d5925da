/*
 * Appends a metaball and sets its transform, kernel and weight.
 */
#include "GU_PrimMetaBall.h"

#include "GU_Detail.h"

GU_PrimMetaBall *
GU_PrimMetaBall::build(const GU_PrimMetaBallParms &parms, unsigned type)
{
    // The kernel is checked before anything is appended, so a refused call leaves the detail
    // unchanged.
    if (!parms.gdp || type != GEOPRIMMETABALL || GEO_MetaPrim::findKernel(parms.kernel) < 0)
        return nullptr;
    GU_PrimMetaBall *m =
        static_cast<GU_PrimMetaBall *>(parms.gdp->appendPrimitive(GEOPRIMMETABALL));
    m->setTransform4(parms.xform, parms.ptref);
    m->setMetaKernel(parms.kernel);
    m->setWeight(parms.weight);
    return m;
}
