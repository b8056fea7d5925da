#ifndef GAS_ENFORCEBOUNDARY_H
#define GAS_ENFORCEBOUNDARY_H

// Applies the collision and side boundaries to the matched fields; velocity
// fields may take the colliding objects' velocity, bounce and friction.

#include "GAS_SubSolver.h"

class GAS_EnforceBoundary : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Holds the velocity field (m/s) to the colliders inside the collision field: their
    // velocity, less the normal part by bounce and the tangential by friction.
    void enforceVelBoundary(SIM_Engine &engine, SIM_Object *obj, SIM_VectorField *velocity,
                            const SIM_ScalarField *collision, const SIM_IndexField *index);
    // The collider velocity (m/s) and physical parameters (no unit) at a world position (m),
    // during enforceVelBoundary; the statics are their callbacks.
    UT_Vector3 calculateVelocity(const UT_Vector3 &pos) const;
    void calculatePhysParms(const UT_Vector3 &pos, float &bounce, float &friction,
                            float &dynfriction) const;

    // The field callbacks: data is the operator; they call the two members above.
    static UT_Vector3 gas_calculateVelocity(const UT_Vector3 &pos, void *data);
    static void gas_calculatePhysParms(const UT_Vector3 &pos, void *data, float &bounce,
                                       float &friction, float &dynfriction);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_EnforceBoundary(const SIM_DataFactory *factory);
    ~GAS_EnforceBoundary() override;

    // Applies the side and collision boundaries to every field "field" matches; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The callbacks' context, set only during enforceVelBoundary.
    bool myUsePhysParms;
    SIM_Object *myObject;
    SIM_Engine *myEngine;
    const SIM_IndexField *myIndexField;
    bool myUseVolumeVelocity;
    bool myUsePointVelocity;

    // The object the index field names at a world position (m); null outside an id or a run.
    const SIM_Object *collider(const UT_Vector3 &pos) const;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_EnforceBoundary)
};

#endif
