#ifndef GAS_BUILDCOLLISIONMASK_H
#define GAS_BUILDCOLLISIONMASK_H

// Turns the object's colliders (their signed-distance volumes) into a
// collision field (positive inside), a collider velocity field and an
// index field of collider ids.

#include "GAS_SubSolver.h"

class GAS_BuildCollisionMask : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Fills the collision field (signed distance, m, positive inside), the colliders' velocity
    // (m/s) and their ids (each may be null).
    void buildCollisionMask(SIM_Object *obj, SIM_ScalarField *collision,
                            SIM_VectorField *velocity, SIM_IndexField *index);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_BuildCollisionMask(const SIM_DataFactory *factory);
    ~GAS_BuildCollisionMask() override;

    // Lays the collision, velocity and index fields (made when missing) out like "field" and fills
    // them; false when the collision field cannot be made.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_BuildCollisionMask)
};

#endif
