#ifndef SIM_GUIDE_H
#define SIM_GUIDE_H

// A data item's cache of guide geometry, owned by the item.

#include "SIM_Time.h"
#include "SYS_Types.h"

class GU_DetailHandle;
class SIM_Data;
class SIM_RootData;

template <typename T> class UT_Matrix4T;
typedef UT_Matrix4T<fpreal64> UT_DMatrix4;

class SIM_Guide
{
public:
    explicit SIM_Guide(const SIM_Data *owner);
    virtual ~SIM_Guide();

    SIM_Guide(const SIM_Guide &) = delete;
    SIM_Guide &operator=(const SIM_Guide &) = delete;

    const SIM_Data *getOwner() const { return myOwner; }
    // The geometry for the root at the time; fills the transform.
    GU_DetailHandle getGuideGeometry(const SIM_RootData &root, UT_DMatrix4 &xform,
                                     const SIM_Time &t);
    int64 getMemorySize() const { return getMemorySizeSubclass(); }

    uint64 getNodeVersionParms() const { return myNodeVersionParms; }
    void setNodeVersionParms(uint64 version) { myNodeVersionParms = version; }

protected:
    virtual GU_DetailHandle getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                                     const SIM_Time &t) = 0;
    virtual int64 getMemorySizeSubclass() const;

private:
    const SIM_Data *myOwner;
    uint64 myNodeVersionParms;
};

#endif
