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

// Locks one wire object's geometry for a substep.
class wireWriteLock
{
public:
    // An empty lock.
    wireWriteLock();
    // An empty lock too: locks are not copied.
    wireWriteLock(const wireWriteLock &);
    // Deletes the live detail and gives both locks back.
    ~wireWriteLock();
    wireWriteLock &operator=(const wireWriteLock &) = delete;

    // Locks the object's "Geometry" (made when missing) and "InputGeometry" and builds the live
    // detail; false with an error on the engine when either is missing or wrong.
    bool lock(const SIM_Engine &engine, const SIM_Solver *solver, SIM_Object &object);
    // The live detail, null until lock succeeded.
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
