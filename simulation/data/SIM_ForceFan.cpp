/*
 * Pushes points away from a source inside a cone, and draws that cone as a guide. The point hook
 * rejects points outside the cone or too far off, then applies inverse-square strength, the rim
 * fade and noise; the circle hook scales that by the area facing the axis. Both angle helpers work
 * in half-angles, and the falloff helper takes the cone helper's result. The guide uses the same
 * cone angle, so the drawing follows the force, but its length comes from its own "scale" option
 * and not from "maxdistance".
 */
#include "SIM_ForceFan.h"

#include "GU_CapOptions.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimTube.h"
#include "GU_PrimTubeParms.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_GuideStatic.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "UT_Quaternion.h"

#include <algorithm>
#include <cmath>

namespace
{
PRM_Name theScaleName("scale", "Scale");

constexpr fpreal32 theDegToRad = 0.017453292f;
} // namespace

SIM_ForceFan::SIM_ForceFan(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceFan::~SIM_ForceFan() {}

fpreal32
SIM_ForceFan::getAdjustedConeAngle() const
{
    // The option is the full opening angle: 90 gives a half-angle of 45 degrees, about 0.785, and
    // anything above 180 acts as 180.
    fpreal32 half = (fpreal32)getOptions().getOptionF("coneangle") * 0.5f;
    half = std::min(std::max(half, 0.0f), 90.0f);
    return half * theDegToRad;
}

fpreal32
SIM_ForceFan::getAdjustedFalloffAngle(fpreal32 cone) const
{
    fpreal32 half = (fpreal32)getOptions().getOptionF("falloffangle") * 0.5f * theDegToRad;
    half = std::max(half, 0.0f);
    // With a 45 degree half-angle, a "falloffangle" of 30 leaves full strength within 30 degrees;
    // one of 120 is held to the cone and gives 0, so the fade starts at the axis.
    return cone - std::min(half, cone);
}

void
SIM_ForceFan::getForceSubclass(const SIM_Object &, const UT_Vector3 &position, const UT_Vector3 &,
                               const UT_Vector3 &, const fpreal32, UT_Vector3 &force,
                               UT_Vector3 &torque) const
{
    force.assign(0, 0, 0);
    torque.assign(0, 0, 0);
    UT_Vector3 d = position - getOptions().getOptionV3("t");
    // The call returns the length before normalizing, so it yields both distance and direction.
    const fpreal32 len = d.normalize();
    UT_Vector3 axis = getOptions().getOptionV3("direction");
    axis.normalize();

    const fpreal32 cone = getAdjustedConeAngle();
    const fpreal32 cosine = axis.dot(d);
    const fpreal32 coscone = cosf(cone);
    // Cosines fall as angles grow, so a smaller cosine means outside; the rim itself passes.
    if (cosine < coscone)
        return;
    if ((fpreal32)getOptions().getOptionF("maxdistance") < len)
        return;

    // The floor keeps the push finite near "t": a "flux" of 10 gives 2.5 at distance 2, and 1000
    // at 0.1 or closer.
    const fpreal32 rho = std::max(len, 0.1f);
    fpreal32 m = (fpreal32)getOptions().getOptionF("flux") / (rho * rho);
    const fpreal32 cosfull = cosf(getAdjustedFalloffAngle(cone));
    // Without a fade band cosfull equals coscone, which cosine has already reached, so the branch
    // and its division by zero are skipped.
    if (cosfull > cosine)
    {
        // 0 at the band's inner edge, 1 at the rim.
        const fpreal32 u = 1 - (cosine - coscone) / (cosfull - coscone);
        // Both curves run from 1 at the inner edge to 0 at the rim and agree at k = 1. Halfway, at
        // u = 0.5, k = 2 leaves 0.25 of the strength, k = 1 leaves 0.5 and k = 0.5 leaves 0.75.
        const fpreal32 k = (fpreal32)getOptions().getOptionF("falloff");
        const fpreal64 c = std::cos(M_PI * u);
        if (k > 1)
            m = m * powf((fpreal32)((c + 1) * 0.5), k);
        else
            m = (1 - powf((fpreal32)((1 - c) * 0.5), 1 / k)) * m;
    }
    // The push follows the line from "t" through the point, not the axis.
    force = d * m;
    applyNoise(position, force);
}

void
SIM_ForceFan::getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                       const UT_Vector3 &normal, const fpreal32 radius,
                                       const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                       const fpreal32 mass, UT_Vector3 &force,
                                       UT_Vector3 &torque) const
{
    const fpreal32 area = (fpreal32)((fpreal64)radius * (fpreal64)radius * M_PI);
    getForce(object, position, velocity, angvel, mass, force, torque);
    fpreal32 scale = area;
    if (!normal.equalZero())
    {
        UT_Vector3 n = normal, axis = getOptions().getOptionV3("direction");
        n.normalize();
        axis.normalize();
        // Facing is measured against the fan's axis, not the line to the disc; a normal 60 degrees
        // off the axis halves the area.
        scale = area * std::fabs(n.dot(axis));
    }
    force *= scale;
    torque *= scale;
}

SIM_Guide *
SIM_ForceFan::createGuideObjectSubclass() const
{
    return new SIM_GuideStatic(this, true);
}

void
SIM_ForceFan::buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &options,
                                         const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                         const SIM_Time &) const
{
    // Either output may be absent. The geometry takes nothing from the options, so whatever
    // differs between fans has to go into xform.
    if (!gdh.isNull())
    {
        // Paired with the unlock below; a return added in between would leave the detail locked.
        GU_Detail *gdp = gdh.writeLock();
        if (gdp)
        {
            // Unit height and base radius, apex at the origin, opening along -y.
            GU_PrimTubeParms parms(gdp);
            parms.xform.identity();
            parms.xform.translate(0, -0.5f, 0);
            parms.taper = 0;
            GU_CapOptions caps;
            caps.firstUCap = 0;
            caps.lastUCap = 0;
            GU_PrimTube::build(parms, caps, GEOPRIMTUBE);
            gdh.unlock(gdp);
        }
    }
    if (xform)
    {
        xform->identity();
        const fpreal32 s =
            options.hasOption("scale") ? (fpreal32)options.getOptionF("scale") : 1.0f;
        const fpreal32 cone = getAdjustedConeAngle();
        // Sine for the radius and cosine for the height put the rim at slant distance s from the
        // apex: s = 2 at 30 degrees gives radius 1 and height 1.732.
        xform->scale(s * sinf(cone), s * cosf(cone), s * sinf(cone));
        UT_Vector3 axis = getOptions().getOptionV3("direction");
        axis.normalize();
        UT_Quaternion q;
        // Turns the cone's opening direction, -y, onto the fan's axis. The rotation follows the
        // scaling and the translation comes last, so "t" is neither scaled nor turned.
        q.updateFromVectors(UT_Vector3(0, -1, 0), axis);
        UT_DMatrix4 rot;
        q.getTransformMatrix(rot);
        *xform = *xform * rot;
        xform->translate(getOptions().getOptionV3("t"));
    }
}

const SIM_DopDescription *
SIM_ForceFan::getForceFanDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMpositionName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_DIRECTION, 3, &SIMdirectionName, SIMdirectionDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMconeangleName, PRM90Defaults, nullptr, &PRMhalfAngleRange),
        PRM_Template(PRM_FLT_J, 1, &SIMfalloffangleName, &SIMfalloffangleDefault, nullptr,
                     &PRMhalfAngleRange),
        PRM_Template(PRM_FLT_J, 1, &SIMfluxName, PRMtenDefaults, nullptr, &PRMnonNegativeRange,
                     nullptr, &PRM_SpareData::unitsPressure),
        PRM_Template(PRM_FLT_J, 1, &SIMfalloffName, PRMoneDefaults, nullptr, &PRMexpRange),
        PRM_Template(PRM_FLT_J, 1, &SIMmaxdistanceName, PRMtenDefaults, nullptr,
                     &PRMnonNegativeRange, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template()};
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theScaleName, PRMoneDefaults), PRM_Template()};
    static SIM_DopDescription theDescription(true, "fan", "Fan Force", "Forces/Fan", "SIM_ForceFan",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceFan, SIM_Force, "Fan Force", getForceFanDopDescription())
