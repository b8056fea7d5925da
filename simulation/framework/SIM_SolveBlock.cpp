/*
 * Collects the objects that one solver handles together and, on request, gives them all the same
 * modifiable solver.
 */
#include "SIM_SolveBlock.h"

#include "SIM_Object.h"
#include "SIM_Solver.h"

SIM_SolveBlock::SIM_SolveBlock(const SIM_Solver *solver)
    : mySolver(solver), myNonConstSolver(nullptr)
{
}

SIM_SolveBlock::~SIM_SolveBlock() {}

SIM_Solver *
SIM_SolveBlock::getNonConstSolver()
{
    if (myNonConstSolver)
        return myNonConstSolver;
    // Existing objects are searched before new ones, and the first solver found wins.
    SIM_ObjectArray *lists[2] = {&myObjects, &myNewObjects};
    for (SIM_ObjectArray *list : lists)
    {
        for (unsigned i = 0; i < list->entries() && !myNonConstSolver; ++i)
            myNonConstSolver = static_cast<SIM_Solver *>(
                SIM_Data::castPointerToType((*list)(i)->getNamedSubData("Solver"), "SIM_Solver"));
        if (myNonConstSolver)
            break;
    }
    if (!myNonConstSolver)
    {
        // myNonConstSolver stays null here, so a later call searches again.
        mySolver = nullptr;
        return nullptr;
    }
    // Objects after the first get the chosen solver too, replacing their own "Solver" entry.
    for (SIM_ObjectArray *list : lists)
        for (unsigned i = 0; i < list->entries(); ++i)
            (*list)(i)->setNamedSubData("Solver", myNonConstSolver, 0);
    mySolver = myNonConstSolver;
    return myNonConstSolver;
}
