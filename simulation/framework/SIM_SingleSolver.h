#ifndef SIM_SINGLESOLVER_H
#define SIM_SINGLESOLVER_H

// A solver that treats each object on its own: new objects first, then
// the others.

#include "SIM_Solver.h"

class SIM_SingleSolver : public SIM_Solver
{
public:
    // Solves one object over the time step (s) (newobject: made in this step); returns the
    // solver's result code.
    int solveSingleObject(SIM_Engine &engine, SIM_Object &object,
                          SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep,
                          bool newobject)
    {
        return solveSingleObjectSubclass(engine, object, feedbacktoobjects, timestep, newobject);
    }

protected:
    // Made by the data factory only.
    explicit SIM_SingleSolver(const SIM_DataFactory *factory);
    ~SIM_SingleSolver() override;

    // Solves the new objects, then the others, one at a time; the worst result code.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    // What solveSingleObject does, written by each solver.
    virtual int solveSingleObjectSubclass(SIM_Engine &engine, SIM_Object &object,
                                          SIM_ObjectArray &feedbacktoobjects,
                                          const SIM_Time &timestep, bool newobject) = 0;

    // This item as the named type (null when it is not one), and the type's name.
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
};

#endif
