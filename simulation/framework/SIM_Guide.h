#ifndef SIM_GUIDE_H
#define SIM_GUIDE_H

// A data item's cache of guide geometry, owned by the item.  Subclasses
// decide what the cached geometry is keyed on; they call back into the
// item to build geometry and transform.

#include "SIM_Time.h"
#include "SYS_Types.h"

class GU_DetailHandle;
class SIM_Data;
class SIM_RootData;
struct SIM_RootDataId;

template <typename T> class UT_Matrix4T;
// The double-precision 4x4 matrix, declared without its header.
typedef UT_Matrix4T<fpreal64> UT_DMatrix4;

class SIM_Guide
{
public:
    // A guide of the owner's data (held by pointer).
    explicit SIM_Guide(const SIM_Data *owner);
    virtual ~SIM_Guide();

    // Not copyable.
    SIM_Guide(const SIM_Guide &) = delete;
    SIM_Guide &operator=(const SIM_Guide &) = delete;

    // The data the guide draws.
    const SIM_Data *getOwner() const { return myOwner; }
    // The geometry for the root at the time (null: nothing to draw); fills
    // the transform.
    GU_DetailHandle getGuideGeometry(const SIM_RootData &root, UT_DMatrix4 &xform,
                                     const SIM_Time &t);
    // The memory its cached geometry takes (bytes), and dropping that geometry.
    int64 getMemorySize() const { return getMemorySizeSubclass(); }
    void clear() { clearSubclass(); }

    // The creator node's parameter version the guide was built for.
    uint64 getNodeVersionParms() const { return myNodeVersionParms; }
    void setNodeVersionParms(uint64 version) { myNodeVersionParms = version; }

    // The owner's engine time (s).
    SIM_Time getSimulationTime() const;
    // The owner's build: the transform always, the geometry only into a
    // handle that is not null.  False when no guide is to be shown.
    bool buildGuideGeometry(const SIM_RootData &root, const GU_DetailHandle &gdh,
                            UT_DMatrix4 *xform, const SIM_Time &t) const;

protected:
    // Base: a null handle.
    virtual GU_DetailHandle getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                                     const SIM_Time &t);
    virtual int64 getMemorySizeSubclass() const;
    virtual void clearSubclass();

    // Builds into cached when it is given (null: into a new empty
    // geometry, which is returned); else asks only for the transform and
    // show flag.  show tells whether the guide is to be shown.
    GU_DetailHandle *buildCached(GU_DetailHandle *cached, const SIM_RootData &root,
                                 UT_DMatrix4 &xform, const SIM_Time &t, bool &show) const;
    // With useroot, false when stored names a root other than this one;
    // key is this root's id.
    static bool isShownFor(const SIM_RootData &root, bool useroot, const SIM_RootDataId &stored,
                           SIM_RootDataId &key);

private:
    const SIM_Data *myOwner;
    uint64 myNodeVersionParms;
};

#endif
