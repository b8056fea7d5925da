/*
 * Holds an object's geometry locks together with the live detail that uses them, and releases them
 * in the destructor. lock() fills an empty instance step by step, and whatever it took before a
 * failure stays held until destruction. wireWriteLockAll() does this for a list of objects.
 */
#include "wireWriteLock.h"

#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_DetailHandleAutoWriteLock.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Solver.h"
#include "WIRE_LiveDetail.h"

wireWriteLock::wireWriteLock()
    : myCopy(nullptr), myLiveLock(nullptr), myInputLock(nullptr), myLiveDetail(nullptr)
{
}

// Delegating to the default constructor leaves the pointers null, so two instances never release
// the same locks.
wireWriteLock::wireWriteLock(const wireWriteLock &) : wireWriteLock() {}

wireWriteLock::~wireWriteLock()
{
    // Released in reverse order of lock(): the live detail uses both geometries, and
    // releaseGeometry() pairs with lockGeometry() once the write lock is gone. Null members of a
    // partly filled lock are skipped.
    delete myLiveDetail;
    delete myInputLock;
    delete myLiveLock;
    if (myCopy)
        myCopy->releaseGeometry();
}

bool
wireWriteLock::lock(const SIM_Engine &engine, const SIM_Solver *solver, SIM_Object &object)
{
    SIM_GeometryCopy *copy = static_cast<SIM_GeometryCopy *>(SIM_Data::castPointerToType(
        object.createNamedSubData("Geometry", "SIM_GeometryCopy",
                                  SIM_SUBDATA_RETURN_EXISTING | SIM_SUBDATA_COPY_REPLACED),
        "SIM_GeometryCopy"));
    const SIM_Geometry *input = static_cast<const SIM_Geometry *>(
        SIM_Data::castConstPointerToType(object.getConstNamedSubData("InputGeometry"),
                                         "SIM_Geometry"));
    if (!copy)
    {
        engine.addError(&object, solver, 2, "Geometry", UT_ERROR_ERROR);
        return false;
    }
    if (!input)
    {
        engine.addError(&object, solver, 2, "InputGeometry", UT_ERROR_ERROR);
        return false;
    }
    // Set only after both checks, so an earlier return leaves the destructor nothing to release.
    // The members are overwritten without being freed, so call lock() once per instance.
    myCopy = copy;
    myLiveLock = new GU_DetailHandleAutoWriteLock(copy->lockGeometry());
    myInputLock = new GU_DetailHandleAutoReadLock(GU_ConstDetailHandle(input->getGeometry()));
    GU_Detail *live = myLiveLock->getGdp();
    const GU_Detail *in = myInputLock->getGdp();
    // The live detail is built only when both details exist and their topologies are compatible;
    // otherwise it stays null and the result is false, with both locks still held.
    if (live && in && WIRE_LiveDetail::hasCompatibleTopologies(*live, *in))
        myLiveDetail = new WIRE_LiveDetail(object, live, in);
    else
        engine.addError(&object, solver, 16, "Geometry and InputGeometry", UT_ERROR_ERROR);
    return myLiveDetail != nullptr;
}

bool
wireWriteLockAll(UT_RefArray<wireWriteLock> &locks, const SIM_Engine &engine,
                 const SIM_Solver *solver, const SIM_ObjectArray &objects)
{
    for (int i = 0; i < (int)objects.entries(); ++i)
    {
        // An empty lock is appended first and then locked inside the array, because copying a
        // filled one would lose its contents.
        const unsigned at = locks.append(wireWriteLock());
        // The failed entry stays in the array too: if the second of three objects fails, an array
        // that began empty has two entries and the third object is not tried.
        if (!locks(at).lock(engine, solver, *objects(unsigned(i))))
            return false;
    }
    return true;
}
