#ifndef SIM_GEOMETRY_H
#define SIM_GEOMETRY_H

// An object's geometry with its own transform; the option positionpath
// names the position that places it (absolute or relative to this data).

#include "GU_DetailHandle.h"
#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix4.h"

class SIM_Geometry : public SIM_Data, public SIM_OptionsUser
{
public:
    // Its own geometry when it holds one, else what the type supplies.
    GU_DetailHandle getGeometry() const;
    void getTransform(UT_DMatrix4 &xform) const;
    void setGeometry(const GU_DetailHandle &gdh) { myGeometry = gdh; }
    void setTransform(const UT_DMatrix4 &xform)
    {
        myTransform = xform;
        myHasTransform = true;
    }
    void getPositionPath(UT_String &path) const { getOptions().getOptionS("positionpath", path); }

    static const SIM_DopDescription *getGeometryDopDescription();

protected:
    explicit SIM_Geometry(const SIM_DataFactory *factory);
    ~SIM_Geometry() override;

    virtual GU_DetailHandle getGeometrySubclass() const;
    virtual void getTransformSubclass(UT_DMatrix4 &xform) const;
    void makeEqualSubclass(const SIM_Data *source) override;

    SIM_DECLARE_DATATYPE(SIM_Geometry)

    GU_DetailHandle myGeometry;
    UT_DMatrix4 myTransform;
    bool myHasTransform;
};

#endif
