/*
 * Evaluates rigid motion from the vel, angvel, t and p options, and describes the parameters that
 * supply them. Both velocity methods add a linear part to the cross product of the angular
 * velocity and an offset from the rotation centre. By default, the velocities are expressions that
 * difference the position and rotation over a timestep.
 */
#include "SIM_Motion.h"

#include "CH_StringMeaning.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

#include <limits>

SIM_Motion::SIM_Motion(const SIM_DataFactory *factory) : SIM_PositionSimple(factory) {}

SIM_Motion::~SIM_Motion() {}

UT_Vector3
SIM_Motion::getVelocityAtPosition(const UT_Vector3 &x) const
{
    const UT_Vector3 v = getOptions().getOptionV3("vel");
    UT_Vector3 w = getOptions().getOptionV3("angvel");
    // The cross product needs radians: 90 degrees per second about z becomes about 1.571, so a
    // point 2 m along x from the centre gains about 3.142 m/s along y.
    w.degToRad();
    const UT_Vector3 c = getOptions().getOptionV3("t") + getOptions().getOptionV3("p");
    return v + cross(w, x - c);
}

UT_Vector3
SIM_Motion::getMaximumVelocity(fpreal32 radius) const
{
    const UT_Vector3 v = getOptions().getOptionV3("vel");
    UT_Vector3 w = getOptions().getOptionV3("angvel");
    w.degToRad();
    // This direction is perpendicular to both v and w, so spinning an offset along it gives a
    // velocity along the part of v that lies across w, and the two add up.
    UT_Vector3 d = cross(v, w);
    fpreal32 len = d.dot(d);
    // Here len is still the squared length; the test avoids dividing by zero and skips a vector
    // that is already unit.
    if (len > std::numeric_limits<fpreal32>::min() && len != 1.0f)
    {
        len = std::sqrt(len);
        d /= len;
    }
    if (len < 0.5f)
        d.arbitraryPerp(w);
    // With v = (1, 0, 0), w = (0, 0, 2) rad/s and radius 3, d is (0, -1, 0) and the result is (7,
    // 0, 0).
    return v + cross(w, d * radius);
}

const SIM_DopDescription *
SIM_Motion::getMotionDopDescription()
{
    static const PRM_Default theVelDefaults[] = {
        PRM_Default(0, "if($DATACT == $ST, 0, (ch(\"tx\") - $tx)) / $TIMESTEP",
                    CH_OLD_EXPRESSION),
        PRM_Default(0, "if($DATACT == $ST, 0, (ch(\"ty\") - $ty)) / $TIMESTEP",
                    CH_OLD_EXPRESSION),
        PRM_Default(0, "if($DATACT == $ST, 0, (ch(\"tz\") - $tz)) / $TIMESTEP",
                    CH_OLD_EXPRESSION)};
#define SIM_ANGVEL_DEFAULT(I)                                                               \
    PRM_Default(0,                                                                          \
                "if($DATACT == $ST, 0, angvel(vector3($rx, $ry, $rz), vector3(ch(\"rx\"), " \
                "ch(\"ry\"), ch(\"rz\")), $TIMESTEP)[" #I "])",                              \
                CH_OLD_EXPRESSION)
    static const PRM_Default theAngVelDefaults[] = {SIM_ANGVEL_DEFAULT(0), SIM_ANGVEL_DEFAULT(1),
                                                    SIM_ANGVEL_DEFAULT(2)};
#undef SIM_ANGVEL_DEFAULT
    // The position's own t, p and r, then the velocities.
    static PRM_Template theTemplates[6];
    // Filled on the first call only; the sixth entry stays default-constructed and ends the list.
    if (theTemplates[0].isTerminator())
    {
        const PRM_Template *position =
            SIM_PositionSimple::getPositionSimpleDopDescription()->getTemplates();
        for (int i = 0; i < 3; ++i)
            theTemplates[i] = position[i];
        theTemplates[3] = PRM_Template(PRM_XYZ_J, 3, &SIMvelocityName, theVelDefaults, nullptr,
                                       nullptr, nullptr, &PRM_SpareData::unitsVelocity);
        theTemplates[4] = PRM_Template(PRM_XYZ_J, 3, &SIMangvelocityName, theAngVelDefaults,
                                       nullptr, nullptr, nullptr, &PRM_SpareData::unitsAngVelocity);
    }
    static const SIM_DopDescription theDescription(true, "motion", "Motion", "Position",
                                                   "SIM_Motion", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_Motion, SIM_PositionSimple, "Motion", getMotionDopDescription())
