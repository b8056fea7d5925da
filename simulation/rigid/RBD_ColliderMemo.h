#ifndef RBD_COLLIDERMEMO_H
#define RBD_COLLIDERMEMO_H

// The colliders SIM_Object::getCollider found during one solve, shared by
// the records of that solve.  An object whose collider label holds no
// colliders of its own gets its collider from its solver's defaults by the
// affector's label alone, so its answer for an affector is every such
// object's answer with the same solver.  The affectors' labels stand for
// the solve, as each record's own lookup table takes them to.

#include <cstdint>
#include <mutex>
#include <unordered_map>

class SIM_Collider;
class SIM_Object;
class SIM_Solver;

class RBD_ColliderMemo
{
public:
    RBD_ColliderMemo() = default;
    RBD_ColliderMemo(const RBD_ColliderMemo &) = delete;
    RBD_ColliderMemo &operator=(const RBD_ColliderMemo &) = delete;

    // object.getCollider(affector), looked up once per solver and affector
    // where the answer depends on nothing else.
    const SIM_Collider *getCollider(const SIM_Object &object, const SIM_Object &affector);

private:
    struct Key
    {
        const SIM_Solver *mySolver;
        // The affector's id, and whether the object asks about itself.
        int myAffectorId;
        bool mySelf;
        bool operator==(const Key &o) const
        {
            return mySolver == o.mySolver && myAffectorId == o.myAffectorId &&
                   mySelf == o.mySelf;
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const
        {
            uint64_t h = (uint64_t)(uintptr_t)k.mySolver * 0x9e3779b97f4a7c15ull;
            h ^= ((uint64_t)(uint32_t)k.myAffectorId << 1) | (k.mySelf ? 1u : 0u);
            return (size_t)(h * 0xff51afd7ed558ccdull >> 16);
        }
    };
    std::unordered_map<Key, const SIM_Collider *, KeyHash> myColliders;
    std::mutex myLock;
};

#endif
