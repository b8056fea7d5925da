#include "RBD_ColliderMemo.h"

#include "SIM_ColliderLabel.h"
#include "SIM_Object.h"

const SIM_Collider *
RBD_ColliderMemo::getCollider(const SIM_Object &object, const SIM_Object &affector)
{
    const SIM_ColliderLabel *own = object.getColliderLabel();
    const int id = affector.getObjectId();
    // Colliders under the object's own label, or an affector without an id:
    // the object's own lookup.
    if ((own && own->getNumSubData() > 0) || id == -1)
        return object.getCollider(affector);
    const Key key{object.getSolver(), id, id == object.getObjectId()};
    std::lock_guard<std::mutex> lock(myLock);
    auto it = myColliders.find(key);
    if (it != myColliders.end())
        return it->second;
    const SIM_Collider *collider = object.getCollider(affector);
    myColliders.emplace(key, collider);
    return collider;
}
