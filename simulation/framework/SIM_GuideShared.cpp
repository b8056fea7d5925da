/*
 * Serves one cached geometry handle to the roots that isShownFor lets through, passing it to
 * buildCached again on later requests.
 */
#include "SIM_GuideShared.h"

#include "GU_Detail.h"
#include "SIM_RootData.h"
#include "UT_Matrix4.h"

SIM_GuideShared::SIM_GuideShared(const SIM_Data *owner, bool useroot)
    : SIM_Guide(owner), myUseRoot(useroot)
{
}

SIM_GuideShared::~SIM_GuideShared() { clearSubclass(); }

GU_DetailHandle
SIM_GuideShared::getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                          const SIM_Time &t)
{
    SIM_RootDataId key;
    if (!isShownFor(root, myUseRoot, myRoot, key))
        return GU_DetailHandle();
    bool show;
    // The first build returns a heap-allocated handle, which is copied into the member and then
    // deleted; later requests pass the member's own address instead.
    if (myDetail.isNull())
    {
        GU_DetailHandle *made = buildCached(nullptr, root, xform, t, show);
        myDetail = *made;
        delete made;
    }
    else
        buildCached(&myDetail, root, xform, t, show);
    if (!show)
        return GU_DetailHandle();
    // Recorded only after a shown result, so a root that shows nothing does not claim the guide.
    if (myUseRoot)
        myRoot.copy(key);
    return myDetail;
}

int64
SIM_GuideShared::getMemorySizeSubclass() const
{
    int64 size = SIM_Guide::getMemorySizeSubclass();
    if (!myDetail.isNull())
    {
        const GU_Detail *gdp = myDetail.readLock();
        if (gdp)
            size += gdp->getMemoryUsage();
        myDetail.unlock(gdp);
    }
    return size;
}

void
SIM_GuideShared::clearSubclass()
{
    myDetail.clear();
    myRoot.clear();
}
