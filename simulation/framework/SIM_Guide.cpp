/*
 * Passes guide requests to the subclass hook and build requests back to the owning data item. A
 * subclass gives buildCached the handle it stored, if any, and keeps the one returned. Without an
 * owner, time is 0 and no build succeeds.
 */
#include "SIM_Guide.h"

#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_RootData.h"
#include "SIM_RootDataId.h"

// All bits set, so a node version of 0 differs from the initial value.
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

GU_DetailHandle *
SIM_Guide::buildCached(GU_DetailHandle *cached, const SIM_RootData &root, UT_DMatrix4 &xform,
                       const SIM_Time &t, bool &show) const
{
    if (cached)
    {
        // The null handle leaves stored geometry untouched: built at time 0 and requested at time
        // 1, it keeps its shape but gets a new transform.
        show = buildGuideGeometry(root, GU_DetailHandle(), &xform, t);
        return cached;
    }
    GU_DetailHandle *gdh = new GU_DetailHandle();
    gdh->allocateAndSet(new GU_Detail(), true);
    // The caller owns the new handle even when show is false.
    show = buildGuideGeometry(root, *gdh, &xform, t);
    return gdh;
}

bool
SIM_Guide::isShownFor(const SIM_RootData &root, bool useroot, const SIM_RootDataId &stored,
                      SIM_RootDataId &key)
{
    if (!useroot)
        return true;
    root.getRootDataId(key);
    // An unset stored id accepts any root; key is filled even on a mismatch.
    return !stored.isSet() || stored.compare(key) == 0;
}
