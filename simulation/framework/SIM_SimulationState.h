#ifndef SIM_SIMULATIONSTATE_H
#define SIM_SIMULATIONSTATE_H

// Everything that exists at one simulation time: the objects (sorted by
// id), the relationships (sorted by name) and the sub-step copies of
// objects at times inside the step.  The state is the factory of its
// objects and relationships and owns them.

#include "SIM_DataFactory.h"
#include "SIM_MetaObjectArray.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_ObjectAtTimeMatrix.h"
#include "SIM_RelationshipArray.h"
#include "UT_PtrArraySorted.h"

#include <cstdlib>
#include <iosfwd>
#include <memory>
#include <vector>

class SIM_MetaObject;
class SIM_Relationship;
class SIM_Solver;
class UT_IStream;
class UT_OStrStream;
class UT_SymbolTable;
class UT_TaintCPIO;

// Flags of newRelationship.
enum
{
    SIM_RELATIONSHIP_RETURN_EXISTING = 0x01,
    SIM_RELATIONSHIP_UNIQUE_NAME = 0x02,
    SIM_RELATIONSHIP_KEEP_EXISTING = 0x04
};

class SIM_SimulationState : public SIM_DataFactory
{
public:
    // An empty state of the engine; it makes and frees its own objects and relationships.
    explicit SIM_SimulationState(const SIM_Engine *engine);
    ~SIM_SimulationState() override;

    // A copy of the objects (sharing their data) and relationships; no
    // sub-step copies, no held items.
    SIM_SimulationState &operator=(const SIM_SimulationState &src);

    // The objects (in id order) and the relationships (in name order).
    const SIM_ObjectArray &getObjects() const { return myObjects; }
    const SIM_RelationshipArray &getRelationships() const { return myRelationships; }
    // The id the next new object takes.
    int getNextObjectId() const { return myNextObjectId; }

    // id -1 takes the next free id; an explicit id must not be in use.
    SIM_Object *newObject(bool solvefirstframe, int id);
    // By position in the object list; out of range does nothing.
    void deleteObject(int pos);
    SIM_Relationship *newRelationship(const char *name, int flags);
    // Removes a relationship by position (out of range: nothing), its members letting go of it.
    void deleteRelationship(int pos);
    // Removes every object, relationship and sub-step copy; releaseheld also lets go of the
    // items kept in memory for want of a file form.
    void clear(bool releaseheld);

    // The first object of that name (lowest id) and how many bear it.
    SIM_Object *getObjectByName(const char *name, int *count = nullptr) const;
    // Drops the name lookup table (rebuilt on the next lookup by name).
    void clearObjectNameTable() const;
    // Every item below data, at every depth, not yet in the set.
    void getAllDataInUse(UT_PtrArraySorted<const SIM_Data *> &inuse, const SIM_Data *data) const;

    // Holds an item that a state file cannot carry, so that a reload in this process finds it;
    // clear lets go of them all.
    void addToCantBeSavedToDiskData(const SIM_Data *data);
    void clearCantBeSavedToDiskData();
    int getNumCantBeSavedToDiskData() const { return (int)myHeld.entries(); }

    // The simulation state file: a gzip stream of length-prefixed records
    // (data list, data items, objects, sub-step copies, relationships).
    // Items that cannot be saved are held in memory instead.  True when
    // every byte reached the stream.
    bool save(std::ostream &os) const;
    // The same records for a scratch file that this process reads back (a
    // cache spill): the gzip data in several members, quicker to write.
    bool saveScratch(std::ostream &os) const;
    // Adds what the stream holds to this (empty) state.  Roots whose
    // creator id is negative, or all with force set, get creatorid.  A bad
    // stream reports code 8 and leaves the state empty; false then.
    bool load(UT_IStream &is, int creatorid, bool forcecreator);

    // Takes the source's relationships: those of the same name become equal to the source's,
    // the others are added.
    void mergeRelationships(const SIM_SimulationState &src);
    // Makes the listed objects equal to the source's of the same id (added when missing,
    // sub-step copies dropped); those the source lacks are skipped.
    void copyObjectsFromState(const SIM_SimulationState &src, const SIM_ObjectArray &objects);
    // Makes the objects of ids the source has equal to the source's and baked (keeping their
    // creator), then merges the relationships.
    void mergeBakedObjects(const SIM_SimulationState &src);
    // Clears the baked flag of every object and sub-step copy.
    void clearBakedFlags();

    // Sets an object's meta-object, or the solve state of objects, for the step.
    void setObjectMetaObject(SIM_Object &object, SIM_MetaObject *meta) const;
    void setObjectSolveState(SIM_Object &object, const SIM_Object::SIM_SolveState &s) const;
    void setObjectsSolveState(const SIM_ObjectArray &objects,
                              const SIM_Object::SIM_SolveState &s) const;
    // Holds (and lets go of) a solver for the length of a solve; null is ignored.
    void incrementSolverReferenceCount(const SIM_Solver *solver) const;
    void decrementSolverReferenceCount(const SIM_Solver *solver) const;

    // New meta-objects covering every object once, in solve order; the
    // caller deletes them.
    void getMetaObjects(SIM_MetaObjectArray &result) const;

    // Sub-step copies.
    // A new copy of the object at time t (s), interpolated between first at t1 and second at t2
    // (a copy of the nearer one outside them); the caller files or deletes it.
    SIM_ObjectAtTime *createObjectAtTime(const SIM_Object &first, const SIM_Time &t1,
                                         const SIM_Object &second, const SIM_Time &t2,
                                         const SIM_Time &t) const;
    // Files a copy of the object at time t (s); when one is filed at t already, that one is
    // returned.
    SIM_Object *createSubStepObject(const SIM_Object &object, const SIM_Time &t);
    // Files a record (deleted when its time is taken); removeSubStepObject drops an object's
    // copy (allcopies: all of its id), clearSubStepObjects all.
    void addSubStepObject(SIM_ObjectAtTime *record);
    void removeSubStepObject(SIM_Object *object, bool allcopies);
    void clearSubStepObjects();
    // Frees a record that is not filed.
    void deleteObjectAtTime(SIM_ObjectAtTime *record) const;
    // The filed copy of the object at time t (s); null when none.
    SIM_Object *fetchObjectAtTime(const SIM_Object &object, const SIM_Time &t) const;
    // The first filed copy after (before) t, which becomes its time; null, with t set far past
    // (before), when none.
    SIM_Object *getFirstObjectAfter(const SIM_Object &object, SIM_Time &t) const;
    SIM_Object *getFirstObjectBefore(const SIM_Object &object, SIM_Time &t) const;
    // Every filed copy, a row per object id in time order.
    const SIM_ObjectAtTimeMatrix &getSubStepObjects() const { return mySubSteps; }

private:
    struct NameData
    {
        SIM_Object *myFirst;
        int myCount;
    };

    SIM_Object *allocObject() const;
    void freeObject(SIM_Object *object) const;
    SIM_Relationship *allocRelationship() const;
    void freeRelationship(SIM_Relationship *rel) const;
    // Drops the relationship's back references and frees it.
    void releaseRelationship(SIM_Relationship *rel) const;

    // save and saveScratch: one gzip member, or several.
    bool saveRecords(std::ostream &os, bool members) const;
    // Records of the state file.
    static void openOStream(UT_OStrStream *&os, UT_TaintCPIO *cpio, int64 count);
    // With keep the memory stream is left for the next openOStream.
    static bool closeOStream(UT_OStrStream *&os, std::ostream &out, UT_TaintCPIO *cpio,
                             bool keep = false);
    // A record's bytes: in place in the stream that is read when they lie
    // whole in its buffer (until the next read of it), else a copy.
    struct FreeBytes
    {
        void operator()(char *p) const { std::free(p); }
    };
    struct RecordBytes
    {
        // Grown by realloc: a large block moves its pages, not its bytes.
        std::unique_ptr<char, FreeBytes> myCopy;
        size_t myCapacity = 0;
        const char *myData = nullptr;
        size_t mySize = 0;
        // One record stream serves every record of a load in turn.
        std::unique_ptr<UT_IStream> myStream;
    };
    static bool openIStream(UT_IStream &in, UT_IStream *&record, RecordBytes &bytes);
    static void closeIStream(UT_IStream *&record, RecordBytes &bytes);
    void applyCreatorId(SIM_Data &root, int creatorid, bool forcecreator) const;
    // Room in the engine for the items of a record of bytes that counts count.
    void reserveFor(int64 count, size_t bytes) const;

    bool traverseMetaObjects(SIM_MetaObject *meta, int &counter) const;
    void combineMetaObjects(SIM_MetaObject *meta, SIM_MetaObjectArray &result) const;
    void combineMetaObjects(SIM_MetaObject *target, SIM_MetaObject *source,
                            SIM_MetaObjectArray &result) const;

    UT_PtrArray<const SIM_Data *> myHeld;
    mutable UT_SymbolTable *myNameTable;
    SIM_ObjectArray myObjects;
    SIM_RelationshipArray myRelationships;
    SIM_ObjectAtTimeMatrix mySubSteps;
    int myNextObjectId;
};

#endif
