/*
 * Serves guide geometry from a process-wide table keyed by data type, so items of one type share a
 * handle; only the claimed root is kept per guide.
 */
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
    if (!isShownFor(root, myUseRoot, myRoot, key))
        return GU_DetailHandle();
    const char *type = getOwner() ? getOwner()->getDataType().nonNullBuffer() : "";
    UT_Thing found;
    bool show;
    const bool cached = theDetails().findSymbol(type, &found);
    GU_DetailHandle *gdh =
        buildCached(cached ? found.asPointer<GU_DetailHandle>() : nullptr, root, xform, t, show);
    // The handle is stored even when show came back false, so the next request for this type
    // passes it to buildCached instead of null.
    if (!cached)
        theDetails().addSymbol(type, UT_Thing(gdh));
    if (!show)
        return GU_DetailHandle();
    if (myUseRoot)
        myRoot.copy(key);
    return *gdh;
}

void
SIM_GuideStatic::clearSubclass()
{
    // The type's geometry stays in the table, since other items of the type may be using it.
    myRoot.clear();
}
