#ifndef GAS_PROJECTNONDIVERGENT_H
#define GAS_PROJECTNONDIVERGENT_H

// Removes the divergence of a velocity field by a pressure projection; the
// particle form does the same for the "v" of a point cloud over its
// neighbour graph.

#include "GAS_SubSolver.h"

class GU_Detail;
class UT_Vector;

class GAS_ProjectNonDivergent : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Removes the divergence of the points' "v" (m/s).
    void projectToNonDivergent(GU_Detail *gdp);

    // The particle system's matrix product and preconditioner for the conjugate-gradient solve.
    static void gas_AMult(const UT_Vector &x, UT_Vector &b);
    static void gas_ASolve(const UT_Vector &r, UT_Vector &z);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ProjectNonDivergent(const SIM_DataFactory *factory);
    ~GAS_ProjectNonDivergent() override;

    // Makes "velocity" divergence free, filling "pressure" and "component" when given; true, with
    // nothing done, without a velocity.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ProjectNonDivergent)
};

#endif
