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
    if (myUseRoot)
    {
        root.getRootDataId(key);
        if (myRoot.isSet() && myRoot.compare(key) != 0)
            return GU_DetailHandle();
    }
    bool show;
    if (myDetail.isNull())
    {
        myDetail.allocateAndSet(new GU_Detail(), true);
        show = buildGuideGeometry(root, myDetail, &xform, t);
    }
    else
        show = buildGuideGeometry(root, GU_DetailHandle(), &xform, t);
    if (!show)
        return GU_DetailHandle();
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
