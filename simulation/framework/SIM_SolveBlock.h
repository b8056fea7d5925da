#ifndef SIM_SOLVEBLOCK_H
#define SIM_SOLVEBLOCK_H

// The objects of one meta-object that share one solver, for one call of
// SIM_Engine::doSimulationStepForMetaObject.

#include "SIM_ObjectArray.h"
#include "UT_SmallObject.h"

class SIM_Solver;

class SIM_SolveBlock : public UT_SmallObject<SIM_SolveBlock>
{
public:
    // An empty block for the solver.
    explicit SIM_SolveBlock(const SIM_Solver *solver);
    ~SIM_SolveBlock();

    // Not copyable.
    SIM_SolveBlock(const SIM_SolveBlock &) = delete;
    SIM_SolveBlock &operator=(const SIM_SolveBlock &) = delete;

    // The solver objects are matched against (null once no modifiable
    // solver could be found).
    const SIM_Solver *getSolver() const { return mySolver; }
    // The block's objects, and those made in this step.
    SIM_ObjectArray &getObjects() { return myObjects; }
    SIM_ObjectArray &getNewObjects() { return myNewObjects; }

    // The first object's solver asked for as modifiable, then shared by
    // every object of the block; null when none has one.
    SIM_Solver *getNonConstSolver();

private:
    const SIM_Solver *mySolver;
    SIM_Solver *myNonConstSolver;
    SIM_ObjectArray myObjects;
    SIM_ObjectArray myNewObjects;
};

#endif
