#ifndef PRM_SPAREDATA_H
#define PRM_SPAREDATA_H

// Extra token/value pairs of a parameter (borrowed texts).  The shared
// unit tags carry "units": a unit description of space-separated base
// units with integer exponents, "m" length, "kg" mass, "s" time (for
// example "kg1 m1 s-2" for a force); CH_Manager converts values with it.
// The node tags carry "opfilter": the kind of node a path parameter names.

class PRM_SpareData
{
public:
    constexpr PRM_SpareData(const char *token0, const char *value0, const char *token1 = nullptr,
                            const char *value1 = nullptr)
        : myTokens{token0, token1}, myValues{value0, value1}
    {
    }

    // The value of a token, or null.
    const char *getValue(const char *token) const;
    // The "units" value, or null.
    const char *getUnits() const { return getValue("units"); }

    static const PRM_SpareData unitsNone;
    static const PRM_SpareData unitsLength;
    static const PRM_SpareData unitsTime;
    static const PRM_SpareData unitsPerTime;
    static const PRM_SpareData unitsVelocity;
    static const PRM_SpareData unitsAngVelocity;
    static const PRM_SpareData unitsAcceleration;
    static const PRM_SpareData unitsMass;
    static const PRM_SpareData unitsDensity;
    static const PRM_SpareData unitsLinearDensity;
    static const PRM_SpareData unitsForce;
    static const PRM_SpareData unitsTorque;
    static const PRM_SpareData unitsImpulse;
    static const PRM_SpareData unitsPressure;
    static const PRM_SpareData unitsDrag;
    static const PRM_SpareData unitsAngDrag;
    static const PRM_SpareData unitsSpringConstant;

    static const PRM_SpareData shopSurface;
    static const PRM_SpareData shopMaterial;

private:
    const char *myTokens[2];
    const char *myValues[2];
};

#endif
