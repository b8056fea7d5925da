#include "RBD_ColliderMemo.h"

#include "SIM_ColliderLabel.h"
#include "SIM_Object.h"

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
    const Entry key{solver, id, self, nullptr};
    if (const Entry *e = myEntries.find(key))
        return e->myCollider;
    const SIM_Collider *collider = object.getCollider(affector);
    myEntries.insert(Entry{solver, id, self, collider});
    return collider;
}
