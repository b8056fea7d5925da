#ifndef RBD_COLLIDERMEMO_H
#define RBD_COLLIDERMEMO_H

// The colliders SIM_Object::getCollider found during one solve, shared by
// the records of that solve.  An object whose collider label holds no
// colliders of its own gets its collider from its solver's defaults by the
// affector's label alone, so its answer for an affector is every such
// object's answer with the same solver.  The affectors' labels stand for
// the solve, as each record's own lookup table takes them to.

#include <cstddef>
#include <mutex>
#include <vector>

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
    // Open addressing by solver, affector id and self flag: a power of two
    // of slots, at most half of them taken; a free slot has no solver.
    struct Entry
    {
        const SIM_Solver *mySolver = nullptr;
        int myAffectorId = 0;
        bool mySelf = false;
        const SIM_Collider *myCollider = nullptr;
    };
    static size_t slot(const SIM_Solver *solver, int id, bool self, size_t mask);
    void insert(const Entry &e);

    std::vector<Entry> myEntries;
    size_t myCount = 0;
    std::mutex myLock;
};

#endif
