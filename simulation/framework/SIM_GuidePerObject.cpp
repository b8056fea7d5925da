/*
 * Keeps one heap-allocated geometry handle per root id, built on the first request and reused at
 * later times until the cache is cleared. Transform and visibility are asked for on each request.
 */
#include "SIM_GuidePerObject.h"

#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_RootData.h"
#include "SIM_RootDataId.h"
#include "UT_Matrix4.h"

SIM_GuidePerObject::SIM_GuidePerObject(const SIM_Data *owner) : SIM_Guide(owner) {}

// The base destructor knows nothing of these handles, so they are freed here.
SIM_GuidePerObject::~SIM_GuidePerObject() { clearSubclass(); }

GU_DetailHandle
SIM_GuidePerObject::getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                             const SIM_Time &t)
{
    SIM_RootDataId key;
    root.getRootDataId(key);
    UT_Thing found;
    bool show;
    const bool cached = myCache.findSymbol(key, &found);
    GU_DetailHandle *gdh =
        buildCached(cached ? found.asPointer<GU_DetailHandle>() : nullptr, root, xform, t, show);
    // Stored even when hidden, since the table is what later deletes the handle.
    if (!cached)
        myCache.addSymbol(key, UT_Thing(gdh));
    return show ? *gdh : GU_DetailHandle();
}

int
SIM_GuidePerObject::traverseGetSize(UT_Thing &value, const UT_Hash &, void *data)
{
    const GU_DetailHandle *gdh = value.asPointer<GU_DetailHandle>();
    const GU_Detail *gdp = gdh->readLock();
    if (gdp)
        *static_cast<int64 *>(data) += gdp->getMemoryUsage();
    gdh->unlock(gdp);
    return 1;
}

int
SIM_GuidePerObject::traverseDelete(UT_Thing &value, const UT_Hash &, void *)
{
    delete value.asPointer<GU_DetailHandle>();
    return 1;
}

int64
SIM_GuidePerObject::getMemorySizeSubclass() const
{
    int64 size = SIM_Guide::getMemorySizeSubclass();
    // Two roots using 1000 and 500 bytes add 1500 to the base size.
    myCache.traverseConst(traverseGetSize, &size);
    return size;
}

void
SIM_GuidePerObject::clearSubclass()
{
    // The table holds bare pointers: clearing it first would leak the handles.
    myCache.traverse(traverseDelete, nullptr);
    myCache.clear();
}
