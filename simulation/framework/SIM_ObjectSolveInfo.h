#ifndef SIM_OBJECTSOLVEINFO_H
#define SIM_OBJECTSOLVEINFO_H

// The note a solver attaches to an object it created during a solve; lives
// only while that solve runs.

#include "UT_PtrArray.h"

class SIM_Object;
class SIM_Solver;

class SIM_ObjectSolveInfo
{
public:
    // A solver's scratch record for one object in one solve; the object points to it until
    // clearAllSolveInfo deletes every record after the solve.
    SIM_ObjectSolveInfo(const SIM_Solver *creator, SIM_Object *object);
    virtual ~SIM_ObjectSolveInfo();

    // Not copyable.
    SIM_ObjectSolveInfo(const SIM_ObjectSolveInfo &) = delete;
    SIM_ObjectSolveInfo &operator=(const SIM_ObjectSolveInfo &) = delete;

    // The solver that made it.
    const SIM_Solver *getCreatedBySolver() const { return myCreator; }
    static void clearAllSolveInfo();
    // The number of live records.
    static int getNumSolveInfos() { return (int)theSolveInfos.entries(); }

private:
    const SIM_Solver *myCreator;
    SIM_Object *myObject;

    static UT_PtrArray<SIM_ObjectSolveInfo *> theSolveInfos;
    static bool theClearingSolveInfos;
};

#endif
