#ifndef SIM_GUIDESTATIC_H
#define SIM_GUIDESTATIC_H

#include "SIM_Guide.h"
#include "SIM_RootDataId.h"

// One guide geometry per data type for the whole process, built by the
// first item of the type that is shown; each item places it through its
// transform.  With useroot set, shown only for the first root data.
class SIM_GuideStatic : public SIM_Guide
{
public:
    // A process-wide guide of the owner's type.
    SIM_GuideStatic(const SIM_Data *owner, bool useroot);
    ~SIM_GuideStatic() override;

protected:
    // SIM_Guide's hooks: the type's geometry (built by the first item shown; empty for a root it is
    // not shown for), and the root forgotten.
    GU_DetailHandle getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                             const SIM_Time &t) override;
    void clearSubclass() override;

private:
    SIM_RootDataId myRoot;
    bool myUseRoot;
};

#endif
