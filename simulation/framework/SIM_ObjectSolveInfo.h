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
    SIM_ObjectSolveInfo(const SIM_Solver *creator, SIM_Object *object);
    virtual ~SIM_ObjectSolveInfo();

    SIM_ObjectSolveInfo(const SIM_ObjectSolveInfo &) = delete;
    SIM_ObjectSolveInfo &operator=(const SIM_ObjectSolveInfo &) = delete;

    const SIM_Solver *getCreatedBySolver() const { return myCreator; }
    static void clearAllSolveInfo();
    static int getNumSolveInfos() { return (int)theSolveInfos.entries(); }

private:
    const SIM_Solver *myCreator;
    SIM_Object *myObject;

    static UT_PtrArray<SIM_ObjectSolveInfo *> theSolveInfos;
    static bool theClearingSolveInfos;
};

#endif
