#ifndef SIM_ENGINE_H
#define SIM_ENGINE_H

// One simulation: the data-type factories by name, the table of every live
// data item by unique id with its memory accounting, the cache of states
// (its current entry is the current time and state), stepping through
// time, the objects and relationships of the current state, lookups by
// string, deferred saves and merges of simulation files, node interests
// and the host's virtual hooks.
//
// Error codes the engine reports itself (through addError):
//   1  a solver asks for a cache of its own while caching is off; the
//      message is the requested count; warning.
//   9  a queued save of a simulation file failed (the file could not be
//      opened, or not every byte reached it); the message is the file name;
//      error.

#include "OP_EventType.h"
#include "SIM_Cache.h"
#include "SIM_CacheOptions.h"
#include "SIM_Time.h"
#include "UT_ErrorSeverity.h"
#include "UT_HashTable.h"
#include "UT_PtrArray.h"
#include "UT_PtrArraySorted.h"
#include "UT_String.h"
#include "UT_SymbolTable.h"

#include <iosfwd>
#include <vector>

class OP_Node;
class SIM_BaseCache;
class SIM_ConstObjectArray;
class SIM_Data;
class SIM_DataFactory;
class SIM_DataFactoryCreator;
class SIM_DataFilter;
class SIM_DopDescription;
class SIM_MetaObject;
class SIM_Object;
class SIM_ObjectArray;
class SIM_Relationship;
class SIM_RelationshipArray;
class SIM_RootData;
class SIM_SaveCommand;
class SIM_SimulationState;
struct SIM_RootDataId;
class UT_Guid;
class UT_StringArray;

class SIM_Engine
{
public:
    // An engine with the factories of every registered creator, an empty cache and a
    // time step of 1/30 s; owner is the node it reports to (may be null).
    explicit SIM_Engine(OP_Node *owner);
    virtual ~SIM_Engine();

    // Not copyable: it owns every live data item.
    SIM_Engine(const SIM_Engine &) = delete;
    SIM_Engine &operator=(const SIM_Engine &) = delete;

    // ---- host hooks ---------------------------------------------------------
    // Clears the simulation and, without an initial-state file, solves
    // time 0 once.
    virtual void resetSimulation();
    // Clears the baked flags of the current objects.
    virtual void preSimulationStep();
    // Cache memory policy, queued saves, data-hint checks.
    virtual void postSimulationStep();
    // Called before the cache drops or spills its newest state.
    virtual void clearReferencesToMostRecentState();
    // Called after an object is added to the current state and before one is removed;
    // the base does nothing.
    virtual void objectCreated(SIM_Object *object);
    virtual void objectRemoved(SIM_Object *object);

    // ---- data-type registration ---------------------------------------------
    // The process-wide list of registered creators, which every new engine asks for its
    // factories.
    static void addDataFactoryCreator(SIM_DataFactoryCreator *creator);
    static void removeDataFactoryCreator(SIM_DataFactoryCreator *creator);
    static UT_PtrArray<SIM_DataFactoryCreator *> &getCreators();

    // Enters the factory under its type name and takes it over.  A name
    // that is registered already (directly or as an alias) is refused and
    // the refused factory is deleted.
    void addDataFactory(SIM_DataFactory *factory);
    // By type name, else by the type an alias stands for; null when none.
    const SIM_DataFactory *getDataFactory(const char *datatype) const;

    // A new item of the type (a given unique id, or a fresh one); null when the type is not
    // registered.
    SIM_Data *newData(const char *datatype) const;
    SIM_Data *newData(const char *datatype, const UT_Guid &id) const;
    // Destroys the item through the factory of its type.
    void deleteData(SIM_Data *data) const;
    // The type's label and its parameter description; null for an unknown type.
    const char *getDescription(const char *datatype) const;
    const SIM_DopDescription *getDopDescription(const char *datatype) const;
    // Every registered type (no base type) or those of a base type, the
    // latter computed once per process and base type.
    void getDataTypes(UT_StringArray &result, const char *basetype) const;
    // Every type name in numbered order and, at the same index, its source.
    void getDataTypeSources(UT_StringArray &types, UT_StringArray &sources) const;

    // ---- live data -------------------------------------------------------------
    // Enters an item in (and takes it out of) the table of live data by its unique id; its
    // memory is counted on the next total.
    void registerNewData(SIM_Data *data) const;
    void unregisterDeletedData(SIM_Data *data) const;
    // Makes room for about count items to be registered next.
    void reserveNewData(int64 count) const;
    // The live item of that unique id, or null.
    SIM_Data *getDataWithId(const UT_Guid &id) const;
    // A hint ahead of getDataWithId(id) or of registering an item with that
    // id: fetches where the table keeps it (chain false: the bucket; true,
    // some time later: its first entry).
    void prefetchDataWithId(const UT_Guid &id, bool chain) const;
    // The same, read-only.
    const SIM_Data *getConstDataWithId(const UT_Guid &id) const;
    // Moves the item's table entry to its new unique id (before the item takes it).
    void changeDataUniqueId(const SIM_Data *data, const UT_Guid &newid) const;
    // Counts the entries the table dropped, moved or replaced so far.
    int64 getLiveDataChanges() const { return myLiveDataChanges; }
    // The item's memory size changed: it is counted again on the next total (null: nothing).
    void setNeedsToRecalculateMemorySize(const SIM_Data *data) const;
    // Bytes of every live item plus 36 per item of the table.
    int64 getTotalMemorySize() const;
    // Deletes every live item nobody holds, root data excepted.
    void purgeUnusedData() const;
    // An item's count fell to 0 without deleting it (noteUnheldData), or
    // rose to 1 from there (noteHeldData): the purge skips its walk while
    // no live item that is not root data has a count of 0 or less.
    void noteUnheldData(const SIM_Data *data) const;
    void noteHeldData(const SIM_Data *data) const;
    // The number of live data items.
    int getNumLiveData() const;
    // Appends the selected live items; clearSelection deselects them all.
    void getSelection(UT_PtrArray<const SIM_Data *> &selection) const;
    void clearSelection() const;

    // ---- time and stepping -----------------------------------------------------
    // Brings the simulation to time t: resets when asked to (or on the
    // first call), drops the states from the current time on when the
    // inputs changed, picks a cached state, and steps while t lies ahead.
    void setSimulationTime(const SIM_Time &t, bool inputschanged, bool forcereset);
    // Removes all node interests and clears the cache.
    void clearSimulation();
    // One step; with resetstep the current state is solved at its own time.
    void doSimulationStep(bool resetstep);
    // Solves one meta-object over one time step.
    void doSimulationStepForMetaObject(SIM_MetaObject &meta, const SIM_Time &timestep);

    // The time of the current state (s).
    SIM_Time getSimulationTime() const;
    // The time of the oldest cached state (s).
    SIM_Time getEarliestCacheTime() const;
    // Frames start at 1 at time 0.
    int getSimulationFrame(const SIM_Time &t) const;
    // The time of a frame: (frame - 1) time steps (s); getSimulationFrame rounds back.
    SIM_Time getSimulationTime(int frame) const;
    // The engine step (s); setting it changes the times of frames.
    const SIM_Time &getTimeStep() const { return myTimeStep; }
    void setTimeStep(const SIM_Time &t) { myTimeStep = t; }
    // How often a meta-object of several solve blocks is solved again while their feedback
    // impacts grow.
    int getMaxFeedbackIterations() const { return myMaxFeedbackIterations; }
    // Values below 1 are stored as 1.
    void setMaxFeedbackIterations(int n) { myMaxFeedbackIterations = n < 1 ? 1 : n; }
    // 0, 1, 2 ... while a meta-object is solved, -1 otherwise.
    int getFeedbackIteration() const { return myFeedbackIteration; }
    // Whether each step checks its data against the data hints (SIM_DataHint).
    bool getProvideDataHints() const { return myProvideDataHints; }
    void setProvideDataHints(bool v) { myProvideDataHints = v; }
    // The last reset or cooking loop was interrupted by the user.
    bool getWasInterrupted() const { return myInterrupted; }

    // The node id and output index that new objects and relationships record as their creator
    // (-1: none).
    int getCurrentCreatorId() const { return myCurrentCreatorId; }
    int getCurrentCreatorIndex() const { return myCurrentCreatorIndex; }
    void setCreatorInfo(int id, int index)
    {
        myCurrentCreatorId = id;
        myCurrentCreatorIndex = index;
    }

    // The cache's options; setting them trims or spills the cache to match.
    const SIM_CacheOptions &getCacheOptions() const;
    void setCacheOptions(const SIM_CacheOptions &options);

    // The current state (that of the cache's current entry).
    const SIM_SimulationState &getSimulationObjects() const;
    SIM_SimulationState &getSimulationObjects();

    // ---- objects at other times (the cache) ----------------------------------
    // The object at time t from the cache: the state at t, else (with allowinterpolation) one
    // interpolated between the states around t, else the nearest; null when the object is in
    // none.
    const SIM_Object *getObjectAtTime(const SIM_Object &object, const SIM_Time &t,
                                      bool allowinterpolation) const;
    // As getObjectAtTime, for an affector that a solver may read but not change.
    SIM_Object *getAffectorAtTime(SIM_Object &object, const SIM_Time &t,
                                  bool allowinterpolation) const;
    // Keeps a copy of the object at the sub-step time t (s) in the current state, for later
    // interpolation.
    SIM_Object *createSubStepObject(const SIM_Object &object, const SIM_Time &t) const;
    // Drops the object's sub-step copy (allcopies: every copy of its id).
    void removeSubStepObject(SIM_Object *object, bool allcopies) const;

    // ---- objects and relationships of the current state -------------------------
    // A new object in the current state with the next free id (solvefirstframe: solved in the
    // step that creates it); null when it cannot be made.
    SIM_Object *addSimulationObject(bool solvefirstframe);
    // By position; out of range does nothing.
    void removeSimulationObject(int index);
    // Removes the object from the current state.
    void removeSimulationObject(SIM_Object *object);
    // The number of objects in the current state.
    int getNumSimulationObjects() const;
    // The object at a position of the current state's list (in id order; in range).
    const SIM_Object *getSimulationObject(int index) const;
    // The same, writable.
    SIM_Object *getNonConstSimulationObject(int index);
    // The current object of that id, or null.
    SIM_Object *getSimulationObjectFromId(int objectid) const;
    // The n-th (from 0) current object the filter accepts, or null.
    const SIM_Object *getNthSimulationObject(const SIM_DataFilter &filter, int n) const;

    // A new relationship in the current state; flags are SIM_RELATIONSHIP_RETURN_EXISTING,
    // UNIQUE_NAME and KEEP_EXISTING (SIM_SimulationState.h): a taken name is made unique,
    // answered with the existing relationship, or the old one is replaced.
    SIM_Relationship *addRelationship(const char *name, int flags);
    // The number of relationships in the current state.
    int getNumRelationships() const;
    // A current relationship by position or by name; null when none.
    SIM_Relationship *getRelationship(int index) const;
    SIM_Relationship *getRelationship(const char *name) const;
    // Appends the current relationships the filter accepts.
    void filterConstRelationships(const SIM_DataFilter &filter,
                                  UT_PtrArray<const SIM_Data *> &out) const;
    // Removes a relationship of the current state by position, name or pointer; one that is not
    // there is ignored.
    void removeRelationship(int index);
    void removeRelationship(const char *name);
    void removeRelationship(SIM_Relationship *rel);
    // Removes the relationships of the creator, except those named in keep.
    void removeAllRelationships(int creatorid, const SIM_RelationshipArray *keep);
    // The object (by id) or relationship (by name) the id names; null when none.
    const SIM_RootData *getRootDataFromId(const SIM_RootDataId &id) const;

    // ---- lookups by string --------------------------------------------------------
    // "*" or empty: every object; an integer: the object of that id; a name
    // borne once: that object; else the words as name or id patterns
    // ("^" excludes); "pattern.N": the N-th match.  With attime and a time
    // other than the current one, the objects at that time.
    void findAllObjectsFromString(const char *str, SIM_ConstObjectArray &objects,
                                  const SIM_Time &t, bool attime) const;
    // The index-th object the string names (as findAllObjectsFromString); matchcount, when
    // given, receives the number of matches; null when fewer match.
    const SIM_Object *findObjectFromString(const char *str, int index, int *matchcount,
                                           const SIM_Time &t, bool attime) const;
    // The same lookups for relationships, by name patterns.
    void findAllRelationshipsFromString(const char *str, UT_PtrArray<const SIM_Data *> &rels,
                                        const SIM_Time &t, bool attime) const;
    const SIM_Relationship *findRelationshipFromString(const char *str, int index,
                                                       int *matchcount, const SIM_Time &t,
                                                       bool attime) const;

    // ---- owner, node interests, units and errors -------------------------------
    // The node the engine belongs to (may be null) and its full path (empty without one).
    OP_Node *getOwner() const { return myOwner; }
    const UT_String &getOwnerFullPath() const;
    // Asks to hear of the node's changes (once per node; null is ignored); removeAllOPInterests
    // stops all of them.
    void addOPInterest(OP_Node *node) const;
    void removeAllOPInterests() const;
    // The number of nodes listened to.
    int getNumOPInterests() const { return (int)myInterests.entries(); }
    // A node event: handed to the subclass hook; a deleted node is no longer listened to.
    static void handleExternalNodeChange(OP_Node *node, void *engine, OP_EventType type,
                                         void *data);
    void handleExternalNodeChange(OP_Node *node, OP_EventType type, void *data);

    // The factor from the host's units of the description to
    // metre-kilogram-second units and back; 1 without a director.
    fpreal64 scaleToMKS(const char *units) const;
    fpreal64 scaleFromMKS(const char *units) const;

    // Hands the error to the host's hook unchanged.
    void addError(const SIM_RootData *root, const SIM_Data *data, int code, const char *msg,
                  UT_ErrorSeverity severity) const;

    // ---- simulation files -----------------------------------------------------------
    // Queues a save of the accepted objects, run after the next step.
    void saveSimulationFile(const char *filename, const SIM_DataFilter &filter,
                            const SIM_ObjectArray &objects) const;
    // Reads the file and merges the chosen objects in as baked objects;
    // false when the file cannot be read.
    bool mergeSimulationFile(const char *filename, const SIM_DataFilter &filter,
                             const SIM_ObjectArray &objects, const OP_Node *node,
                             bool forcecreator, bool mergeall);
    // Moves the objects of a loaded state that the filter accepts (and, unless mergeall,
    // that the list holds) into the current one as baked objects.
    void mergeSimulation(SIM_SimulationState &loaded, const SIM_DataFilter *filter,
                         const SIM_ObjectArray *objects, bool mergeall);
    // Writes the current state as a simulation state file; true when every
    // byte reached the stream.
    bool saveSimulationState(std::ostream &os) const;
    // The number of queued saves not run yet.
    int getNumPendingSaves() const { return (int)myPendingSaves.entries(); }

protected:
    // Hooks of a host: a watched node changed; an error to report (the base ignores both).
    virtual void handleExternalNodeChangeSubclass(OP_Node *node, OP_EventType type, void *data);
    virtual void addErrorSubclass(const SIM_RootData *root, const SIM_Data *data, int code,
                                  const char *msg, UT_ErrorSeverity severity) const;

private:
    // Whether the item is root data (objects, relationships), never purged.
    static bool isRootData(const SIM_Data *data);
    void addToBacklog(const SIM_Data *data) const;
    // False when the item was not in the backlog.
    bool removeFromBacklog(const SIM_Data *data) const;
    // Deletes every live item whose count is 0 until none is left (at
    // destruction, before the factories go).
    void releaseUnheldData();
    void deleteFactories();
    void runPendingSaves();
    // The object (or null) at time t in place of the current one.
    const SIM_Object *objectAtTime(const SIM_Object *object, const SIM_Time &t,
                                   bool attime) const;

    UT_SymbolTable myFactories;
    mutable SIM_Cache myCache;
    SIM_BaseCache *myBaseCache;
    SIM_Time myTimeStep;
    OP_Node *myOwner;
    int myMaxFeedbackIterations;
    int myFeedbackIteration;
    int myCurrentCreatorId;
    int myCurrentCreatorIndex;
    mutable UT_String myOwnerFullPath;
    mutable UT_PtrArray<SIM_SaveCommand *> myPendingSaves;
    mutable UT_HashTable myLiveData;
    // Items whose memory size is not in the total yet, each knowing its
    // place (SIM_Data::myBacklogSlot): no lookup to add, find or remove.
    mutable std::vector<const SIM_Data *> myMemoryBacklog;
    mutable UT_PtrArraySorted<OP_Node *> myInterests;
    mutable int64 myMemoryTotal;
    // Live items that are not root data with a count of 0 or less.
    mutable int64 myNumUnheld;
    mutable int64 myLiveDataChanges;
    bool myProvideDataHints;
    bool myNeedsFirstReset;
    bool myInterrupted;
};

#endif
