/*
 * Appends a volume, places it by the identity transform and gives it a single voxel.
 */
#include "GU_PrimVolume.h"

#include "GU_Detail.h"

GU_PrimVolume *
GU_PrimVolume::build(GU_Detail *gdp)
{
    if (!gdp)
        return nullptr;
    GU_PrimVolume *v = static_cast<GU_PrimVolume *>(gdp->appendPrimitive(GEOPRIMVOLUME));
    v->setTransform4(UT_Matrix4(1.0f), nullptr);
    v->setRes(1, 1, 1);
    return v;
}
