#ifndef SIM_GUIDESHARED_H
#define SIM_GUIDESHARED_H

#include "GU_DetailHandle.h"
#include "SIM_Guide.h"
#include "SIM_RootDataId.h"

// One guide geometry for the item; with useroot set, shown only for the
// first root data that got it.
class SIM_GuideShared : public SIM_Guide
{
public:
    // A shared guide of the owner's data.
    SIM_GuideShared(const SIM_Data *owner, bool useroot);
    ~SIM_GuideShared() override;

protected:
    // SIM_Guide's hooks: the one geometry (built on first use; empty for a root it is not shown
    // for), its bytes, and the geometry and root forgotten.
    GU_DetailHandle getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                             const SIM_Time &t) override;
    int64 getMemorySizeSubclass() const override;
    void clearSubclass() override;

private:
    GU_DetailHandle myDetail;
    SIM_RootDataId myRoot;
    bool myUseRoot;
};

#endif
