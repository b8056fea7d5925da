#ifndef SIM_SOLVERSTATIC_H
#define SIM_SOLVERSTATIC_H

// Does nothing: its objects keep their data.

#include "SIM_DataUtils.h"
#include "SIM_SingleSolver.h"

class SIM_SolverStatic : public SIM_SingleSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverStaticDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_SolverStatic(const SIM_DataFactory *factory) : SIM_SingleSolver(factory) {}
    ~SIM_SolverStatic() override {}

    // Leaves the object as it is; returns 0.
    int solveSingleObjectSubclass(SIM_Engine &, SIM_Object &, SIM_ObjectArray &, const SIM_Time &,
                                  bool) override
    {
        return 0;
    }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_SolverStatic)
};

#endif
