#ifndef GAS_ADJUSTPARTICLECOORDINATES_H
#define GAS_ADJUSTPARTICLECOORDINATES_H

// Cycles two sets of particle texture coordinates: near the end of each
// period the next set is stamped from the positions inside a box, a blend
// weight runs from 0 to 1 across the window, and when the period wraps the
// next set becomes the current one.  All settings are detail attributes.

#include "GAS_SubSolver.h"

class GEO_AttributeHandle;
class GU_Detail;

class GAS_AdjustParticleCoordinates : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Binds the detail attributes of the cycle (box, scale, state, period and window length in
    // s, the two coordinate sets, the last time); false when one is missing.
    static bool getAttributes(GU_Detail *gdp, GEO_AttributeHandle &bboxmin,
                              GEO_AttributeHandle &bboxmax, GEO_AttributeHandle &scale,
                              GEO_AttributeHandle &state, GEO_AttributeHandle &period,
                              GEO_AttributeHandle &length, GEO_AttributeHandle &coord1,
                              GEO_AttributeHandle &coord2, GEO_AttributeHandle &last);
    // Stamps coord2 from each point's position (m) inside the box, scaled.
    static void initNewCoordinates(GU_Detail *gdp, const UT_Vector3 &bmin,
                                   const UT_Vector3 &bmax, const UT_Vector3 &scale,
                                   GEO_AttributeHandle &coord2);
    // Makes the next set the current one.
    static void swapCoordinates(GU_Detail *gdp, GEO_AttributeHandle &coord1,
                                GEO_AttributeHandle &coord2);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_AdjustParticleCoordinates(const SIM_DataFactory *factory);
    ~GAS_AdjustParticleCoordinates() override;

    // Advances the coordinate cycle of "geo" to the substep's time; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_AdjustParticleCoordinates)
};

#endif
