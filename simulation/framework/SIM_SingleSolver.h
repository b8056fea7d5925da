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
    explicit SIM_SingleSolver(const SIM_DataFactory *factory);
    ~SIM_SingleSolver() override;

    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    virtual int solveSingleObjectSubclass(SIM_Engine &engine, SIM_Object &object,
                                          SIM_ObjectArray &feedbacktoobjects,
                                          const SIM_Time &timestep, bool newobject) = 0;

    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
};

#endif
