#ifndef GAS_BUILDRELATIONSHIPMASK_H
#define GAS_BUILDRELATIONSHIPMASK_H

// Turns the affectors of one relationship type into a mask field (their
// smallest signed distance, or a smoothed inside step), the velocity of the
// nearest affector and its object id.

#include "GAS_SubSolver.h"

class PRM_Parm;
class PRM_SpareData;

class GAS_BuildRelationshipMask : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Fills the mask (m, or a 0 to 1 step), the nearest affector's velocity (m/s) and its
    // object id (each may be null).
    void buildRelationshipMask(SIM_Object *obj, SIM_ScalarField *mask, SIM_VectorField *velocity,
                               SIM_IndexField *index);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_BuildRelationshipMask(const SIM_DataFactory *factory);
    ~GAS_BuildRelationshipMask() override;

    // Lays the mask, velocity and index fields (made when missing) out like "field" and fills them;
    // false when the mask cannot be made.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_BuildRelationshipMask)
};

// The menu of relationship data types: type names with their node labels.
void GASfillRelationshipMenu(void *data, PRM_Name *names, int size, const PRM_SpareData *spare,
                             PRM_Parm *parm);

#endif
