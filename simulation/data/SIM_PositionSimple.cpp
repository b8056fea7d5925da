/*
 * Computes a rigid transform, its inverse and the matching point conversions straight from the
 * options "t", "p" and "orient". The matrix methods and the point methods write out the same
 * formula separately, so a change to one has to be made in all four. Rotation is stored only as a
 * quaternion: optionChangedSubclass converts an incoming "r", and initializeSubclass relies on
 * that when it captures the defaults.
 */
#include "SIM_PositionSimple.h"

#include "SIM_DataFactory.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "UT_XformOrder.h"

#include <cstring>

SIM_PositionSimple::SIM_PositionSimple(const SIM_DataFactory *factory)
    : SIM_Position(factory), SIM_OptionsUser(this)
{
}

SIM_PositionSimple::~SIM_PositionSimple() {}

void
SIM_PositionSimple::getTransformSubclass(UT_DMatrix4 &xform) const
{
    const UT_Vector3 t = getOptions().getOptionV3("t");
    const UT_Vector3 p = getOptions().getOptionV3("p");
    getOptions().getOptionQ("orient").getTransformMatrix(xform);
    // The order matters: move the pivot to the origin, rotate, move it back, then add t. The pivot
    // itself therefore lands on p + t whatever the rotation.
    xform.pretranslate(-p);
    xform.translate(p);
    xform.translate(t);
}

void
SIM_PositionSimple::getInverseTransformSubclass(UT_DMatrix4 &xform) const
{
    const UT_Vector3 t = getOptions().getOptionV3("t");
    const UT_Vector3 p = getOptions().getOptionV3("p");
    getOptions().getOptionQ("orient").getTransformMatrix(xform);
    // For a pure rotation the transpose is the inverse, which needs "orient" to be a unit
    // quaternion.
    xform.transpose();
    xform.pretranslate(-p);
    xform.translate(p);
    // Prepended last so that it acts first: a world point loses t, then p, is turned back and
    // regains p.
    xform.pretranslate(-t);
}

void
SIM_PositionSimple::getOrientationSubclass(UT_Quaternion &q) const
{
    q = getOptions().getOptionQ("orient");
}

void
SIM_PositionSimple::getPositionSubclass(UT_Vector3 &p) const
{
    p = getOptions().getOptionV3("t");
}

UT_Vector3
SIM_PositionSimple::selfToWorldSubclass(const UT_Vector3 &x) const
{
    const UT_Vector3 t = getOptions().getOptionV3("t");
    const UT_Vector3 p = getOptions().getOptionV3("p");
    // With t = (5,0,0), p = (1,0,0) and 90 degrees about z, x = (2,0,0) gives (1,0,0), turned
    // (0,1,0), then (6,1,0). worldToSelfSubclass takes these steps backwards.
    return getOptions().getOptionQ("orient").rotate(x - p) + p + t;
}

UT_Vector3
SIM_PositionSimple::worldToSelfSubclass(const UT_Vector3 &y) const
{
    const UT_Vector3 t = getOptions().getOptionV3("t");
    const UT_Vector3 p = getOptions().getOptionV3("p");
    return getOptions().getOptionQ("orient").rotateInverse(y - t - p) + p;
}

void
SIM_PositionSimple::optionChangedSubclass(const char *name)
{
    if ((!name || std::strcmp(name, "r") == 0) && getOptions().hasOption("r"))
    {
        UT_Vector3 r = getOptions().getOptionV3("r");
        // The Euler conversion works in radians, while the option is in degrees.
        r.degToRad();
        UT_XformOrder order;
        order.reorder(0, 0);
        UT_Quaternion q;
        q.updateFromEuler(r, order);
        getOptions().removeOption("r");
        getOptions().setOptionQ("orient", q);
        // name may have been the option's own key, which the removal freed
        if (name)
            name = "r";
    }
    // Passed on after the conversion, so the base class already finds "orient" in place of "r".
    SIM_OptionsUser::optionChangedSubclass(name);
}

void
SIM_PositionSimple::initializeSubclass()
{
    // A type with other defaults (a subclass) takes the long way.
    if (!getFactory() || getFactory()->getDopDescription() != getPositionSimpleDopDescription())
    {
        SIM_Position::initializeSubclass();
        return;
    }
    // The first one takes the long way and the rest copy its result.
    static const UT_Options theStart = [this] {
        SIM_Position::initializeSubclass();
        return UT_Options(getOptions());
    }();
    // Cleared before merging, since options left from earlier use and absent from the defaults
    // would otherwise survive.
    getOptions().clear();
    getOptions().merge(theStart);
}

const SIM_DopDescription *
SIM_PositionSimple::getPositionSimpleDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMpositionName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_XYZ_J, 3, &SIMpivotName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_XYZ_J, 3, &SIMrotationName, PRMzeroDefaults, nullptr, &PRMangleRange),
        PRM_Template()};
    // There must be just one such object: initializeSubclass compares its address with the
    // factory's description to tell this type from a subclass.
    static const SIM_DopDescription theDescription(true, "position", "Position", "Position",
                                                   "SIM_PositionSimple", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_PositionSimple, SIM_Position, "Position",
                       getPositionSimpleDopDescription())
