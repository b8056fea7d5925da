/*
 * Finds the affectors that may touch a record, from the record's kept answer while generation and
 * pose revision both match, else from the two trees. affectorRecords must be filled before the
 * first query: the trees are built from it once, without its null entries. A move dirties the
 * moving tree and renews the generation, which outdates the answers kept in the records.
 */
#include "RBD_SharedAffectorList.h"

#include "RBD_Object.h"
#include "RBD_ObjectTree.h"
#include "RBD_Solver.h"
#include "RBD_State.h"
#include "SIM_Object.h"

#include <atomic>

namespace
{
// Atomic, so that lists made on different threads still draw distinct numbers, from 1 up.
std::atomic<uint64_t> theGenerations(0);

uint64_t
nextGeneration()
{
    return ++theGenerations;
}
} // namespace

RBD_SharedAffectorList::RBD_SharedAffectorList()
    : movingTree(nullptr), restingTree(nullptr), generation(nextGeneration())
{
}

RBD_SharedAffectorList::~RBD_SharedAffectorList()
{
    delete movingTree;
    delete restingTree;
}

void
RBD_SharedAffectorList::resizeAffectors()
{
    const unsigned n = colliderInfos.entries();
    affectorRecords.resize(n);
    affectorRecords.entries(n);
    for (unsigned i = 0; i < n; ++i)
        affectorRecords(i) = nullptr;
}

void
RBD_SharedAffectorList::findOverlapIdx(const RBD_Solver *solver, RBD_Object *record,
                                       UT_IntArray &result)
{
    // The answer depends only on the trees and on the record's pose: while
    // neither changed, the last one stands.
    if (record->state && record->overlapGeneration == generation &&
        record->overlapPoseRevision == record->state->getPoseRevision())
    {
        result = record->overlapAnswer;
        return;
    }
    result.entries(0);
    if (!movingTree)
    {
        // The trees are created together, so testing movingTree covers both.
        movingTree = solver->createObjectTree();
        restingTree = solver->createObjectTree();
        for (unsigned i = 0; i < affectorRecords.entries(); ++i)
        {
            RBD_Object *a = affectorRecords(i);
            if (!a)
                continue;
            if (a->object->getSolveState() == SIM_Object::SIM_SOLVESTATE_SOLVING)
                movingTree->appendObject(a, (int)i);
            else
                restingTree->appendObject(a, (int)i);
        }
    }
    restingTree->findOverlapIdx(record, result);
    // A tree query empties its result first, so the moving ids need an array of their own.
    movingTree->findOverlapIdx(record, movingAnswer);
    result.concat(movingAnswer);
    // Without a state there is no pose revision to compare later.
    if (record->state)
    {
        record->overlapAnswer = result;
        record->overlapGeneration = generation;
        record->overlapPoseRevision = record->state->getPoseRevision();
    }
}

void
RBD_SharedAffectorList::setObjectTreeDirty()
{
    if (movingTree)
        movingTree->setDirty();
    // Renewed even before the trees exist.
    generation = nextGeneration();
}
