#include "SIM_Geometry.h"

#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_Geometry::SIM_Geometry(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this), myTransform(1.0), myHasTransform(false)
{
}

SIM_Geometry::~SIM_Geometry() {}

GU_DetailHandle
SIM_Geometry::getGeometry() const
{
    if (!myGeometry.isNull())
        return myGeometry;
    return getGeometrySubclass();
}

void
SIM_Geometry::getTransform(UT_DMatrix4 &xform) const
{
    if (myHasTransform)
        xform = myTransform;
    else
        getTransformSubclass(xform);
}

GU_DetailHandle
SIM_Geometry::getGeometrySubclass() const
{
    return GU_DetailHandle();
}

void
SIM_Geometry::getTransformSubclass(UT_DMatrix4 &xform) const
{
    xform = UT_DMatrix4(1.0);
}

void
SIM_Geometry::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_Geometry *src =
        static_cast<const SIM_Geometry *>(castConstPointerToType(source, "SIM_Geometry"));
    if (src)
    {
        myGeometry = src->myGeometry;
        myTransform = src->myTransform;
        myHasTransform = src->myHasTransform;
    }
}

const SIM_DopDescription *
SIM_Geometry::getGeometryDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &SIMpositionpathName, &SIMpositionpathDefault),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "geometry", "Geometry", "Geometry",
                                                   "SIM_Geometry", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_Geometry, SIM_Data, "Geometry", getGeometryDopDescription())
