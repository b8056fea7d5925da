/*
 * Runs a simulation: it makes data through named factories, tracks the items by unique id, and
 * steps a cached state forward to an asked time. setSimulationTime decides whether to reset, then
 * repeats doSimulationStep; a step advances the cache, solves the objects group by group, and ends
 * with queued saves and hint checks. Factories are registered first and deleted last, because data
 * can only be deleted through them. Many const methods still change bookkeeping, such as the
 * live-data table and the memory total.
 */
#include "SIM_Engine.h"

#include "OP_Director.h"
#include "OP_Node.h"
#include "SIM_BaseCache.h"
#include "SIM_ConstObjectArray.h"
#include "SIM_Data.h"
#include "SIM_DataFactory.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DataFilterRootData.h"
#include "SIM_DataHint.h"
#include "SIM_MetaObject.h"
#include "SIM_MetaObjectArray.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_Relationship.h"
#include "SIM_RelationshipArray.h"
#include "SIM_RootDataId.h"
#include "SIM_SaveCommand.h"
#include "SIM_SimulationState.h"
#include "SIM_SolveBlock.h"
#include "SIM_Solver.h"
#include "FS_Reader.h"
#include "UT_Guid.h"
#include "UT_GuidHash.h"
#include "UT_Hash_Ptr.h"
#include "UT_IStream.h"
#include "UT_IntArray.h"
#include "UT_Interrupt.h"
#include "UT_Performance.h"
#include "UT_StringArray.h"
#include "UT_WorkBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Base-type name to the type names that derive from it, built once.
UT_SymbolTable &
dataTypeRequests()
{
    // Kept for the life of the process, like the lists it holds.
    static UT_SymbolTable *theDataTypeRequests = new UT_SymbolTable();
    return *theDataTypeRequests;
}

int
collectFactoryName(UT_Thing &, const char *key, void *data)
{
    static_cast<UT_StringArray *>(data)->append(key);
    return 1;
}

int
collectFactory(UT_Thing &value, const char *, void *data)
{
    static_cast<UT_PtrArray<SIM_DataFactory *> *>(data)->append(
        value.asPointer<SIM_DataFactory>());
    return 1;
}

// Copies the live items into an array, so that callers can delete them without changing the table
// during a walk.
int
collectLiveData(UT_Thing &value, const UT_Hash &, void *data)
{
    static_cast<UT_PtrArray<SIM_Data *> *>(data)->append(value.asPointer<SIM_Data>());
    return 1;
}

// Orders nodes by address, which is enough to search the interest array.
int
compareNodes(OP_Node *const *a, OP_Node *const *b)
{
    return UTcomparePointers(*a, *b);
}

} // namespace

// A feedback iteration of -1 means that no solve is running, and a creator id of -1 that no
// creator is set. myNeedsFirstReset makes the first setSimulationTime reset whatever its arguments
// say.
SIM_Engine::SIM_Engine(OP_Node *owner)
    : myBaseCache(nullptr), myTimeStep(1.0 / 30.0), myOwner(owner), myMaxFeedbackIterations(10),
      myFeedbackIteration(-1), myCurrentCreatorId(-1), myCurrentCreatorIndex(-1),
      myInterests(compareNodes), myMemoryTotal(0), myNumUnheld(0), myLiveDataChanges(0), myProvideDataHints(true),
      myNeedsFirstReset(true), myInterrupted(false)
{
    myLiveData.useOrderedLists(true);
    // A creator may be removed while it runs; walk a copy.
    UT_PtrArray<SIM_DataFactoryCreator *> creators(getCreators());
    for (unsigned i = 0; i < creators.entries(); ++i)
        creators(i)->createDataFactory(this);
    myCache.setEngine(this);
    myBaseCache = new SIM_BaseCache(this);
}

SIM_Engine::~SIM_Engine()
{
    delete myBaseCache;
    myBaseCache = nullptr;
    // Saves still queued at this point are dropped unwritten.
    for (unsigned i = 0; i < myPendingSaves.entries(); ++i)
        delete myPendingSaves(i);
    myPendingSaves.entries(0);
    removeAllOPInterests();
    // Every state, the initial one too, goes while the factories that made
    // their data are still here.
    myCache.releaseAllStates();
    releaseUnheldData();
    deleteFactories();
}

// ---------------------------------------------------------------------------
// Registration

UT_PtrArray<SIM_DataFactoryCreator *> &
SIM_Engine::getCreators()
{
    // Allocated on first use and never freed, so static objects can add or remove creators at any
    // point of start-up or exit.
    static UT_PtrArray<SIM_DataFactoryCreator *> *theCreators =
        new UT_PtrArray<SIM_DataFactoryCreator *>();
    return *theCreators;
}

void
SIM_Engine::addDataFactoryCreator(SIM_DataFactoryCreator *creator)
{
    getCreators().append(creator);
}

void
SIM_Engine::removeDataFactoryCreator(SIM_DataFactoryCreator *creator)
{
    UT_PtrArray<SIM_DataFactoryCreator *> &list = getCreators();
    // Runs downwards so that a removal does not shift entries still to be checked.
    for (int i = (int)list.entries() - 1; i >= 0; --i)
        if (list(i) == creator)
            list.removeAt(i);
}

// Takes ownership in every case, so the caller must not use the pointer after a refusal. The check
// goes through getDataFactory, so a name that is an alias of a registered type counts as taken
// too.
void
SIM_Engine::addDataFactory(SIM_DataFactory *factory)
{
    if (!factory)
        return;
    if (getDataFactory(factory->getDataType()))
    {
        // Refused: the first registration of a name wins.
        delete factory;
        return;
    }
    myFactories.addSymbol(factory->getDataType().nonNullBuffer(), UT_Thing(factory));
}

// A registered name goes before an alias of the same name. An alias is followed one step only: if
// it leads to another alias, the result is null.
const SIM_DataFactory *
SIM_Engine::getDataFactory(const char *datatype) const
{
    if (!datatype)
        return nullptr;
    UT_Thing value;
    if (myFactories.findSymbol(datatype, &value))
        return value.asPointer<SIM_DataFactory>();
    const char *real = SIM_DataHint::getDataTypeFromAlias(datatype);
    if (real && *real && myFactories.findSymbol(real, &value))
        return value.asPointer<SIM_DataFactory>();
    return nullptr;
}

SIM_Data *
SIM_Engine::newData(const char *datatype) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->newData() : nullptr;
}

SIM_Data *
SIM_Engine::newData(const char *datatype, const UT_Guid &id) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->newData(id) : nullptr;
}

// The factory is looked up by the item's type, so the destructor of the right class runs. When no
// factory has that type, the item is left as it is.
void
SIM_Engine::deleteData(SIM_Data *data) const
{
    if (!data)
        return;
    const SIM_DataFactory *factory = getDataFactory(data->getDataType());
    if (factory)
        factory->deleteData(data);
}

const char *
SIM_Engine::getDescription(const char *datatype) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->getDescription().nonNullBuffer() : nullptr;
}

const SIM_DopDescription *
SIM_Engine::getDopDescription(const char *datatype) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->getDopDescription() : nullptr;
}

// With no base type, lists all registered types. Otherwise one sample per factory is made and
// asked for its type, and the list is kept under the base type. Kept lists are shared by all
// engines and not rebuilt, so they reflect the factories of the engine that asked first.
void
SIM_Engine::getDataTypes(UT_StringArray &result, const char *basetype) const
{
    if (!basetype || !*basetype)
    {
        result.clear();
        myFactories.traverseConst(collectFactoryName, &result);
        return;
    }
    UT_SymbolTable &requests = dataTypeRequests();
    UT_Thing value;
    if (!requests.findSymbol(basetype, &value))
    {
        UT_StringArray *list = new UT_StringArray();
        UT_PtrArray<SIM_DataFactory *> factories;
        myFactories.traverseConst(collectFactory, &factories);
        for (unsigned i = 0; i < factories.entries(); ++i)
        {
            SIM_Data *sample = factories(i)->newData();
            if (!sample)
                continue;
            if (sample->getIsOfType(basetype))
                list->append(factories(i)->getDataType());
            // The sample goes back to the factory that made it, before the next one is made.
            factories(i)->deleteData(sample);
        }
        value = UT_Thing(list);
        requests.addSymbol(basetype, value);
    }
    result = *value.asPointer<UT_StringArray>();
}

void
SIM_Engine::getDataTypeSources(UT_StringArray &types, UT_StringArray &sources) const
{
    types.clear();
    sources.clear();
    myFactories.traverseConst(collectFactoryName, &types);
    // Sorted before the sources are looked up, so that both arrays line up by index.
    types.sort(true, true);
    for (int i = 0; i < types.entries(); ++i)
    {
        const SIM_DataFactory *factory = getDataFactory(types(i));
        sources.append(factory ? factory->getSource() : "");
    }
}

// Call this only when the data are gone, since deleteData does nothing without a factory. The
// table is emptied before the factories die, so no lookup can reach a deleted one.
void
SIM_Engine::deleteFactories()
{
    UT_PtrArray<SIM_DataFactory *> factories;
    myFactories.traverseConst(collectFactory, &factories);
    myFactories.clear();
    for (unsigned i = 0; i < factories.entries(); ++i)
        delete factories(i);
}

// ---------------------------------------------------------------------------
// Live data

void
SIM_Engine::registerNewData(SIM_Data *data) const
{
    // An id given again replaces what the table held under it.
    if (myLiveData.addSymbol(UT_GuidHash(data->getUniqueId()), UT_Thing(data)) != 1)
        ++myLiveDataChanges;
    // The size is not asked for here. The item adds nothing to myMemoryTotal until
    // getTotalMemorySize works off the backlog.
    addToBacklog(data);
    // Items without references are counted, which lets purgeUnusedData return at once when there
    // are none. Root data stay out of the count because the purge passes them over.
    if (data->getReferenceCount() <= 0 && !data->myIsUnheld && !isRootData(data))
    {
        data->myIsUnheld = true;
        ++myNumUnheld;
    }
}

bool
SIM_Engine::isRootData(const SIM_Data *data)
{
    // A factory makes items of one kind: asked once per factory.
    const SIM_DataFactory *factory = data->getFactory();
    // Without a factory there is nowhere to keep the answer, so the cast is tried on each call.
    if (!factory)
        return SIM_Data::castConstPointerToType(data, "SIM_RootData") != nullptr;
    // A value below zero means not asked yet; afterwards it is 1 or 0.
    if (factory->myMakesRootData < 0)
        factory->myMakesRootData =
            SIM_Data::castConstPointerToType(data, "SIM_RootData") != nullptr ? 1 : 0;
    return factory->myMakesRootData > 0;
}

// Counterpart of noteHeldData. The flag on the item lets either be called repeatedly while
// myNumUnheld moves by one per real change.
void
SIM_Engine::noteUnheldData(const SIM_Data *data) const
{
    if (data->myIsUnheld || data->getReferenceCount() > 0 || isRootData(data))
        return;
    // Only items in the table count.
    UT_Thing value;
    // The pointer is compared as well, because the id may by now lead to another item registered
    // under it.
    if (!myLiveData.findSymbol(UT_GuidHash(data->getUniqueId()), &value) ||
        value.asPointer<SIM_Data>() != data)
        return;
    data->myIsUnheld = true;
    ++myNumUnheld;
}

void
SIM_Engine::noteHeldData(const SIM_Data *data) const
{
    if (!data->myIsUnheld)
        return;
    data->myIsUnheld = false;
    --myNumUnheld;
}

// myBacklogSlot is the item's index in myMemoryBacklog, or -1 outside it, which allows removal
// without a search.
void
SIM_Engine::addToBacklog(const SIM_Data *data) const
{
    // An item is in the backlog once, however often it is added.
    if (data->myBacklogSlot >= 0)
        return;
    data->myBacklogSlot = (int)myMemoryBacklog.size();
    myMemoryBacklog.push_back(data);
}

// Returns whether the item was waiting, that is, whether its size was still missing from the
// total. Removing A from [A, B, C] moves C to slot 0 and leaves [C, B]. The item's own slot is
// reset last: when it is itself the last entry, the lines before write its slot again.
bool
SIM_Engine::removeFromBacklog(const SIM_Data *data) const
{
    const int slot = data->myBacklogSlot;
    if (slot < 0)
        return false;
    // The last item takes the freed place.
    const SIM_Data *last = myMemoryBacklog.back();
    myMemoryBacklog[(size_t)slot] = last;
    last->myBacklogSlot = slot;
    myMemoryBacklog.pop_back();
    data->myBacklogSlot = -1;
    return true;
}

// count is the number of items about to be registered. The backlog needs that room on top of what
// it holds, since each new item joins it.
void
SIM_Engine::reserveNewData(int64 count) const
{
    myLiveData.reserve(count);
    if (count > 0)
        myMemoryBacklog.reserve(myMemoryBacklog.size() + (size_t)count);
}

// Undoes registerNewData. An item in the backlog has no share in the total, so its size is
// subtracted only when it was not waiting there. At this point getMemorySize must still give the
// size that was once added, or the total drifts.
void
SIM_Engine::unregisterDeletedData(SIM_Data *data) const
{
    noteHeldData(data);
    if (!removeFromBacklog(data))
        myMemoryTotal -= data->getMemorySize();
    myLiveData.deleteSymbol(UT_GuidHash(data->getUniqueId()));
    ++myLiveDataChanges;
}

SIM_Data *
SIM_Engine::getDataWithId(const UT_Guid &id) const
{
    UT_Thing value;
    if (myLiveData.findSymbol(UT_GuidHash(id), &value))
        return value.asPointer<SIM_Data>();
    return nullptr;
}

void
SIM_Engine::prefetchDataWithId(const UT_Guid &id, bool chain) const
{
    myLiveData.prefetch(UT_GuidHash(id), chain);
}

const SIM_Data *
SIM_Engine::getConstDataWithId(const UT_Guid &id) const
{
    return getDataWithId(id);
}

// The old id is read from the item, so this has to run before the item takes the new one.
void
SIM_Engine::changeDataUniqueId(const SIM_Data *data, const UT_Guid &newid) const
{
    myLiveData.moveSymbol(UT_GuidHash(data->getUniqueId()), UT_GuidHash(newid));
    ++myLiveDataChanges;
}

// Takes the item's share out of the total and queues it to be measured again. The size read here
// must be the one once added, so call this before the item reports a new size. An item already in
// the backlog has no share to take out.
void
SIM_Engine::setNeedsToRecalculateMemorySize(const SIM_Data *data) const
{
    if (!data || data->myBacklogSlot >= 0)
        return;
    myMemoryTotal -= data->getMemorySize();
    addToBacklog(data);
}

int64
SIM_Engine::getTotalMemorySize() const
{
    if (!myMemoryBacklog.empty())
    {
        // The index loop reads the length on each pass, so it stays valid if measuring an item
        // queues another. Slots are reset only after all are measured, which keeps an item from
        // being queued and counted twice.
        for (size_t i = 0; i < myMemoryBacklog.size(); ++i)
            myMemoryTotal += myMemoryBacklog[i]->getMemorySize();
        for (const SIM_Data *d : myMemoryBacklog)
            d->myBacklogSlot = -1;
        myMemoryBacklog.clear();
    }
    // A flat 36 per live entry comes on top of the items' own sizes: 1000 entries add 36000.
    return myMemoryTotal + 36 * (int64)myLiveData.entries();
}

int
SIM_Engine::getNumLiveData() const
{
    return myLiveData.entries();
}

// Makes a single pass: items that become unused through these deletions wait for the next call.
// releaseUnheldData repeats until nothing more goes.
void
SIM_Engine::purgeUnusedData() const
{
    // Nothing to find.
    if (myNumUnheld == 0)
        return;
    // The table is walked as it stands, so that room a load reserved is
    // not given back here; the unused items are then put in the order of
    // a full walk, and deleted last first as before.
    UT_PtrArray<SIM_Data *> all;
    myLiveData.traverseAsIs(collectLiveData, &all);
    std::vector<SIM_Data *> unused;
    // The walk meets the items in no order of memory: they are fetched ahead.
    const unsigned ahead = 8;
    for (unsigned i = 0; i < all.entries(); ++i)
    {
        if (i + ahead < all.entries())
            all(i + ahead)->prefetch();
        if (all(i)->getReferenceCount() == 0 &&
            !SIM_Data::castConstPointerToType(all(i), "SIM_RootData"))
            unused.push_back(all(i));
    }
    std::sort(unused.begin(), unused.end(), [this](const SIM_Data *a, const SIM_Data *b) {
        return myLiveData.walksBefore(UT_GuidHash(a->getUniqueId()), UT_GuidHash(b->getUniqueId()));
    });
    // The test comes before the decrement takes effect in the body, so the unsigned index runs
    // from the last item to 0 and an empty list is skipped.
    for (size_t i = unused.size(); i-- > 0;)
        deleteData(unused[i]);
}

// Used at shutdown. Deleting an item can drop the last reference to its sub-data, which then turn
// up as unheld in the next pass, so passes repeat. Root data are not spared here, unlike in
// purgeUnusedData.
void
SIM_Engine::releaseUnheldData()
{
    for (;;)
    {
        UT_PtrArray<SIM_Data *> all;
        myLiveData.traverseConst(collectLiveData, &all);
        UT_PtrArray<SIM_Data *> unused;
        for (unsigned i = 0; i < all.entries(); ++i)
            if (all(i)->getReferenceCount() <= 0)
                unused.append(all(i));
        if (unused.entries() == 0)
            break;
        // Deleting one item only releases its sub-data, which are held
        // and so not in the list.
        for (int i = (int)unused.entries() - 1; i >= 0; --i)
            deleteData(unused(i));
        // A pass that leaves the number of live entries as it was ends the loop. Otherwise items
        // that deleteData cannot delete, for want of a factory, would keep it running forever.
        if (myLiveData.entries() == (int)all.entries())
            break;
    }
}

// Appends to the array without clearing it first.
void
SIM_Engine::getSelection(UT_PtrArray<const SIM_Data *> &selection) const
{
    UT_PtrArray<SIM_Data *> all;
    myLiveData.traverseConst(collectLiveData, &all);
    for (unsigned i = 0; i < all.entries(); ++i)
        if (all(i)->getIsSelected())
            selection.append(all(i));
}

void
SIM_Engine::clearSelection() const
{
    UT_PtrArray<SIM_Data *> all;
    myLiveData.traverseConst(collectLiveData, &all);
    for (unsigned i = 0; i < all.entries(); ++i)
        all(i)->setIsSelected(false);
}

// ---------------------------------------------------------------------------
// Owner, interests, errors

const UT_String &
SIM_Engine::getOwnerFullPath() const
{
    // The path is asked for again on each call while there is an owner, so a changed path is
    // picked up. The returned reference is to a member that the next call writes over.
    if (myOwner)
        myOwner->getFullPath(myOwnerFullPath);
    return myOwnerFullPath;
}

// A node is registered once, however often it is added. The sorted array serves both to spot
// duplicates and as the record by which removeAllOPInterests finds the nodes again.
void
SIM_Engine::addOPInterest(OP_Node *node) const
{
    if (!node || myInterests.find(node) >= 0)
        return;
    myInterests.uniqueSortedInsert(node);
    node->addOpInterest(const_cast<SIM_Engine *>(this), &SIM_Engine::handleExternalNodeChange);
}

// Each listed node holds a callback with this engine's address, so the callbacks must be withdrawn
// before the engine goes away.
void
SIM_Engine::removeAllOPInterests() const
{
    for (unsigned i = 0; i < myInterests.entries(); ++i)
        myInterests(i)->removeOpInterest(const_cast<SIM_Engine *>(this),
                                         &SIM_Engine::handleExternalNodeChange);
    myInterests.entries(0);
}

void
SIM_Engine::handleExternalNodeChange(OP_Node *node, void *engine, OP_EventType type, void *data)
{
    // The node hands back the pointer given in addOPInterest, which is this engine; the call goes
    // on to the member of the same name.
    static_cast<SIM_Engine *>(engine)->handleExternalNodeChange(node, type, data);
}

void
SIM_Engine::handleExternalNodeChange(OP_Node *node, OP_EventType type, void *data)
{
    // The subclass hears of the event first, while a deleted node is still listed. The node then
    // leaves the array, so that removeAllOPInterests does not later call into a node that is gone.
    handleExternalNodeChangeSubclass(node, type, data);
    if (type == OP_NODE_DELETED)
    {
        node->removeOpInterest(this, &SIM_Engine::handleExternalNodeChange);
        int i = myInterests.find(node);
        if (i >= 0)
            myInterests.removeAt(i);
    }
}

void
SIM_Engine::handleExternalNodeChangeSubclass(OP_Node *, OP_EventType, void *)
{
}

void
SIM_Engine::addError(const SIM_RootData *root, const SIM_Data *data, int code, const char *msg,
                     UT_ErrorSeverity severity) const
{
    addErrorSubclass(root, data, code, msg, severity);
}

// Does nothing here, so errors are dropped unless a subclass reports them.
void
SIM_Engine::addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *,
                             UT_ErrorSeverity) const
{
}

// ---------------------------------------------------------------------------
// Hooks

void
SIM_Engine::preSimulationStep()
{
    getSimulationObjects().clearBakedFlags();
}

// The order matters: the cache closes the step first, so queued saves run only once all objects of
// the step are solved. The hint check comes last and only adds warnings.
void
SIM_Engine::postSimulationStep()
{
    myCache.postSimulationStep();
    runPendingSaves();
    if (myProvideDataHints)
        SIM_DataHint::verifySimulationData(*this);
}

void
SIM_Engine::clearReferencesToMostRecentState()
{
}

void
SIM_Engine::objectCreated(SIM_Object *)
{
}

void
SIM_Engine::objectRemoved(SIM_Object *)
{
}

// ---------------------------------------------------------------------------
// Time and stepping

namespace
{
// t lies more than the tolerance after ref.
bool
timeAfter(const SIM_Time &t, const SIM_Time &ref)
{
    // A time within the tolerance counts as reached, so rounding in the summed steps does not
    // cause an extra step.
    return t - ref > SIM_TIME_TOLERANCE;
}
} // namespace

SIM_Time
SIM_Engine::getSimulationTime() const
{
    return myCache.getCurrentTime();
}

SIM_Time
SIM_Engine::getEarliestCacheTime() const
{
    return myCache.getEarliestTime();
}

int
SIM_Engine::getSimulationFrame(const SIM_Time &t) const
{
    const fpreal32 steps = (fpreal32)(t / myTimeStep);
    return (int)std::floor(steps + 0.5f) + 1;
}

SIM_Time
SIM_Engine::getSimulationTime(int frame) const
{
    // Frame 3 with a time step of 0.5 gives (3 - 1) * 0.5 = 1.0, which getSimulationFrame turns
    // back into 3.
    return (SIM_Time)(fpreal32)(frame - 1) * myTimeStep;
}

const SIM_CacheOptions &
SIM_Engine::getCacheOptions() const
{
    return myCache.getCacheOptions();
}

void
SIM_Engine::setCacheOptions(const SIM_CacheOptions &options)
{
    myCache.setCacheOptions(options);
}

const SIM_SimulationState &
SIM_Engine::getSimulationObjects() const
{
    return myCache.getCurrentSimulationObjects();
}

SIM_SimulationState &
SIM_Engine::getSimulationObjects()
{
    return myCache.getCurrentSimulationObjects();
}

// Works in three stages: decide whether the cached history still holds, let the cache move to t,
// then step forward for whatever time is left. When the cache already delivers t or a later time,
// no step is run. An interrupt leaves myInterrupted set for the next call to deal with.
void
SIM_Engine::setSimulationTime(const SIM_Time &t, bool inputschanged, bool forcereset)
{
    // The last run was cut short, so its results are treated like those of changed inputs.
    if (myInterrupted)
    {
        inputschanged = true;
        myInterrupted = false;
    }
    if (forcereset || myNeedsFirstReset)
    {
        resetSimulation();
        myNeedsFirstReset = false;
    }
    else if (inputschanged)
    {
        // A target before the earliest cached time has nothing to start from, so it needs a full
        // reset. For a later target, it is enough to drop what lies after the current time, and a
        // reset follows only if deleteAfterTime returns false.
        if (t - getEarliestCacheTime() < -SIM_TIME_TOLERANCE)
        {
            resetSimulation();
            myNeedsFirstReset = false;
        }
        else if (!myCache.deleteAfterTime(getSimulationTime()))
            resetSimulation();
    }
    // A spilled state that could not be read back leaves nothing to go on
    // from but a fresh start.
    if (myCache.getNeedsReset())
    {
        myCache.clearNeedsReset();
        resetSimulation();
    }
    // The reset itself may have been interrupted. The flag stays set, so the next call takes the
    // inputs as changed.
    if (myInterrupted)
        return;
    if (SIMtimesEqual(t, getSimulationTime()))
        return;
    myCache.setCurrentTime(t);
    // The move to t can ask for a reset as well, so the flag is checked a second time.
    if (myCache.getNeedsReset())
    {
        myCache.clearNeedsReset();
        resetSimulation();
        if (myInterrupted)
            return;
    }
    if (!timeAfter(t, getSimulationTime()))
        return;
    UT_Interrupt *boss = UTgetInterrupt();
    if (boss->opStart("DOP Network Cook"))
    {
        // The interrupt is polled between steps, so each call that gets here runs at least one
        // step.
        while (timeAfter(t, getSimulationTime()))
        {
            doSimulationStep(false);
            if (boss->opInterrupt(-1))
            {
                myInterrupted = true;
                break;
            }
        }
    }
    boss->opEnd(-1);
}

// When an initial state is set in the cache options, no reset step is run after the clearing.
// Otherwise one step is solved at the start time, without advancing the cache.
void
SIM_Engine::resetSimulation()
{
    UT_Interrupt *boss = UTgetInterrupt();
    boss->opStart("DOP Network Reset");
    clearSimulation();
    if (!myCache.getCacheOptions().getInitialState().isstring())
        doSimulationStep(true);
    if (boss->opInterrupt(-1))
        myInterrupted = true;
    boss->opEnd(-1);
}

void
SIM_Engine::clearSimulation()
{
    // Interests belong to the run being thrown away; nodes are added again through addOPInterest
    // as they are used.
    removeAllOPInterests();
    myCache.clear();
}

// Runs one step from start to end: advance, mark all objects unsolved, call the hook before the
// step, solve each group, call the hook after it. A reset step leaves out the advance and so
// solves at the current time.
void
SIM_Engine::doSimulationStep(bool resetstep)
{
    const SIM_Time timestep = getTimeStep();
    UT_Performance *perf = UTgetPerformance();
    bool event = false;
    if (perf && perf->isRecordingCookEvents())
    {
        char info[64];
        std::snprintf(info, sizeof(info), "Time %g", (double)(fpreal32)getSimulationTime());
        perf->startEvent("DOP Cook", getOwnerFullPath().nonNullBuffer(), info, -1);
        event = true;
    }
    // Comes before the state is fetched, because advancing may put another state in the current
    // place.
    if (!resetstep)
        myCache.cacheAndAdvance();
    SIM_SimulationState &state = getSimulationObjects();
    state.setObjectsSolveState(state.getObjects(), SIM_Object::SIM_SOLVESTATE_NOTSOLVED);
    preSimulationStep();
    // Starts the step with no creator set, as in the constructor, so nothing is carried over from
    // the step before.
    setCreatorInfo(-1, -1);
    SIM_MetaObjectArray metas;
    getSimulationObjects().getMetaObjects(metas);
    // getMetaObjects hands the groups over to the caller, so each is deleted once it is solved.
    for (unsigned i = 0; i < metas.entries(); ++i)
    {
        doSimulationStepForMetaObject(*metas(i), timestep);
        delete metas(i);
    }
    postSimulationStep();
    if (event)
        perf->stopEvent();
}

// ---------------------------------------------------------------------------
// Solving one meta-object

void
SIM_Engine::doSimulationStepForMetaObject(SIM_MetaObject &meta, const SIM_Time &timestep)
{
    SIM_SimulationState &state = getSimulationObjects();
    const SIM_Time now = getSimulationTime();
    UT_PtrArray<SIM_SolveBlock *> blocks;

    for (int i = 0; i < meta.entries(); ++i)
    {
        SIM_Object *object = meta(i);
        // Static objects count as done at once and join no block. They leave the loop before the
        // removal below, so their impact and feedback data stay.
        if (object->getIsStatic())
        {
            state.setObjectSolveState(*object, SIM_Object::SIM_SOLVESTATE_DONE);
            continue;
        }
        // Results of the last step are removed, so that only what this solve records is left.
        object->removeNamedSubData("Impacts");
        object->removeNamedSubData("Feedback");
        // An object is new when it was created at the current time, unless it asks to be solved in
        // its first frame. New and existing objects reach the solver in separate lists.
        const bool isnew = !object->getSolveFirstFrame() &&
                           SIMtimesEqual(object->getCreationTime(), now);
        const SIM_Solver *solver = object->getSolver();
        SIM_SolveBlock *block = nullptr;
        for (unsigned b = 0; b < blocks.entries() && !block; ++b)
            if (!blocks(b)->getSolver() || blocks(b)->getSolver() == solver)
                block = blocks(b);
        if (!block)
        {
            block = new SIM_SolveBlock(solver);
            blocks.append(block);
        }
        if (isnew)
            block->getNewObjects().append(object);
        else
            block->getObjects().append(object);
    }

    // Keeps the solvers alive even if solving drops the data that refer to them. The loop at the
    // end gives back each count.
    for (unsigned b = 0; b < blocks.entries(); ++b)
        if (SIM_Solver *solver = blocks(b)->getNonConstSolver())
            state.incrementSolverReferenceCount(solver);

    UT_Performance *perf = UTgetPerformance();
    bool event = false;
    if (perf && perf->isRecordingCookEvents())
    {
        UT_WorkBuffer list;
        meta.getObjectList(list, 128);
        perf->startEvent("DOP Solve Objects", getOwnerFullPath().nonNullBuffer(),
                         list.buffer() ? list.buffer() : "", -1);
        event = true;
    }

    UT_Interrupt *boss = UTgetInterrupt();
    const bool opened = boss->opStart("Solving Simulation Objects") != 0;
    myFeedbackIteration = 0;
    // When the operation is refused, solving is skipped, but the clean-up below still runs.
    if (opened)
    {
        const bool several = blocks.entries() > 1;
        SIM_ObjectArray feedback;
        bool interrupted = false;
        while (myFeedbackIteration < myMaxFeedbackIterations)
        {
            SIM_SimulationState *snapshot = nullptr;
            // With several solvers, the objects are copied as they stand before the round, so that
            // the round can be run again from the same start with more feedback known.
            if (several)
            {
                snapshot = new SIM_SimulationState(this);
                snapshot->copyObjectsFromState(state, meta.getObjectArray());
            }
            // Starts empty in each round and grows by the objects of the blocks already run. With
            // blocks A, B and C, the solver of C gets the objects of A and B, and the solver of A
            // gets none.
            feedback.entries(0);
            for (unsigned b = 0; b < blocks.entries() && !interrupted; ++b)
            {
                SIM_SolveBlock *block = blocks(b);
                if (b > 0)
                {
                    feedback.merge(blocks(b - 1)->getObjects());
                    feedback.merge(blocks(b - 1)->getNewObjects());
                }
                SIM_Solver *solver = block->getNonConstSolver();
                if (solver)
                {
                    const int requested = solver->getRequestedCache();
                    // Only a warning: the solver asks for cached history while the cache is off,
                    // and is still run.
                    if (requested > 0 && !getCacheOptions().getIsCacheEnabled())
                    {
                        char msg[32];
                        std::snprintf(msg, sizeof(msg), "%d", requested);
                        addError(nullptr, solver, 1, msg, UT_ERROR_WARNING);
                    }
                    if (block->getObjects().entries() > 0 || block->getNewObjects().entries() > 0)
                    {
                        // Cleared before the solve, because the objects are about to change.
                        myCache.clearInterpolatedObjects(block->getObjects());
                        myCache.clearInterpolatedObjects(block->getNewObjects());
                        state.setObjectsSolveState(block->getObjects(),
                                                   SIM_Object::SIM_SOLVESTATE_SOLVING);
                        state.setObjectsSolveState(block->getNewObjects(),
                                                   SIM_Object::SIM_SOLVESTATE_SOLVING);
                        solver->solveObjects(*this, block->getObjects(), block->getNewObjects(),
                                             feedback, timestep);
                        SIM_ObjectSolveInfo::clearAllSolveInfo();
                        // Not marked done yet, since another round may solve them again. The done
                        // mark is set after the rounds.
                        state.setObjectsSolveState(block->getObjects(),
                                                   SIM_Object::SIM_SOLVESTATE_SOLVEDONCE);
                        state.setObjectsSolveState(block->getNewObjects(),
                                                   SIM_Object::SIM_SOLVESTATE_SOLVEDONCE);
                    }
                }
                if (boss->opInterrupt(-1))
                    interrupted = true;
            }

            bool grew = false;
            if (several)
            {
                // The result of the last allowed round has to stand, so nothing is rewound after
                // it. With a limit of 10, rounds 0 to 8 may lead to another one and round 9 may
                // not.
                if (myFeedbackIteration < myMaxFeedbackIterations - 1)
                {
                    SIM_ObjectArray changed;
                    // All objects are asked before impacts are passed on, so that changed is
                    // complete when the second loop uses it. Each is compared with its copy from
                    // before the round, found by object id.
                    for (int i = 0; i < meta.entries(); ++i)
                    {
                        SIM_Object *object = meta(i);
                        SIM_Object *copy =
                            snapshot->getObjects().findObjectById(object->getObjectId());
                        if (object->passGrownFeedback(copy))
                        {
                            changed.uniqueSortedInsert(object);
                            grew = true;
                        }
                    }
                    if (grew)
                    {
                        for (int i = 0; i < meta.entries(); ++i)
                        {
                            SIM_Object *object = meta(i);
                            SIM_Object *copy =
                                snapshot->getObjects().findObjectById(object->getObjectId());
                            object->passImpactsForAffectors(copy, changed);
                        }
                        // Puts the objects back to where the round began. The snapshot by now
                        // carries the feedback and impacts just passed to it, so the next round
                        // starts with them.
                        state.copyObjectsFromState(*snapshot, meta.getObjectArray());
                    }
                }
                delete snapshot;
            }
            // Counted before the exits, so the loop condition sees the number of rounds run.
            // Without growth a further round would have nothing new to work with.
            ++myFeedbackIteration;
            if (interrupted || !several || !grew)
                break;
        }
    }
    // Shows again that no solve is running.
    myFeedbackIteration = -1;
    if (event)
        perf->stopEvent();
    // Also runs after a refused or interrupted solve, so each solver count is given back and each
    // object in a block ends as done.
    for (unsigned b = 0; b < blocks.entries(); ++b)
    {
        SIM_SolveBlock *block = blocks(b);
        if (SIM_Solver *solver = block->getNonConstSolver())
            state.decrementSolverReferenceCount(solver);
        state.setObjectsSolveState(block->getObjects(), SIM_Object::SIM_SOLVESTATE_DONE);
        state.setObjectsSolveState(block->getNewObjects(), SIM_Object::SIM_SOLVESTATE_DONE);
        delete block;
    }
    boss->opEnd(-1);
}

// ---------------------------------------------------------------------------
// Objects at other times

const SIM_Object *
SIM_Engine::getObjectAtTime(const SIM_Object &object, const SIM_Time &t,
                            bool allowinterpolation) const
{
    return myCache.getObjectAtTime(object, t, allowinterpolation);
}

SIM_Object *
SIM_Engine::getAffectorAtTime(SIM_Object &object, const SIM_Time &t, bool allowinterpolation) const
{
    return myCache.getAffectorAtTime(object, t, allowinterpolation);
}

SIM_Object *
SIM_Engine::createSubStepObject(const SIM_Object &object, const SIM_Time &t) const
{
    return myCache.createSubStepObject(object, t);
}

void
SIM_Engine::removeSubStepObject(SIM_Object *object, bool allcopies) const
{
    myCache.getCurrentSimulationObjects().removeSubStepObject(object, allcopies);
}

// ---------------------------------------------------------------------------
// Objects and relationships of the current state

SIM_Object *
SIM_Engine::addSimulationObject(bool solvefirstframe)
{
    // The id -1 leaves the choice of id to the state, while mergeSimulation passes the id to keep.
    // The hook runs only when an object was really made.
    SIM_Object *object = getSimulationObjects().newObject(solvefirstframe, -1);
    if (object)
        objectCreated(object);
    return object;
}

void
SIM_Engine::removeSimulationObject(int index)
{
    SIM_SimulationState &state = getSimulationObjects();
    if (index < 0 || index >= (int)state.getObjects().entries())
        return;
    // The hook runs before the deletion, while the object can still be read. An index out of range
    // has already returned without effect.
    objectRemoved(state.getObjects()((unsigned)index));
    state.deleteObject(index);
}

void
SIM_Engine::removeSimulationObject(SIM_Object *object)
{
    if (!object)
        return;
    const int index = getSimulationObjects().getObjects().find(object);
    if (index >= 0)
        removeSimulationObject(index);
}

int
SIM_Engine::getNumSimulationObjects() const
{
    return (int)getSimulationObjects().getObjects().entries();
}

// The index must lie between 0 and getNumSimulationObjects() - 1; it is not checked here.
const SIM_Object *
SIM_Engine::getSimulationObject(int index) const
{
    return getSimulationObjects().getObjects()((unsigned)index);
}

SIM_Object *
SIM_Engine::getNonConstSimulationObject(int index)
{
    return getSimulationObjects().getObjects()((unsigned)index);
}

SIM_Object *
SIM_Engine::getSimulationObjectFromId(int objectid) const
{
    return getSimulationObjects().getObjects().findObjectById(objectid);
}

const SIM_Object *
SIM_Engine::getNthSimulationObject(const SIM_DataFilter &filter, int n) const
{
    const SIM_ObjectArray &objects = getSimulationObjects().getObjects();
    // n counts down only on accepted objects, because the filter is asked first. With n = 1 the
    // first accepted object brings it to 0 and the second one is returned.
    for (unsigned i = 0; i < objects.entries(); ++i)
        if (filter.acceptData(objects(i), objects(i)->getName()) && n-- == 0)
            return objects(i);
    return nullptr;
}

SIM_Relationship *
SIM_Engine::addRelationship(const char *name, int flags)
{
    return getSimulationObjects().newRelationship(name, flags);
}

int
SIM_Engine::getNumRelationships() const
{
    return (int)getSimulationObjects().getRelationships().entries();
}

SIM_Relationship *
SIM_Engine::getRelationship(int index) const
{
    return getSimulationObjects().getRelationships()((unsigned)index);
}

SIM_Relationship *
SIM_Engine::getRelationship(const char *name) const
{
    return getSimulationObjects().getRelationships().findRelationshipByName(name);
}

void
SIM_Engine::filterConstRelationships(const SIM_DataFilter &filter,
                                     UT_PtrArray<const SIM_Data *> &out) const
{
    getSimulationObjects().getRelationships().filterConst(filter, out);
}

void
SIM_Engine::removeRelationship(int index)
{
    getSimulationObjects().deleteRelationship(index);
}

// An unknown name is ignored.
void
SIM_Engine::removeRelationship(const char *name)
{
    const int index = getSimulationObjects().getRelationships().findRelationshipPosByName(name);
    if (index >= 0)
        removeRelationship(index);
}

void
SIM_Engine::removeRelationship(SIM_Relationship *rel)
{
    if (!rel)
        return;
    const int index = getSimulationObjects().getRelationships().find(rel);
    if (index >= 0)
        removeRelationship(index);
}

// Removes the relationships of one creator, except those whose name also occurs in keep. A null
// keep spares none. The walk runs downwards, so a deletion does not move entries still to be
// visited.
void
SIM_Engine::removeAllRelationships(int creatorid, const SIM_RelationshipArray *keep)
{
    SIM_SimulationState &state = getSimulationObjects();
    for (int i = (int)state.getRelationships().entries() - 1; i >= 0; --i)
    {
        const SIM_Relationship *rel = state.getRelationships()((unsigned)i);
        if (rel->getCreatorId() != creatorid)
            continue;
        if (keep && keep->findRelationshipByName(rel->getName()))
            continue;
        state.deleteRelationship(i);
    }
}

// An object id other than -1 decides alone, even when no object has it. The name of a relationship
// is used only without one, and an id with neither gives null.
const SIM_RootData *
SIM_Engine::getRootDataFromId(const SIM_RootDataId &id) const
{
    if (id.myObjectId != -1)
        return getSimulationObjectFromId(id.myObjectId);
    if (id.myName.isstring())
        return getRelationship(id.myName.nonNullBuffer());
    return nullptr;
}

// ---------------------------------------------------------------------------
// Lookups by string

namespace
{
// The trimmed text; at a full stop, the pattern before it and the index
// after it (valid false when that is not an integer).
struct LookupString
{
    // "box*.2" splits into the pattern "box*" and index 2. Only the first full stop counts, so
    // "a.b.1" leaves "b.1" as the index, which is no integer and makes it invalid. Null is read as
    // empty text.
    explicit LookupString(const char *str) : myText(UT_String::ALWAYS_DEEP, str ? str : "")
    {
        myText.trimSpace(true);
        const char *text = myText.nonNullBuffer();
        const char *dot = std::strchr(text, '.');
        if (!dot)
            return;
        myHasDot = true;
        myPattern.harden(text, (int)(dot - text));
        UT_String index(UT_String::ALWAYS_DEEP, dot + 1);
        index.trimSpace(true);
        myIndexValid = index.isInteger();
        if (myIndexValid)
            myIndex = index.toInt();
    }

    // Empty text and "*" both stand for everything.
    bool isAll() const { return !myText.isstring() || std::strcmp(myText, "*") == 0; }
    const char *text() const { return myText.nonNullBuffer(); }

    UT_String myText;
    UT_String myPattern{UT_String::ALWAYS_DEEP, ""};
    bool myHasDot = false;
    bool myIndexValid = false;
    int myIndex = 0;
};
} // namespace

// At the current time the object itself is the answer. At another time the cache is asked and may
// have nothing, so callers must expect null.
const SIM_Object *
SIM_Engine::objectAtTime(const SIM_Object *object, const SIM_Time &t, bool attime) const
{
    if (!object || !attime || SIMtimesEqual(t, getSimulationTime()))
        return object;
    return getObjectAtTime(*object, t, true);
}

// Reads the text in a fixed order: pattern with index, everything, object id, exact name, filter
// words. The array is emptied first, so text that fits nothing leaves it empty.
void
SIM_Engine::findAllObjectsFromString(const char *str, SIM_ConstObjectArray &objects,
                                     const SIM_Time &t, bool attime) const
{
    objects.entries(0);
    LookupString look(str);
    if (look.myHasDot)
    {
        if (!look.myIndexValid)
            return;
        // Already taken at the asked time.
        const SIM_Object *found =
            findObjectFromString(look.myPattern, look.myIndex, nullptr, t, attime);
        if (found)
            objects.append(found);
        return;
    }
    const SIM_SimulationState &state = getSimulationObjects();
    const SIM_ObjectArray &all = state.getObjects();
    if (look.isAll())
    {
        for (unsigned i = 0; i < all.entries(); ++i)
            objects.append(all(i));
    }
    else if (look.myText.isInteger())
    {
        if (const SIM_Object *object = all.findObjectById(look.myText.toInt()))
            objects.append(object);
    }
    else
    {
        int count = 0;
        // A name decides only when exactly one object has it. With two or more of that name, or
        // none, the text is read as filter words, which can collect several objects.
        const SIM_Object *named = state.getObjectByName(look.text(), &count);
        if (count == 1 && named)
            objects.append(named);
        else
        {
            SIM_DataFilterRootData filter(look.text());
            for (unsigned i = 0; i < all.entries(); ++i)
                if (filter.acceptData(all(i), all(i)->getName()))
                    objects.append(all(i));
        }
    }
    if (objects.entries() == 0 || !attime || SIMtimesEqual(t, getSimulationTime()))
        return;
    // The array is refilled from a copy, since objects that have nothing at the asked time drop
    // out.
    SIM_ConstObjectArray current(objects);
    objects.entries(0);
    for (unsigned i = 0; i < current.entries(); ++i)
        if (const SIM_Object *object = objectAtTime(current(i), t, attime))
            objects.append(object);
}

// index picks among the matches, counted from 0. matchcount may be null, and it is left untouched
// when an id finds nothing or an indexed pattern fails, so callers should set it beforehand.
const SIM_Object *
SIM_Engine::findObjectFromString(const char *str, int index, int *matchcount, const SIM_Time &t,
                                 bool attime) const
{
    LookupString look(str);
    if (look.myHasDot)
    {
        if (!look.myIndexValid)
            return nullptr;
        // The pattern ends before the first full stop, so this call goes one level deep at most.
        const SIM_Object *found =
            findObjectFromString(look.myPattern, look.myIndex, nullptr, t, attime);
        if (found && matchcount)
            *matchcount = 1;
        // The index inside the text has already made the choice. That leaves a single match, which
        // only index 0 can name.
        return index == 0 ? found : nullptr;
    }
    const SIM_SimulationState &state = getSimulationObjects();
    const SIM_ObjectArray &all = state.getObjects();
    const SIM_Object *found = nullptr;
    if (look.isAll())
    {
        if (index >= 0 && index < (int)all.entries())
            found = all((unsigned)index);
        if (matchcount)
            *matchcount = (int)all.entries();
    }
    else if (look.myText.isInteger())
    {
        found = all.findObjectById(look.myText.toInt());
        if (found && matchcount)
            *matchcount = 1;
    }
    else
    {
        // The exact name is tried for index 0 only; a higher index needs the full list of matches.
        if (index == 0)
            found = state.getObjectByName(look.text(), matchcount);
        if (!found)
        {
            SIM_DataFilterRootData filter(look.text());
            int accepted = 0;
            // Goes on after the hit, so that matchcount gets the total. If the filter takes the
            // first and third of three objects, index 1 returns the third and the count is 2.
            for (unsigned i = 0; i < all.entries(); ++i)
            {
                if (!filter.acceptData(all(i), all(i)->getName()))
                    continue;
                if (accepted == index)
                    found = all(i);
                ++accepted;
            }
            if (matchcount)
                *matchcount = accepted;
        }
    }
    return objectAtTime(found, t, attime);
}

namespace
{
// Relationships the root-data filter of the words accepts, in name order.
// The filter is asked about the relationship itself: its type data is no
// root data and would never match.
void
filterRelationships(const SIM_RelationshipArray &rels, const char *patterns,
                    UT_PtrArray<const SIM_Data *> &out)
{
    SIM_DataFilterRootData filter(patterns);
    for (unsigned i = 0; i < rels.entries(); ++i)
        if (filter.acceptData(rels(i), rels(i)->getName()))
            out.append(rels(i));
}
} // namespace

// Reads the text like findAllObjectsFromString, but without the object id. An exact name gives
// that one relationship, and only a text that is no name is read as filter words.
void
SIM_Engine::findAllRelationshipsFromString(const char *str, UT_PtrArray<const SIM_Data *> &rels,
                                           const SIM_Time &t, bool attime) const
{
    rels.entries(0);
    LookupString look(str);
    const SIM_RelationshipArray &all = getSimulationObjects().getRelationships();
    if (look.myHasDot)
    {
        if (!look.myIndexValid)
            return;
        if (const SIM_Relationship *rel =
                findRelationshipFromString(look.myPattern, look.myIndex, nullptr, t, attime))
            rels.append(rel);
    }
    else if (look.isAll())
    {
        for (unsigned i = 0; i < all.entries(); ++i)
            rels.append(all(i));
    }
    else if (const SIM_Relationship *rel = all.findRelationshipByName(look.text()))
        rels.append(rel);
    else
        filterRelationships(all, look.text(), rels);
}

// The time arguments only travel through the inner call: relationships are taken from the current
// state whatever t is.
const SIM_Relationship *
SIM_Engine::findRelationshipFromString(const char *str, int index, int *matchcount,
                                       const SIM_Time &t, bool attime) const
{
    LookupString look(str);
    const SIM_RelationshipArray &all = getSimulationObjects().getRelationships();
    if (look.myHasDot)
    {
        if (!look.myIndexValid)
            return nullptr;
        const SIM_Relationship *found =
            findRelationshipFromString(look.myPattern, look.myIndex, nullptr, t, attime);
        if (found && matchcount)
            *matchcount = 1;
        return index == 0 ? found : nullptr;
    }
    if (look.isAll())
    {
        if (matchcount)
            *matchcount = (int)all.entries();
        return index >= 0 && index < (int)all.entries() ? all((unsigned)index) : nullptr;
    }
    // An exact name goes before the patterns, and then counts as the only match.
    if (index == 0)
    {
        if (const SIM_Relationship *rel = all.findRelationshipByName(look.text()))
        {
            if (matchcount)
                *matchcount = 1;
            return rel;
        }
    }
    UT_PtrArray<const SIM_Data *> accepted;
    filterRelationships(all, look.text(), accepted);
    if (matchcount)
        *matchcount = (int)accepted.entries();
    if (index < 0 || index >= (int)accepted.entries())
        return nullptr;
    // The filter's output holds plain data pointers, so the way back to the relationship goes
    // through the cast by type name.
    return static_cast<const SIM_Relationship *>(
        SIM_Data::castConstPointerToType(accepted((unsigned)index), "SIM_Relationship"));
}

// ---------------------------------------------------------------------------
// Units

fpreal64
SIM_Engine::scaleToMKS(const char *units) const
{
    OP_Director *director = OPgetDirector();
    // Without a director there are no units to ask for, so the factor is 1 and values stay as they
    // are. scaleFromMKS does the same.
    return director ? director->getChannelManager()->scaleToMKS(units) : 1.0;
}

fpreal64
SIM_Engine::scaleFromMKS(const char *units) const
{
    OP_Director *director = OPgetDirector();
    return director ? director->getChannelManager()->scaleFromMKS(units) : 1.0;
}

// ---------------------------------------------------------------------------
// Simulation files

void
SIM_Engine::saveSimulationFile(const char *filename, const SIM_DataFilter &filter,
                               const SIM_ObjectArray &objects) const
{
    SIM_ObjectArray accepted;
    objects.filter(filter, accepted);
    UT_IntArray ids;
    for (unsigned i = 0; i < accepted.entries(); ++i)
        ids.append(accepted(i)->getObjectId());
    myPendingSaves.append(new SIM_SaveCommand(filename, ids, this));
}

void
SIM_Engine::runPendingSaves()
{
    UT_Interrupt *boss = UTgetInterrupt();
    // Saves queued while these run wait for the next step.
    UT_PtrArray<SIM_SaveCommand *> saves(myPendingSaves);
    myPendingSaves.entries(0);
    for (unsigned i = 0; i < saves.entries(); ++i)
    {
        SIM_SaveCommand *save = saves(i);
        bool ok = false;
        // If the operation is refused, ok stays false, and the save is reported as failed like one
        // that went wrong.
        if (boss->opStart("Saving DOP Simulation"))
            ok = save->save();
        boss->opEnd(-1);
        if (!ok)
            addError(nullptr, nullptr, 9, save->getFileName().nonNullBuffer(), UT_ERROR_ERROR);
        delete save;
    }
}

bool
SIM_Engine::mergeSimulationFile(const char *filename, const SIM_DataFilter &filter,
                                const SIM_ObjectArray &objects, const OP_Node *node,
                                bool forcecreator, bool mergeall)
{
    FS_Reader reader(filename);
    UT_IStream *is = reader.getStream();
    if (!is || !is->isGood())
        return false;
    // The loaded state lives only for this call, so whatever is to stay has to be merged before it
    // returns. Without a node, -1 is passed as the creator.
    SIM_SimulationState loaded(this);
    loaded.load(*is, node ? node->getUniqueId() : -1, forcecreator);
    mergeSimulation(loaded, &filter, &objects, mergeall);
    return true;
}

// Cuts the loaded state down to the chosen objects, makes sure that the current state has an
// object with the same id for each, then merges the contents in one call. An object is chosen when
// the filter takes it, or there is no filter, and when it is listed in objects or mergeall is set.
void
SIM_Engine::mergeSimulation(SIM_SimulationState &loaded, const SIM_DataFilter *filter,
                            const SIM_ObjectArray *objects, bool mergeall)
{
    SIM_SimulationState &state = getSimulationObjects();
    int i = 0;
    while (i < (int)loaded.getObjects().entries())
    {
        SIM_Object *object = loaded.getObjects()((unsigned)i);
        const int id = object->getObjectId();
        const bool chosen = (!filter || filter->acceptData(object, object->getName())) &&
                            (mergeall || (objects && objects->findObjectById(id)));
        if (!chosen)
        {
            // The next object moves into this index, so i must not advance.
            loaded.deleteObject(i);
            continue;
        }
        SIM_Object *mine = state.getObjects().findObjectById(id);
        if (!mine)
        {
            // The new object takes over the loaded one's id, name and creation details; its data
            // follow in the merge below.
            mine = state.newObject(object->getSolveFirstFrame(), id);
            mine->setName(object->getName());
            mine->copyCreationInfoFrom(object);
        }
        // Called for objects that were already there as well as for new ones.
        objectCreated(mine);
        ++i;
    }
    // Waits until the loop is finished, so that each object left in the loaded state has its
    // counterpart.
    state.mergeBakedObjects(loaded);
}

bool
SIM_Engine::saveSimulationState(std::ostream &os) const
{
    return getSimulationObjects().save(os);
}
