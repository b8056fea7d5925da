#ifndef SIM_SOLVERCOPY_H
#define SIM_SOLVERCOPY_H

// Shares each object's srcdata item under destdata (or removes destdata
// when there is no source).

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_SingleSolver.h"

class SIM_SolverCopy : public SIM_SingleSolver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverCopyDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_SolverCopy(const SIM_DataFactory *factory);
    ~SIM_SolverCopy() override;

    // Shares srcdata under destdata (or removes destdata); returns 0.
    int solveSingleObjectSubclass(SIM_Engine &engine, SIM_Object &object,
                                  SIM_ObjectArray &feedback, const SIM_Time &timestep,
                                  bool newobject) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_SolverCopy)
};

#endif
