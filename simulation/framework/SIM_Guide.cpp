#include "SIM_Guide.h"

#include "GU_DetailHandle.h"
#include "SIM_Data.h"
#include "SIM_Engine.h"

SIM_Guide::SIM_Guide(const SIM_Data *owner) : myOwner(owner), myNodeVersionParms(~(uint64)0) {}

SIM_Guide::~SIM_Guide() {}

GU_DetailHandle
SIM_Guide::getGuideGeometry(const SIM_RootData &root, UT_DMatrix4 &xform, const SIM_Time &t)
{
    return getGuideGeometrySubclass(root, xform, t);
}

SIM_Time
SIM_Guide::getSimulationTime() const
{
    return myOwner ? myOwner->getEngine().getSimulationTime() : SIM_Time(0);
}

bool
SIM_Guide::buildGuideGeometry(const SIM_RootData &root, const GU_DetailHandle &gdh,
                              UT_DMatrix4 *xform, const SIM_Time &t) const
{
    return myOwner && myOwner->buildGuideGeometry(root, gdh, xform, t);
}

GU_DetailHandle
SIM_Guide::getGuideGeometrySubclass(const SIM_RootData &, UT_DMatrix4 &, const SIM_Time &)
{
    return GU_DetailHandle();
}

int64
SIM_Guide::getMemorySizeSubclass() const
{
    return sizeof(*this);
}

void
SIM_Guide::clearSubclass()
{
}
