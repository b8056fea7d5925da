/*
 * Describes the spring and damping parameters of a wire's rod segments and ties them to the data
 * type that carries them. The description is built from function-local statics on the first call
 * and shared by later ones. WIRE_InputDetail reads the values back as options under the same
 * strings, so a parameter renamed here has to be renamed there too.
 */
#include "WIRE_ForceModel.h"

#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"

WIRE_ForceModel::WIRE_ForceModel(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

WIRE_ForceModel::~WIRE_ForceModel() {}

const SIM_DopDescription *
WIRE_ForceModel::getForceModelDopDescription()
{
    // The templates hold the addresses of these names, defaults and ranges, so they are static and
    // live as long as the description does.
    static PRM_Name theKLinearName("klinear", "Linear Spring Constant");
    static PRM_Name theDampLinearName("damplinear", "Linear Damping Constant");
    static PRM_Name theKAngularName("kangular", "Angular Spring Constant");
    static PRM_Name theDampAngularName("dampangular", "Angular Damping Constant");
    static PRM_Name theAdjustName("adjustforlength", "Adjust For Length");
    static PRM_Default theKLinearDefault(100);
    static PRM_Default theOneDefault(1);
    // The restricted low end makes zero a hard minimum, while 1000 just bounds the slider and
    // larger values can still be typed.
    static PRM_Range theLinearRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 1000);
    static PRM_Range theAngularRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &theKLinearName, &theKLinearDefault, nullptr,
                     &theLinearRange, nullptr, &PRM_SpareData::unitsSpringConstant),
        PRM_Template(PRM_FLT_J, 1, &theDampLinearName, PRMzeroDefaults, nullptr,
                     &theLinearRange, nullptr, &PRM_SpareData::unitsDrag),
        PRM_Template(PRM_FLT_J, 1, &theKAngularName, &theOneDefault, nullptr, &theAngularRange,
                     nullptr, &PRM_SpareData::unitsTorque),
        PRM_Template(PRM_FLT_J, 1, &theDampAngularName, PRMzeroDefaults, nullptr,
                     &theAngularRange, nullptr, &PRM_SpareData::unitsAngDrag),
        PRM_Template(PRM_TOGGLE_J, 1, &theAdjustName, &theOneDefault),
        PRM_Template()};
    // The data name "ForceModel" has to match the sub-data name that WIRE_InputDetail asks the
    // object for.
    static const SIM_DopDescription theDescription(true, "wireforcemodel", "Wire Force Model",
                                                   "ForceModel", "WIRE_ForceModel",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(WIRE_ForceModel, SIM_Data, "Wire Force Model",
                       getForceModelDopDescription())
