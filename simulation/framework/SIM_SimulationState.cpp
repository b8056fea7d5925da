/*
 * Holds one moment of a simulation: its objects, the relationships between them and the copies of
 * objects at times between steps. Objects and relationships are made and freed through paired
 * helpers that keep the engine's register of data in step. Copying and merging between states
 * rebuild the roots but share their sub-data. Name lookups go through a table built on demand,
 * which is dropped when the object list changes. For solving, relationships are turned into
 * ordered groups of objects, with cycles merged into one group.
 */
#include "SIM_SimulationState.h"

#include "SIM_Engine.h"
#include "SIM_MetaObject.h"
#include "SIM_Relationship.h"
#include "SIM_Solver.h"
#include "UT_SymbolTable.h"

#include <cfloat>
#include <cmath>
#include <vector>

// The state is itself the factory its objects and relationships are constructed with. A null name
// table means that it has not been built yet.
SIM_SimulationState::SIM_SimulationState(const SIM_Engine *engine)
    : SIM_DataFactory("SIM_Object", "Simulation Object", nullptr, nullptr,
                      SIM_Data::getEmptyDopDescription(), engine),
      myNameTable(nullptr), myNextObjectId(0)
{
}

SIM_SimulationState::~SIM_SimulationState()
{
    clear(true);
}

// ---------------------------------------------------------------------------
// Roots

SIM_Object *
SIM_SimulationState::allocObject() const
{
    SIM_Object *object = new SIM_Object(this);
    getEngine().registerNewData(object);
    return object;
}

// Undoes allocObject: the engine must forget the object while it still exists, so the
// unregistering comes before the delete.
void
SIM_SimulationState::freeObject(SIM_Object *object) const
{
    getEngine().unregisterDeletedData(object);
    delete object;
}

SIM_Relationship *
SIM_SimulationState::allocRelationship() const
{
    SIM_Relationship *rel = new SIM_Relationship(this);
    getEngine().registerNewData(rel);
    return rel;
}

void
SIM_SimulationState::freeRelationship(SIM_Relationship *rel) const
{
    getEngine().unregisterDeletedData(rel);
    delete rel;
}

// Empties both groups before the free, because the member objects live on. clear() does without
// this step, as it frees the objects too.
void
SIM_SimulationState::releaseRelationship(SIM_Relationship *rel) const
{
    rel->clearGroup();
    rel->clearAffGroup();
    freeRelationship(rel);
}

SIM_Object *
SIM_SimulationState::newObject(bool solvefirstframe, int id)
{
    SIM_Object *object = allocObject();
    // A negative id asks for the next free one. A given id at or past the counter moves it on:
    // with the counter at 5, id 9 makes it 10, while id 3 leaves it at 5.
    if (id < 0)
        id = myNextObjectId++;
    else if (id >= myNextObjectId)
        myNextObjectId = id + 1;
    object->setObjectId(id);
    myObjects.uniqueSortedInsert(object);
    object->setSolveFirstFrame(solvefirstframe);
    clearObjectNameTable();
    return object;
}

// Removes an object with all that refers to it in this state; a position out of range is ignored.
// The sub-step copies are found by the object's id and the groups by its pointer, so both steps
// must come before the free. Later objects move down one position, so loops that delete should run
// backwards.
void
SIM_SimulationState::deleteObject(int pos)
{
    if (pos < 0 || pos >= (int)myObjects.entries())
        return;
    SIM_Object *object = myObjects(pos);
    removeSubStepObject(object, true);
    for (unsigned i = 0; i < myRelationships.entries(); ++i)
    {
        myRelationships(i)->removeGroup(object);
        myRelationships(i)->removeAffGroup(object);
    }
    freeObject(object);
    myObjects.removeAt(pos);
    clearObjectNameTable();
}

SIM_Relationship *
SIM_SimulationState::newRelationship(const char *name, int flags)
{
    UT_String usename(UT_String::ALWAYS_DEEP, name);
    SIM_Relationship::forceValidRootDataName(usename);
    // Three outcomes for a name already taken: the unique flag changes the new name, the return or
    // keep flag hands back the existing relationship unchanged, and with none of them the old one
    // is replaced. The unique flag wins when several are set.
    if (flags & SIM_RELATIONSHIP_UNIQUE_NAME)
        myRelationships.forceUniqueRelationshipName(usename);
    else
    {
        int pos = myRelationships.findRelationshipPosByName(usename);
        if (pos >= 0)
        {
            if (flags & (SIM_RELATIONSHIP_RETURN_EXISTING | SIM_RELATIONSHIP_KEEP_EXISTING))
                return myRelationships(pos);
            // The replaced relationship leaves its members first, so that
            // no object keeps a reference to it.
            SIM_Relationship *old = myRelationships(pos);
            myRelationships.removeAt(pos);
            releaseRelationship(old);
        }
    }
    SIM_Relationship *rel = allocRelationship();
    // The name must be set before the insert, since lookups in this array go by name and no two
    // entries may share one.
    rel->setName(usename);
    myRelationships.uniqueSortedInsert(rel);
    return rel;
}

void
SIM_SimulationState::deleteRelationship(int pos)
{
    if (pos < 0 || pos >= (int)myRelationships.entries())
        return;
    SIM_Relationship *rel = myRelationships(pos);
    myRelationships.removeAt(pos);
    releaseRelationship(rel);
}

// Empties the state but leaves myNextObjectId alone, so ids handed out earlier are not given again
// by newObject. Held items stay held unless releaseheld is true. The name table goes first because
// its records point at the objects freed below.
void
SIM_SimulationState::clear(bool releaseheld)
{
    clearObjectNameTable();
    if (releaseheld)
        clearCantBeSavedToDiskData();
    for (unsigned i = 0; i < myRelationships.entries(); ++i)
        freeRelationship(myRelationships(i));
    myRelationships.entries(0);
    // The objects lie anywhere in memory: each is asked for a few ahead.
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        if (i + 4 < myObjects.entries())
            __builtin_prefetch(myObjects(i + 4));
        freeObject(myObjects(i));
    }
    myObjects.entries(0);
    clearSubStepObjects();
}

// ---------------------------------------------------------------------------
// Lookups

SIM_Object *
SIM_SimulationState::getObjectByName(const char *name, int *count) const
{
    // Built on the first lookup after a change, so code that adds or removes objects must call
    // clearObjectNameTable. Each distinct name gets one record with its first object and a count:
    // for objects named box, ball, box, asking for "box" gives the first one and a count of 2.
    if (!myNameTable)
    {
        myNameTable = new UT_SymbolTable();
        for (unsigned i = 0; i < myObjects.entries(); ++i)
        {
            const char *n = myObjects(i)->getName().nonNullBuffer();
            UT_Thing value;
            if (myNameTable->findSymbol(n, &value))
                ++value.asPointer<NameData>()->myCount;
            else
                myNameTable->addSymbol(n, UT_Thing(new NameData{myObjects(i), 1}));
        }
    }
    UT_Thing value;
    // A null name is looked up as the empty text, which is also where objects without a name are
    // filed.
    if (!myNameTable->findSymbol(name ? name : "", &value))
    {
        if (count)
            *count = 0;
        return nullptr;
    }
    NameData *d = value.asPointer<NameData>();
    if (count)
        *count = d->myCount;
    return d->myFirst;
}

void
SIM_SimulationState::clearObjectNameTable() const
{
    if (!myNameTable)
        return;
    // The table stores bare pointers to the records, so they are gathered first and deleted after
    // the traversal, not while the table is being walked.
    std::vector<NameData *> records;
    myNameTable->traverseConst(
        [](UT_Thing &value, const char *, void *data) {
            static_cast<std::vector<NameData *> *>(data)->push_back(value.asPointer<NameData>());
            return 1;
        },
        &records);
    for (NameData *d : records)
        delete d;
    delete myNameTable;
    myNameTable = nullptr;
}

// Collects everything below data, but not data itself. The list also serves as the record of what
// was visited: an item already in it is not entered again, so shared sub-data is walked once and a
// loop of references ends. An explicit stack takes the place of recursion, so deep trees do not
// use up the call stack.
void
SIM_SimulationState::getAllDataInUse(UT_PtrArraySorted<const SIM_Data *> &inuse,
                                     const SIM_Data *data) const
{
    if (!data)
        return;
    // One level of the walk: the item and the index of the next sub-data to visit in it.
    struct Frame
    {
        const SIM_Data *myItem;
        int myIndex;
    };
    std::vector<Frame> stack(1, Frame{data, 0});
    while (!stack.empty())
    {
        Frame &f = stack.back();
        if (f.myIndex >= f.myItem->getNumSubData())
        {
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, because push_back may move the stack's storage
        // and leave f dangling.
        const SIM_Data *c = f.myItem->getConstSubData(f.myIndex++);
        if (c && inuse.find(c) < 0)
        {
            inuse.uniqueSortedInsert(c);
            stack.push_back(Frame{c, 0});
        }
    }
}

// ---------------------------------------------------------------------------
// Held items

void
SIM_SimulationState::addToCantBeSavedToDiskData(const SIM_Data *data)
{
    if (!data)
        return;
    data->incrementReferenceCount();
    myHeld.append(data);
}

void
SIM_SimulationState::clearCantBeSavedToDiskData()
{
    if (myHeld.entries() == 0)
        return;
    // Lowered without deleting: the purge deletes what nothing else holds.
    for (unsigned i = 0; i < myHeld.entries(); ++i)
        myHeld(i)->decrementReferenceCountNoDelete();
    myHeld.entries(0);
    getEngine().purgeUnusedData();
}

// ---------------------------------------------------------------------------
// Copies and merges

SIM_SimulationState &
SIM_SimulationState::operator=(const SIM_SimulationState &src)
{
    if (&src == this)
        return *this;
    clear(true);
    myNextObjectId = src.myNextObjectId;
    for (unsigned i = 0; i < src.myObjects.entries(); ++i)
    {
        const SIM_Object *o = src.myObjects(i);
        SIM_Object *mine = allocObject();
        mine->copyObjectIdentifiers(*o);
        mine->makeEqual(o, SIM_SUBDATA_CLEAR_AND_SHARE);
        mine->copyCreationInfoFrom(o);
        // A plain append is enough, since the source array is already in order and this one was
        // just emptied.
        myObjects.append(mine);
    }
    clearObjectNameTable();
    mergeRelationships(src);
    return *this;
}

// Matches relationships by name. One that exists here is overwritten in place, so pointers to it
// stay valid; one that is missing is created; those the source does not have are left as they are.
void
SIM_SimulationState::mergeRelationships(const SIM_SimulationState &src)
{
    for (unsigned i = 0; i < src.myRelationships.entries(); ++i)
    {
        const SIM_Relationship *r = src.myRelationships(i);
        SIM_Relationship *mine = myRelationships.findRelationshipByName(r->getName());
        if (!mine)
        {
            mine = allocRelationship();
            mine->setName(r->getName());
            myRelationships.uniqueSortedInsert(mine);
        }
        mine->copyCreationInfoFrom(r);
        mine->makeEqual(r, SIM_SUBDATA_CLEAR_AND_SHARE);
    }
}

// Uses the given objects only for their ids; the contents come from src, and ids that src lacks
// are skipped. An object already here keeps its address and takes the new contents.
void
SIM_SimulationState::copyObjectsFromState(const SIM_SimulationState &src,
                                          const SIM_ObjectArray &objects)
{
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        const int id = objects(i)->getObjectId();
        const SIM_Object *o = src.myObjects.findObjectById(id);
        if (!o)
            continue;
        SIM_Object *mine = myObjects.findObjectById(id);
        const bool made = !mine;
        if (mine)
            removeSubStepObject(mine, true);
        else
            mine = allocObject();
        mine->copyObjectIdentifiers(*o);
        mine->makeEqual(o, SIM_SUBDATA_CLEAR_AND_SHARE);
        mine->copyCreationInfoFrom(o);
        if (made)
        {
            myObjects.uniqueSortedInsert(mine);
            clearObjectNameTable();
        }
    }
}

// Takes over baked contents only for objects that already exist here; the merge creates no new
// objects. Relationships and the source's sub-step copies follow.
void
SIM_SimulationState::mergeBakedObjects(const SIM_SimulationState &src)
{
    for (unsigned i = 0; i < src.myObjects.entries(); ++i)
    {
        const SIM_Object *o = src.myObjects(i);
        SIM_Object *mine = myObjects.findObjectById(o->getObjectId());
        if (!mine)
            continue;
        // Creation info is saved before the contents are replaced and put back after, so a baked
        // object still counts as made by its creator in this state.
        const int creatorid = mine->getCreatorId();
        const int creatorindex = mine->getCreatorIndex();
        const SIM_Time creationtime = mine->getCreationTime();
        // Old copies have to go before the source's are filed below: createSubStepObject keeps the
        // copy already stored at a time, so a stale one would win over the baked one.
        removeSubStepObject(mine, true);
        mine->makeEqual(o, SIM_SUBDATA_CLEAR_AND_SHARE);
        mine->setIsBaked(true);
        mine->setCreationInfo(creatorid, creatorindex, creationtime);
    }
    mergeRelationships(src);
    for (unsigned r = 0; r < src.mySubSteps.entries(); ++r)
    {
        const SIM_ObjectAtTimeArray *row = src.mySubSteps(r);
        const SIM_Object *owner = src.myObjects.findObjectById(row->getObjectId());
        if (!owner)
            continue;
        for (unsigned k = 0; k < row->entries(); ++k)
        {
            SIM_Object *copy = createSubStepObject(*(*row)(k)->myObject, (*row)(k)->myTime);
            copy->setIsBaked(true);
            copy->copyCreationInfoFrom(owner);
        }
    }
}

void
SIM_SimulationState::clearBakedFlags()
{
    for (int r = (int)mySubSteps.entries() - 1; r >= 0; --r)
    {
        SIM_ObjectAtTimeArray *row = mySubSteps(r);
        for (int k = (int)row->entries() - 1; k >= 0; --k)
            (*row)(k)->myObject->setIsBaked(false);
    }
    for (int i = (int)myObjects.entries() - 1; i >= 0; --i)
        myObjects(i)->setIsBaked(false);
}

void
SIM_SimulationState::setObjectMetaObject(SIM_Object &object, SIM_MetaObject *meta) const
{
    object.setMetaObject(meta);
}

void
SIM_SimulationState::setObjectSolveState(SIM_Object &object,
                                         const SIM_Object::SIM_SolveState &s) const
{
    object.setSolveState(s);
}

void
SIM_SimulationState::setObjectsSolveState(const SIM_ObjectArray &objects,
                                          const SIM_Object::SIM_SolveState &s) const
{
    for (unsigned i = 0; i < objects.entries(); ++i)
        objects(i)->setSolveState(s);
}

void
SIM_SimulationState::incrementSolverReferenceCount(const SIM_Solver *solver) const
{
    if (solver)
        solver->incrementReferenceCount();
}

void
SIM_SimulationState::decrementSolverReferenceCount(const SIM_Solver *solver) const
{
    if (solver)
        solver->decrementReferenceCount();
}

// ---------------------------------------------------------------------------
// Meta-objects

void
SIM_SimulationState::combineMetaObjects(SIM_MetaObject *meta, SIM_MetaObjectArray &result) const
{
    bool restart = true;
    while (restart)
    {
        restart = false;
        SIM_ObjectArray &objects = meta->getObjects();
        for (unsigned i = 0; i < objects.entries(); ++i)
        {
            SIM_Object *o = objects(i);
            SIM_MetaObject *other = o->getMetaObject();
            if (other == meta)
                continue;
            if (!other)
            {
                o->setMetaObject(meta);
                continue;
            }
            for (unsigned k = 0; k < other->getObjects().entries(); ++k)
                other->getObjects()(k)->setMetaObject(meta);
            objects.merge(other->getObjects());
            int pos = result.find(other);
            if (pos >= 0)
                result.removeAt(pos);
            delete other;
            // The merge changed the array being walked, so the scan starts again from the first
            // object.
            restart = true;
            break;
        }
    }
}

// Folds source into target and deletes source. Objects, inputs and outputs move over, and links
// from other groups are redirected.
void
SIM_SimulationState::combineMetaObjects(SIM_MetaObject *target, SIM_MetaObject *source,
                                        SIM_MetaObjectArray &result) const
{
    for (unsigned k = 0; k < source->getObjects().entries(); ++k)
        source->getObjects()(k)->setMetaObject(target);
    target->getObjects().merge(source->getObjects());
    // The target is taken out of the source's links before they are merged, or it would become its
    // own input or output and look like a cycle.
    int pos = source->getInputs().find(target);
    if (pos >= 0)
        source->getInputs().removeAt(pos);
    target->getInputs().merge(source->getInputs());
    pos = source->getOutputs().find(target);
    if (pos >= 0)
        source->getOutputs().removeAt(pos);
    target->getOutputs().merge(source->getOutputs());
    pos = result.find(source);
    if (pos >= 0)
        result.removeAt(pos);
    for (unsigned i = 0; i < result.entries(); ++i)
    {
        SIM_MetaObject *m = result(i);
        for (SIM_MetaObjectArray *links : {&m->getInputs(), &m->getOutputs()})
        {
            int p = links->find(source);
            if (p >= 0)
            {
                links->removeAt(p);
                // Other groups now link to target instead; target itself just loses the link,
                // since it must not point at itself.
                if (m != target)
                    links->uniqueSortedInsert(target);
            }
        }
    }
    delete source;
}

// Walks the inputs depth first and numbers a group after all its inputs: if A feeds B, starting at
// B gives A 0 and B 1. Meeting a group that is still on the stack means a cycle and returns false.
// The stack flags are then left set along the path walked, which getMetaObjects reads to know what
// to merge.
bool
SIM_SimulationState::traverseMetaObjects(SIM_MetaObject *meta, int &counter) const
{
    if (meta->getOnStack())
        return false;
    meta->setOnStack(true);
    if (meta->getOrder() >= 0)
    {
        meta->setOnStack(false);
        return true;
    }
    for (unsigned i = 0; i < meta->getInputs().entries(); ++i)
        if (!traverseMetaObjects(meta->getInputs()(i), counter))
            return false;
    meta->setOrder(counter++);
    meta->setOnStack(false);
    return true;
}

// Groups objects that must be solved together and sorts the groups so that inputs come first. Each
// object's meta-object pointer should be null on entry, as step 5 leaves it; a leftover one would
// make step 2 pass the object by. The groups are allocated here and handed over through result.
void
SIM_SimulationState::getMetaObjects(SIM_MetaObjectArray &result) const
{
    // 1. Objects that affect each other through one relationship.
    for (unsigned r = 0; r < myRelationships.entries(); ++r)
    {
        const SIM_Relationship *rel = myRelationships(r);
        if (rel->getGroupEntries() <= 1 || rel->getAffGroupEntries() <= 1)
            continue;
        SIM_MetaObject *meta = new SIM_MetaObject();
        meta->getObjects() = rel->getGroup();
        // Only objects on both sides affect each other: group {1,2,3} with affectors {2,3,4}
        // leaves {2,3}.
        meta->getObjects().keepOnly(rel->getAffGroup());
        if (meta->getObjects().entries() > 1)
        {
            combineMetaObjects(meta, result);
            result.uniqueSortedInsert(meta);
        }
        else
            delete meta;
    }
    // 2. Every other object on its own.
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        if (myObjects(i)->getMetaObject())
            continue;
        SIM_MetaObject *meta = new SIM_MetaObject();
        meta->getObjects().append(myObjects(i));
        myObjects(i)->setMetaObject(meta);
        result.uniqueSortedInsert(meta);
    }
    // 3. Affectors feed the meta-objects they act on.
    for (unsigned r = 0; r < myRelationships.entries(); ++r)
    {
        const SIM_Relationship *rel = myRelationships(r);
        if (rel->getGroupEntries() < 1 || rel->getAffGroupEntries() < 1)
            continue;
        SIM_MetaObjectArray g, a;
        for (int i = 0; i < rel->getGroupEntries(); ++i)
            g.uniqueSortedInsert(rel->getGroupObject(i)->getMetaObject());
        for (int i = 0; i < rel->getAffGroupEntries(); ++i)
            a.uniqueSortedInsert(rel->getAffGroupObject(i)->getMetaObject());
        // Links each affecting group to each affected one, in both directions. A group that is on
        // both sides gets no link to itself, because the traversal would take that for a cycle.
        for (unsigned i = 0; i < a.entries(); ++i)
            for (unsigned j = 0; j < g.entries(); ++j)
                if (a(i) != g(j))
                {
                    g(j)->getInputs().uniqueSortedInsert(a(i));
                    a(i)->getOutputs().uniqueSortedInsert(g(j));
                }
    }
    // 4. Order inputs before outputs; merge what a cycle joins, and again.
    for (;;)
    {
        int counter = 0;
        bool failed = false;
        // Starts at groups that feed nothing and works up through their inputs. Groups in a closed
        // cycle all have outputs and may never be reached, which the counter check below detects.
        // If M1 and M2 feed only each other, the counter stays 0 against 2 groups, the second loop
        // flags both, and they merge into one.
        for (unsigned i = 0; i < result.entries() && !failed; ++i)
            if (result(i)->getOutputs().entries() == 0 && !traverseMetaObjects(result(i), counter))
                failed = true;
        // Also after a failure: a second cycle found here joins the merge.
        if (counter != (int)result.entries())
        {
            failed = true;
            for (unsigned i = 0; i < result.entries(); ++i)
                if (result(i)->getOrder() < 0 && !traverseMetaObjects(result(i), counter))
                    break;
        }
        if (!failed)
            break;
        std::vector<SIM_MetaObject *> flagged;
        for (unsigned i = 0; i < result.entries(); ++i)
        {
            // Numbers from the failed pass are void; left in place, they would make the next
            // traversal treat those groups as done.
            result(i)->setOrder(-1);
            if (result(i)->getOnStack())
            {
                flagged.push_back(result(i));
                result(i)->setOnStack(false);
            }
        }
        if (flagged.size() < 2)
        {
            // Nothing to merge: number what is left in id order.
            int n = 0;
            for (unsigned i = 0; i < result.entries(); ++i)
                result(i)->setOrder(n++);
            break;
        }
        // Each merge takes one group out of result, so repeating the passes must come to an end.
        // The first flagged group survives; the list is a separate vector because result shrinks
        // meanwhile.
        for (size_t k = 1; k < flagged.size(); ++k)
            combineMetaObjects(flagged[0], flagged[k], result);
    }
    // 5. Objects point at no meta-object outside the grouping.
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        myObjects(i)->setMetaObject(nullptr);
    // 6. Solve order.
    result.sortByOrder();
}

// ---------------------------------------------------------------------------
// Sub-step copies

SIM_ObjectAtTime *
SIM_SimulationState::createObjectAtTime(const SIM_Object &first, const SIM_Time &t1,
                                        const SIM_Object &second, const SIM_Time &t2,
                                        const SIM_Time &t) const
{
    SIM_Object *object = allocObject();
    object->copyObjectIdentifiers(first);
    if (t - t1 < -SIM_TIME_TOLERANCE)
        object->makeEqual(&first, SIM_SUBDATA_CLEAR_AND_SHARE);
    else if (t - t2 > SIM_TIME_TOLERANCE)
        object->makeEqual(&second, SIM_SUBDATA_CLEAR_AND_SHARE);
    else if ((fpreal32)std::fabs(t1 - t2) <= SIM_TIME_TOLERANCE)
        object->makeEqual(&first, SIM_SUBDATA_CLEAR_AND_SHARE);
    else
        object->interpolate(&first, &second, (fpreal32)((t - t1) / (t2 - t1)));
    object->copyCreationInfoFrom(&first);
    object->setSubStepCopyFromObject(myObjects.findObjectById(first.getObjectId()));
    return new SIM_ObjectAtTime(object, t);
}

// Files a copy of the object at time t and returns it. When one is already stored at that time,
// the new copy is freed and the stored one is returned, with its earlier contents.
SIM_Object *
SIM_SimulationState::createSubStepObject(const SIM_Object &object, const SIM_Time &t)
{
    SIM_Object *copy = allocObject();
    copy->copyObjectIdentifiers(object);
    copy->makeEqual(&object, SIM_SUBDATA_CLEAR_AND_SHARE);
    copy->copyCreationInfoFrom(&object);
    copy->setSubStepCopyFromObject(myObjects.findObjectById(object.getObjectId()));
    SIM_ObjectAtTime *record = new SIM_ObjectAtTime(copy, t);
    // A copy at a time already filed is not kept.
    if (!mySubSteps.addObjectAtTime(record))
    {
        deleteObjectAtTime(record);
        return fetchObjectAtTime(object, t);
    }
    return copy;
}

// Takes ownership of the record: if its time is already filed, the record and its object are
// freed, so the caller must not use them after this call.
void
SIM_SimulationState::addSubStepObject(SIM_ObjectAtTime *record)
{
    if (record && !mySubSteps.addObjectAtTime(record))
        deleteObjectAtTime(record);
}

// With allcopies, frees every copy filed under the object's id, and object may be the original.
// Otherwise object must be a copy itself: only the record holding that very pointer goes, and the
// pointer is dead afterwards.
void
SIM_SimulationState::removeSubStepObject(SIM_Object *object, bool allcopies)
{
    if (!object)
        return;
    SIM_ObjectAtTimeArray *row = mySubSteps.findRow(object->getObjectId());
    if (!row)
        return;
    if (allcopies)
    {
        for (int k = (int)row->entries() - 1; k >= 0; --k)
            deleteObjectAtTime((*row)(k));
        // The emptied row stays in place, so a later findRow may return a row without entries.
        row->entries(0);
        return;
    }
    for (int k = (int)row->entries() - 1; k >= 0; --k)
    {
        if ((*row)(k)->myObject == object)
        {
            SIM_ObjectAtTime *record = (*row)(k);
            row->removeAt(k);
            deleteObjectAtTime(record);
            return;
        }
    }
}

void
SIM_SimulationState::clearSubStepObjects()
{
    // Copies are freed through deleteObjectAtTime so that the engine unregisters each one; the
    // rows are emptied before they are deleted themselves.
    for (unsigned r = 0; r < mySubSteps.entries(); ++r)
    {
        SIM_ObjectAtTimeArray *row = mySubSteps(r);
        for (unsigned k = 0; k < row->entries(); ++k)
            deleteObjectAtTime((*row)(k));
        row->entries(0);
    }
    mySubSteps.deleteAllEntries();
}

void
SIM_SimulationState::deleteObjectAtTime(SIM_ObjectAtTime *record) const
{
    if (!record)
        return;
    if (record->myObject)
        freeObject(record->myObject);
    delete record;
}

SIM_Object *
SIM_SimulationState::fetchObjectAtTime(const SIM_Object &object, const SIM_Time &t) const
{
    const SIM_ObjectAtTimeArray *row = mySubSteps.findRow(object.getObjectId());
    if (!row)
        return nullptr;
    // A record without an object serves as the search key, since rows are searched by time.
    SIM_ObjectAtTime key(nullptr, t);
    int pos = row->find(&key);
    return pos >= 0 ? (*row)(pos)->myObject : nullptr;
}

// Finds the nearest copy later than t and moves t to its time. Copies within the tolerance count
// as being at t and are skipped. With copies at 1, 1.5 and 2, t = 1.5 gives the one at 2; from 2
// the answer is null and t becomes DBL_MAX. The scan relies on the row being in time order.
SIM_Object *
SIM_SimulationState::getFirstObjectAfter(const SIM_Object &object, SIM_Time &t) const
{
    const SIM_ObjectAtTimeArray *row = mySubSteps.findRow(object.getObjectId());
    for (unsigned k = 0; row && k < row->entries(); ++k)
        if ((*row)(k)->myTime - t > SIM_TIME_TOLERANCE)
        {
            t = (*row)(k)->myTime;
            return (*row)(k)->myObject;
        }
    t = DBL_MAX;
    return nullptr;
}

SIM_Object *
SIM_SimulationState::getFirstObjectBefore(const SIM_Object &object, SIM_Time &t) const
{
    const SIM_ObjectAtTimeArray *row = mySubSteps.findRow(object.getObjectId());
    // Mirrors the search above from the end of the row: t = 1.5 now gives the copy at 1. Without a
    // row, k starts at -1 and the loop is skipped.
    for (int k = row ? (int)row->entries() - 1 : -1; k >= 0; --k)
        if ((*row)(k)->myTime - t < -SIM_TIME_TOLERANCE)
        {
            t = (*row)(k)->myTime;
            return (*row)(k)->myObject;
        }
    t = -DBL_MAX;
    return nullptr;
}
