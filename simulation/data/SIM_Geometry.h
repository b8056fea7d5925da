#ifndef SIM_GEOMETRY_H
#define SIM_GEOMETRY_H

// An object's geometry and the transform that places it.  Either may be
// owned by the item or supplied by a subclass; the option positionpath
// names the position data that places the geometry further.

#include "GU_DetailHandle.h"
#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix4.h"

class GU_Detail;

class SIM_Geometry : public SIM_Data, public SIM_OptionsUser
{
public:
    // The own geometry when there is one, else what the subclass supplies.
    GU_DetailHandle getGeometry() const;
    // The transform that places the geometry (translation in m): the own one, else the
    // subclass's.
    void getTransform(UT_DMatrix4 &xform) const;
    // The path of the position data that places it further (empty: the object's own).
    void getPositionPath(UT_String &path) const { getOptions().getOptionS("positionpath", path); }

    // The handle adopts gdp (null empties it).
    void setOwnGeometry(GU_Detail *gdp);
    // Shares the handle's geometry.
    void setOwnGeometry(const GU_DetailHandle &gdh);
    // The own geometry (an empty handle without one).
    GU_DetailHandle getOwnGeometry() const { return myOwnGeometry; }
    // Takes ownership of xform (null clears it).
    void setOwnTransform(UT_DMatrix4 *xform);
    // The own transform; null without one.
    const UT_DMatrix4 *getOwnTransform() const { return myOwnTransform; }

    // data viewed as geometry data when it is one and its handle holds a
    // geometry (put into gdh); else null.
    static const SIM_Geometry *castWithGeometry(const SIM_Data *data, GU_DetailHandle &gdh);
    // The same, writable.
    UT_DMatrix4 *getOwnTransform() { return myOwnTransform; }

protected:
    // Made by the data factory only.
    explicit SIM_Geometry(const SIM_DataFactory *factory);
    ~SIM_Geometry() override;

    // Base: one process-wide empty geometry.
    virtual GU_DetailHandle getGeometrySubclass() const;
    // Base: the identity.
    virtual void getTransformSubclass(UT_DMatrix4 &xform) const;

    // SIM_Data's hooks: no own geometry or transform and the default "positionpath"; the source's
    // own geometry deep-copied and its transform copied; both saved and loaded (false on a bad
    // stream); the query with the geometry's records; a blend of both geometries and transforms
    // by weight (a warning when their counts differ); the bytes held.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    SIM_Query *createQueryObjectSubclass() const override;
    void interpolateSubclass(const SIM_Data *first, const SIM_Data *second,
                             fpreal32 weight) override;
    int64 getMemorySizeSubclass() const override;

    // A new own geometry holding a deep copy of src.
    void setOwnGeometryCopyOf(const GU_DetailHandle &src);

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_Geometry)

protected:

    // The own geometry (empty: none) and transform (owned; null: none).
    GU_DetailHandle myOwnGeometry;
    UT_DMatrix4 *myOwnTransform;
};

#endif
