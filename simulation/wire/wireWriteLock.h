#ifndef WIREWRITELOCK_H
#define WIREWRITELOCK_H

// One wire object locked for one substep: the write lock on its "Geometry"
// copy, the read lock on its "InputGeometry" and the live detail built on
// them.  A copy of a lock is an empty lock: locks are appended empty to
// their array and locked in place.

#include "UT_RefArray.h"

class GU_DetailHandleAutoReadLock;
class GU_DetailHandleAutoWriteLock;
class SIM_Engine;
class SIM_GeometryCopy;
class SIM_Object;
class SIM_ObjectArray;
class SIM_Solver;
class WIRE_LiveDetail;

class wireWriteLock
{
public:
    wireWriteLock();
    wireWriteLock(const wireWriteLock &);
    ~wireWriteLock();
    wireWriteLock &operator=(const wireWriteLock &) = delete;

    bool lock(const SIM_Engine &engine, const SIM_Solver *solver, SIM_Object &object);
    WIRE_LiveDetail *getLiveDetail() const { return myLiveDetail; }

private:
    SIM_GeometryCopy *myCopy;
    GU_DetailHandleAutoWriteLock *myLiveLock;
    GU_DetailHandleAutoReadLock *myInputLock;
    WIRE_LiveDetail *myLiveDetail;
};

// Locks every object in array order; false at the first failure, keeping
// the locks taken before it in the array.
bool wireWriteLockAll(UT_RefArray<wireWriteLock> &locks, const SIM_Engine &engine,
                      const SIM_Solver *solver, const SIM_ObjectArray &objects);

#endif
