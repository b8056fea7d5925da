#include "SIM_GuideStatic.h"

#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_Data.h"
#include "SIM_RootData.h"
#include "UT_Matrix4.h"
#include "UT_SymbolTable.h"

namespace
{
// Type name to geometry; filled on demand and kept until exit.
UT_SymbolTable &
theDetails()
{
    static UT_SymbolTable *theTable = new UT_SymbolTable();
    return *theTable;
}
} // namespace

SIM_GuideStatic::SIM_GuideStatic(const SIM_Data *owner, bool useroot)
    : SIM_Guide(owner), myUseRoot(useroot)
{
}

SIM_GuideStatic::~SIM_GuideStatic() {}

GU_DetailHandle
SIM_GuideStatic::getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                          const SIM_Time &t)
{
    SIM_RootDataId key;
    if (myUseRoot)
    {
        root.getRootDataId(key);
        if (myRoot.isSet() && myRoot.compare(key) != 0)
            return GU_DetailHandle();
    }
    const char *type = getOwner() ? getOwner()->getDataType().nonNullBuffer() : "";
    UT_Thing found;
    GU_DetailHandle *gdh;
    bool show;
    if (theDetails().findSymbol(type, &found))
    {
        gdh = found.asPointer<GU_DetailHandle>();
        show = buildGuideGeometry(root, GU_DetailHandle(), &xform, t);
    }
    else
    {
        gdh = new GU_DetailHandle();
        gdh->allocateAndSet(new GU_Detail(), true);
        show = buildGuideGeometry(root, *gdh, &xform, t);
        theDetails().addSymbol(type, UT_Thing(gdh));
    }
    if (!show)
        return GU_DetailHandle();
    if (myUseRoot)
        myRoot.copy(key);
    return *gdh;
}

void
SIM_GuideStatic::clearSubclass()
{
    myRoot.clear();
}
