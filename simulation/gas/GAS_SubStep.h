#ifndef GAS_SUBSTEP_H
#define GAS_SUBSTEP_H

// Divides its step into CFL-limited substeps and runs its attached solvers
// once per substep; a solver that returns 1 has its substep repeated
// shorter.

#include "GAS_SubSolver.h"

class GAS_SubStep : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Most repeats of one substep before it is accepted as it is.
    static const int theMaxRepeats = 32;

    // The smallest positive "timestep" suggestion of the objects' geometry,
    // or -1.
    SIM_Time getAdjustedSubStep(SIM_ObjectArray &objects);
    // The solver running now, else the "primarysolver" one; null when that number names none.
    const SIM_Solver *getCurrentSolver() const;

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SubStep(const SIM_DataFactory *factory);
    ~GAS_SubStep() override;

    // Runs the attached solvers and its own operators once per substep, repeating a substep that a
    // solver answers 1; 0.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    // The current solver's inverse mass (1/kg) at a world position (m); matrix is left without one.
    void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                      UT_DMatrix3 &matrix) const override;
    // The same for a point of the object.
    void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                           UT_DMatrix3 &matrix) const override;
    // Unused: the substeps run in solveObjectsSubclass; true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_SubStep)

    SIM_Solver *myCurrentSolver;
};

#endif
