#ifndef SIM_GUIDEPEROBJECT_H
#define SIM_GUIDEPEROBJECT_H

#include "SIM_Guide.h"
#include "UT_HashTable.h"

class UT_Hash;
class UT_Thing;

// One guide geometry per root data that shows the item.
class SIM_GuidePerObject : public SIM_Guide
{
public:
    // A guide of the owner's data, one geometry per root.
    explicit SIM_GuidePerObject(const SIM_Data *owner);
    ~SIM_GuidePerObject() override;

    // Walkers over the cached geometries: add up their memory (bytes, into data) and free them.
    static int traverseGetSize(UT_Thing &value, const UT_Hash &key, void *data);
    static int traverseDelete(UT_Thing &value, const UT_Hash &key, void *data);

protected:
    // SIM_Guide's hooks: the root's cached geometry (built on first use; empty when not shown),
    // the bytes of every cached geometry, and the cache emptied.
    GU_DetailHandle getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                             const SIM_Time &t) override;
    int64 getMemorySizeSubclass() const override;
    void clearSubclass() override;

private:
    UT_HashTable myCache;
};

#endif
