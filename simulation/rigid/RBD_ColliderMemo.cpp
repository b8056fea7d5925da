#include "RBD_ColliderMemo.h"

#include "SIM_ColliderLabel.h"
#include "SIM_Object.h"

#include <cstdint>

size_t
RBD_ColliderMemo::slot(const SIM_Solver *solver, int id, bool self, size_t mask)
{
    uint64_t h = (uint64_t)(uintptr_t)solver * 0x9e3779b97f4a7c15ull;
    h ^= ((uint64_t)(uint32_t)id << 1) | (self ? 1u : 0u);
    h *= 0xff51afd7ed558ccdull;
    return (size_t)(h >> 32) & mask;
}

void
RBD_ColliderMemo::insert(const Entry &e)
{
    const size_t mask = myEntries.size() - 1;
    size_t i = slot(e.mySolver, e.myAffectorId, e.mySelf, mask);
    while (myEntries[i].mySolver)
        i = (i + 1) & mask;
    myEntries[i] = e;
}

const SIM_Collider *
RBD_ColliderMemo::getCollider(const SIM_Object &object, const SIM_Object &affector)
{
    const SIM_ColliderLabel *own = object.getColliderLabel();
    const SIM_Solver *solver = object.getSolver();
    const int id = affector.getObjectId();
    // Colliders under the object's own label, no solver or an affector
    // without an id: the object's own lookup.
    if ((own && own->getNumSubData() > 0) || !solver || id == -1)
        return object.getCollider(affector);
    const bool self = id == object.getObjectId();
    std::lock_guard<std::mutex> lock(myLock);
    if (!myEntries.empty())
    {
        const size_t mask = myEntries.size() - 1;
        for (size_t i = slot(solver, id, self, mask); myEntries[i].mySolver; i = (i + 1) & mask)
        {
            const Entry &e = myEntries[i];
            if (e.mySolver == solver && e.myAffectorId == id && e.mySelf == self)
                return e.myCollider;
        }
    }
    const SIM_Collider *collider = object.getCollider(affector);
    if (2 * (myCount + 1) > myEntries.size())
    {
        std::vector<Entry> old;
        old.swap(myEntries);
        myEntries.assign(old.empty() ? 64 : 2 * old.size(), Entry());
        for (const Entry &e : old)
            if (e.mySolver)
                insert(e);
    }
    insert(Entry{solver, id, self, collider});
    ++myCount;
    return collider;
}
