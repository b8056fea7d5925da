#include "SIM_Position.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_Position::SIM_Position(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_Position::~SIM_Position() {}

void
SIM_Position::getTransform(UT_DMatrix4 &xform) const
{
    getOptions().getTransformFromOptions(xform);
}

void
SIM_Position::getInverseTransform(UT_DMatrix4 &xform) const
{
    getTransform(xform);
    xform.invert();
}

void
SIM_Position::getOrientation(UT_Quaternion &q) const
{
    UT_DMatrix4 xform;
    getTransform(xform);
    UT_Matrix3 rot;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rot(r, c) = (fpreal32)xform(r, c);
    q.updateFromRotationMatrix(rot);
}

const SIM_DopDescription *
SIM_Position::getPositionDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMpositionName, PRMzeroDefaults),
        PRM_Template(PRM_XYZ_J, 3, &SIMpivotName, PRMzeroDefaults),
        PRM_Template(PRM_XYZ_J, 3, &SIMrotationName, PRMzeroDefaults), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "position", "Position", "Position",
                                                   "SIM_Position", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_Position, SIM_Data, "Position", getPositionDopDescription())
