/*
 * Looks up a parameter's extra values by token and defines the shared tags. Each tag here fills
 * only the first of the two pairs, leaving the second token null.
 */
#include "PRM_SpareData.h"

#include <cstring>

const char *
PRM_SpareData::getValue(const char *token) const
{
    if (!token)
        return nullptr;
    // Unused slots have a null token and must be skipped before strcmp. The first match wins.
    for (int i = 0; i < 2; ++i)
        if (myTokens[i] && std::strcmp(myTokens[i], token) == 0)
            return myValues[i];
    return nullptr;
}

const PRM_SpareData PRM_SpareData::unitsNone("units", "");
const PRM_SpareData PRM_SpareData::unitsLength("units", "m1");
const PRM_SpareData PRM_SpareData::unitsTime("units", "s1");
const PRM_SpareData PRM_SpareData::unitsPerTime("units", "s-1");
const PRM_SpareData PRM_SpareData::unitsVelocity("units", "m1 s-1");
const PRM_SpareData PRM_SpareData::unitsAngVelocity("units", "s-1");
const PRM_SpareData PRM_SpareData::unitsAcceleration("units", "m1 s-2");
const PRM_SpareData PRM_SpareData::unitsMass("units", "kg1");
const PRM_SpareData PRM_SpareData::unitsDensity("units", "kg1 m-3");
const PRM_SpareData PRM_SpareData::unitsLinearDensity("units", "m-1");
const PRM_SpareData PRM_SpareData::unitsForce("units", "kg1 m1 s-2");
// Force times length: m1 times m1 gives m2, with the mass and time exponents unchanged.
const PRM_SpareData PRM_SpareData::unitsTorque("units", "kg1 m2 s-2");
const PRM_SpareData PRM_SpareData::unitsImpulse("units", "kg1 m1 s-1");
// Force over area: m1 divided by m2 gives m-1.
const PRM_SpareData PRM_SpareData::unitsPressure("units", "kg1 m-1 s-2");
const PRM_SpareData PRM_SpareData::unitsDrag("units", "kg1 s-1");
const PRM_SpareData PRM_SpareData::unitsAngDrag("units", "kg1 m2 s-1");
const PRM_SpareData PRM_SpareData::unitsSpringConstant("units", "kg1 s-2");

// These tags have no "units" token, so getUnits returns null for them.
const PRM_SpareData PRM_SpareData::shopSurface("opfilter", "surface");
const PRM_SpareData PRM_SpareData::shopMaterial("opfilter", "material");
