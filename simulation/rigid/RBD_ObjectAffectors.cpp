// The affector-list rebuild of a rigid-body record.

#include "RBD_Object.h"

#include "RBD_SharedAffectorList.h"
#include "RBD_Solver.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "UT_HashTable.h"
#include "UT_Hash_TokenString.h"
#include "UT_TokenString.h"

// Gives the record its list of affectors, so that objects with the same collide relationships
// share one list. The relationships' token string is the key into table: a hit takes the stored
// list, a miss builds a new one and enters it in sharedLists and table. An affector that already
// has a record keeps it; otherwise a new record is made, with its state at the end of the step and
// its stash at the start.
void
RBD_Object::rebuildAffectorList(const RBD_Solver *solver, SIM_Engine &engine,
                                const SIM_Time &startTime, const SIM_Time &timeStep,
                                UT_PtrArray<RBD_SharedAffectorList *> &sharedLists,
                                UT_HashTable &table)
{
    UT_TokenString *token = new UT_TokenString();
    object->getColliderInfoTokenString(*token);
    UT_Hash_TokenString key(token);

    UT_Thing found;
    if (table.findSymbol(key, &found))
    {
        sharedAffectors = static_cast<RBD_SharedAffectorList *>(found.asPointer());
        return;
    }

    RBD_SharedAffectorList *list = new RBD_SharedAffectorList();
    object->getColliderInfo(list->colliderInfos);
    sharedLists.append(list);
    table.addSymbol(key, UT_Thing(static_cast<void *>(list)));
    list->resizeAffectors();

    for (unsigned i = 0; i < list->colliderInfos.entries(); ++i)
    {
        SIM_Object *a = list->colliderInfos(i).getAffector();
        if (!a)
            continue;
        // An affector in this very solve has its record already; one that
        // another solver is working on is taken as it stands.
        if (a->getSolveState() == SIM_Object::SIM_SOLVESTATE_SOLVING)
            if (RBD_Object *record = solver->convertToRBDObject(a))
            {
                list->affectorRecords(i) = record;
                continue;
            }
        // The state is wanted at the end of the step: with startTime 1.0 and timeStep 0.25 the
        // engine is asked for 1.25. Without an answer the affector is taken as it stands.
        SIM_Object *e = engine.getAffectorAtTime(*a, startTime + timeStep, true);
        if (!e)
            e = a;
        if (RBD_Object *existing = solver->convertToRBDObject(e))
        {
            list->affectorRecords(i) = existing;
            continue;
        }
        RBD_Object *record = new RBD_Object(solver, e);
        record->colliderMemo = colliderMemo;
        record->initForCollisions();
        SIM_Object *s = engine.getAffectorAtTime(*a, startTime, true);
        if (!s)
            s = a;
        // Stash and state together span the affector's motion over the step. Without a position
        // the stash copies the state, so the record shows no motion.
        if (const SIM_Position *pos = s->getPosition())
        {
            pos->getPosition(record->stashedPosition);
            pos->getOrientation(record->stashedOrientation);
        }
        else
            record->stashState();
        list->affectorRecords(i) = record;
    }
    sharedAffectors = list;
}
