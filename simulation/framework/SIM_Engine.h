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
    explicit SIM_Engine(OP_Node *owner);
    virtual ~SIM_Engine();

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
    virtual void objectCreated(SIM_Object *object);
    virtual void objectRemoved(SIM_Object *object);

    // ---- data-type registration ---------------------------------------------
    static void addDataFactoryCreator(SIM_DataFactoryCreator *creator);
    static void removeDataFactoryCreator(SIM_DataFactoryCreator *creator);
    static UT_PtrArray<SIM_DataFactoryCreator *> &getCreators();

    // Enters the factory under its type name and takes it over.  A name
    // that is registered already (directly or as an alias) is refused and
    // the refused factory is deleted.
    void addDataFactory(SIM_DataFactory *factory);
    // By type name, else by the type an alias stands for; null when none.
    const SIM_DataFactory *getDataFactory(const char *datatype) const;

    SIM_Data *newData(const char *datatype) const;
    SIM_Data *newData(const char *datatype, const UT_Guid &id) const;
    // Destroys the item through the factory of its type.
    void deleteData(SIM_Data *data) const;
    const char *getDescription(const char *datatype) const;
    const SIM_DopDescription *getDopDescription(const char *datatype) const;
    // Every registered type (no base type) or those of a base type, the
    // latter computed once per process and base type.
    void getDataTypes(UT_StringArray &result, const char *basetype) const;
    // Every type name in numbered order and, at the same index, its source.
    void getDataTypeSources(UT_StringArray &types, UT_StringArray &sources) const;

    // ---- live data -------------------------------------------------------------
    void registerNewData(SIM_Data *data) const;
    void unregisterDeletedData(SIM_Data *data) const;
    // Makes room for about count items to be registered next.
    void reserveNewData(int64 count) const;
    SIM_Data *getDataWithId(const UT_Guid &id) const;
    // A hint ahead of getDataWithId(id) or of registering an item with that
    // id: fetches where the table keeps it (chain false: the bucket; true,
    // some time later: its first entry).
    void prefetchDataWithId(const UT_Guid &id, bool chain) const;
    const SIM_Data *getConstDataWithId(const UT_Guid &id) const;
    void changeDataUniqueId(const SIM_Data *data, const UT_Guid &newid) const;
    void setNeedsToRecalculateMemorySize(const SIM_Data *data) const;
    // Bytes of every live item plus 36 per item of the table.
    int64 getTotalMemorySize() const;
    // Deletes every live item nobody holds, root data excepted.
    void purgeUnusedData() const;
    int getNumLiveData() const;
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

    SIM_Time getSimulationTime() const;
    SIM_Time getEarliestCacheTime() const;
    // Frames start at 1 at time 0.
    int getSimulationFrame(const SIM_Time &t) const;
    SIM_Time getSimulationTime(int frame) const;
    const SIM_Time &getTimeStep() const { return myTimeStep; }
    void setTimeStep(const SIM_Time &t) { myTimeStep = t; }
    int getMaxFeedbackIterations() const { return myMaxFeedbackIterations; }
    // Values below 1 are stored as 1.
    void setMaxFeedbackIterations(int n) { myMaxFeedbackIterations = n < 1 ? 1 : n; }
    // 0, 1, 2 ... while a meta-object is solved, -1 otherwise.
    int getFeedbackIteration() const { return myFeedbackIteration; }
    bool getProvideDataHints() const { return myProvideDataHints; }
    void setProvideDataHints(bool v) { myProvideDataHints = v; }
    // The last reset or cooking loop was interrupted by the user.
    bool getWasInterrupted() const { return myInterrupted; }

    int getCurrentCreatorId() const { return myCurrentCreatorId; }
    int getCurrentCreatorIndex() const { return myCurrentCreatorIndex; }
    void setCreatorInfo(int id, int index)
    {
        myCurrentCreatorId = id;
        myCurrentCreatorIndex = index;
    }

    const SIM_CacheOptions &getCacheOptions() const;
    void setCacheOptions(const SIM_CacheOptions &options);

    // The current state (that of the cache's current entry).
    const SIM_SimulationState &getSimulationObjects() const;
    SIM_SimulationState &getSimulationObjects();

    // ---- objects at other times (the cache) ----------------------------------
    const SIM_Object *getObjectAtTime(const SIM_Object &object, const SIM_Time &t,
                                      bool allowinterpolation) const;
    SIM_Object *getAffectorAtTime(SIM_Object &object, const SIM_Time &t,
                                  bool allowinterpolation) const;
    SIM_Object *createSubStepObject(const SIM_Object &object, const SIM_Time &t) const;
    void removeSubStepObject(SIM_Object *object, bool allcopies) const;

    // ---- objects and relationships of the current state -------------------------
    SIM_Object *addSimulationObject(bool solvefirstframe);
    // By position; out of range does nothing.
    void removeSimulationObject(int index);
    void removeSimulationObject(SIM_Object *object);
    int getNumSimulationObjects() const;
    const SIM_Object *getSimulationObject(int index) const;
    SIM_Object *getNonConstSimulationObject(int index);
    SIM_Object *getSimulationObjectFromId(int objectid) const;
    // The n-th (from 0) current object the filter accepts, or null.
    const SIM_Object *getNthSimulationObject(const SIM_DataFilter &filter, int n) const;

    SIM_Relationship *addRelationship(const char *name, int flags);
    int getNumRelationships() const;
    SIM_Relationship *getRelationship(int index) const;
    SIM_Relationship *getRelationship(const char *name) const;
    void filterConstRelationships(const SIM_DataFilter &filter,
                                  UT_PtrArray<const SIM_Data *> &out) const;
    void removeRelationship(int index);
    void removeRelationship(const char *name);
    void removeRelationship(SIM_Relationship *rel);
    // Removes the relationships of the creator, except those named in keep.
    void removeAllRelationships(int creatorid, const SIM_RelationshipArray *keep);
    const SIM_RootData *getRootDataFromId(const SIM_RootDataId &id) const;

    // ---- lookups by string --------------------------------------------------------
    // "*" or empty: every object; an integer: the object of that id; a name
    // borne once: that object; else the words as name or id patterns
    // ("^" excludes); "pattern.N": the N-th match.  With attime and a time
    // other than the current one, the objects at that time.
    void findAllObjectsFromString(const char *str, SIM_ConstObjectArray &objects,
                                  const SIM_Time &t, bool attime) const;
    const SIM_Object *findObjectFromString(const char *str, int index, int *matchcount,
                                           const SIM_Time &t, bool attime) const;
    void findAllRelationshipsFromString(const char *str, UT_PtrArray<const SIM_Data *> &rels,
                                        const SIM_Time &t, bool attime) const;
    const SIM_Relationship *findRelationshipFromString(const char *str, int index,
                                                       int *matchcount, const SIM_Time &t,
                                                       bool attime) const;

    // ---- owner, node interests, units and errors -------------------------------
    OP_Node *getOwner() const { return myOwner; }
    const UT_String &getOwnerFullPath() const;
    void addOPInterest(OP_Node *node) const;
    void removeAllOPInterests() const;
    int getNumOPInterests() const { return (int)myInterests.entries(); }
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
    void mergeSimulation(SIM_SimulationState &loaded, const SIM_DataFilter *filter,
                         const SIM_ObjectArray *objects, bool mergeall);
    // Writes the current state as a simulation state file; true when every
    // byte reached the stream.
    bool saveSimulationState(std::ostream &os) const;
    int getNumPendingSaves() const { return (int)myPendingSaves.entries(); }

protected:
    virtual void handleExternalNodeChangeSubclass(OP_Node *node, OP_EventType type, void *data);
    virtual void addErrorSubclass(const SIM_RootData *root, const SIM_Data *data, int code,
                                  const char *msg, UT_ErrorSeverity severity) const;

private:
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
    bool myProvideDataHints;
    bool myNeedsFirstReset;
    bool myInterrupted;
};

#endif
