#ifndef RBD_COLLIDERMEMO_H
#define RBD_COLLIDERMEMO_H

// The colliders SIM_Object::getCollider found during one solve, shared by
// the records of that solve.  An object whose collider label holds no
// colliders of its own gets its collider from its solver's defaults by the
// affector's label alone, so its answer for an affector is every such
// object's answer with the same solver.  The affectors' labels stand for
// the solve, as each record's own lookup table takes them to.

#include "UT_FlatTable.h"

#include <cstdint>
#include <mutex>

class SIM_Collider;
class SIM_Object;
class SIM_Solver;

class RBD_ColliderMemo
{
public:
    // An empty table; not copyable (it holds a lock).
    RBD_ColliderMemo() = default;
    RBD_ColliderMemo(const RBD_ColliderMemo &) = delete;
    RBD_ColliderMemo &operator=(const RBD_ColliderMemo &) = delete;

    // object.getCollider(affector), looked up once per solver and affector
    // where the answer depends on nothing else.
    const SIM_Collider *getCollider(const SIM_Object &object, const SIM_Object &affector);

private:
    // Flat slots by solver, affector id and self flag; a free slot has no
    // solver.
    struct Entry
    {
        const SIM_Solver *mySolver = nullptr;
        int myAffectorId = 0;
        bool mySelf = false;
        const SIM_Collider *myCollider = nullptr;
    };
    struct Slots
    {
        typedef Entry Slot;
        typedef Entry Key;
        static const bool theHighBits = false;
        static uint64_t hash(const Entry &e)
        {
            uint64_t h = (uint64_t)(uintptr_t)e.mySolver * 0x9e3779b97f4a7c15ull;
            h ^= ((uint64_t)(uint32_t)e.myAffectorId << 1) | (e.mySelf ? 1u : 0u);
            h *= 0xff51afd7ed558ccdull;
            return h >> 32;
        }
        static const Entry &key(const Entry &e) { return e; }
        static bool holds(const Entry &s, const Entry &k)
        {
            return s.mySolver == k.mySolver && s.myAffectorId == k.myAffectorId &&
                   s.mySelf == k.mySelf;
        }
        static bool isEmpty(const Entry &e) { return !e.mySolver; }
        static Entry empty() { return Entry(); }
    };

    UT_FlatTable<Slots> myEntries;
    std::mutex myLock;
};

#endif
