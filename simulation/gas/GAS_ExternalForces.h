#ifndef GAS_EXTERNALFORCES_H
#define GAS_EXTERNALFORCES_H

// Applies the object's force data to a velocity field (a linearly implicit
// step per cell) and to the points of a particle geometry.

#include "GAS_SubSolver.h"
#include "UT_FloatArray.h"
#include "UT_Vector3Array.h"

class GU_Detail;

class GAS_ExternalForces : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Adds the forces (each taken on a unit mass) to the velocity field (m/s) over the
    // step h0 (s), weighted inside the surface ("scalebysurface") or by the
    // density ("scalebydensity") when those fields are given.
    void applyForcesToField(SIM_Object *obj, SIM_VectorField *velocity,
                            const SIM_ScalarField *surface, const SIM_ScalarField *density,
                            double h0);
    // gdp must be write-locked by the caller.
    void applyForcesToGeo(SIM_Object *obj, GU_Detail *gdp, double h0);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ExternalForces(const SIM_DataFactory *factory);
    ~GAS_ExternalForces() override;

    // Applies the forces over the step to "velocity" and to the points of "geo", each when present;
    // always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ExternalForces)

private:
    // The points' state for the set evaluations and what they sum to, kept
    // between steps.
    UT_Vector3Array myPositions, myVelocities, myAngVels, myAccumulated, mySetForces,
        mySetTorques;
    UT_FloatArray myMasses;
};

#endif
