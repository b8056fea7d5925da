#include "SIM_Guide.h"

#include "GU_DetailHandle.h"

SIM_Guide::SIM_Guide(const SIM_Data *owner) : myOwner(owner), myNodeVersionParms(0) {}

SIM_Guide::~SIM_Guide() {}

GU_DetailHandle
SIM_Guide::getGuideGeometry(const SIM_RootData &root, UT_DMatrix4 &xform, const SIM_Time &t)
{
    return getGuideGeometrySubclass(root, xform, t);
}

int64
SIM_Guide::getMemorySizeSubclass() const
{
    return sizeof(*this);
}
