#ifndef SIM_OBJECT_H
#define SIM_OBJECT_H

// One simulated thing: its identity (id, name, baked and solve-first-frame
// flags), its bookkeeping during a step, the relationships it belongs to
// and fast access to its standard sub-data.  Made, owned and deleted by
// its simulation state.

#include "SIM_ColliderInfo.h"
#include "SIM_RelationshipArray.h"
#include "SIM_Property.h"
#include "SIM_RootData.h"
#include "UT_RefArray.h"

class SIM_ColliderLabel;
class SIM_ConstObjectArray;
class SIM_Geometry;
class SIM_MetaObject;
class SIM_ObjectArray;
class SIM_ObjectSolveInfo;
class SIM_PhysicalParms;
class SIM_Position;
class SIM_SimulationState;
class SIM_Solver;
class UT_TokenString;

class SIM_Object : public SIM_RootData
{
public:
    // Where the object is in the current step: not solved, being solved, solved once (feedback
    // may solve it again), done.
    enum SIM_SolveState
    {
        SIM_SOLVESTATE_NOTSOLVED = 0,
        SIM_SOLVESTATE_SOLVING = 1,
        SIM_SOLVESTATE_SOLVEDONCE = 2,
        SIM_SOLVESTATE_DONE = 3
    };

    // The object's id, unique in its simulation and kept for its life.
    int getObjectId() const { return myObjectId; }
    void setObjectId(int id) { myObjectId = id; }
    // A baked object was loaded from a file and is not solved.
    bool getIsBaked() const { return myIsBaked; }
    void setIsBaked(bool v) { myIsBaked = v; }
    // Whether the step that creates the object also solves it.
    bool getSolveFirstFrame() const { return mySolveFirstFrame; }
    void setSolveFirstFrame(bool v) { mySolveFirstFrame = v; }
    // Renames the object (made a valid name; the state's name table is rebuilt).
    void setName(const char *name);
    // Copies id, name, baked, solve first frame and solve state.
    void copyObjectIdentifiers(const SIM_Object &src);

    // That of the end of the sub-step source chain.
    const SIM_SolveState &getSolveState() const;
    // Sets the solve state (of this object, not its sub-step source).
    void setSolveState(const SIM_SolveState &state) { mySolveState = state; }
    // The meta-object it is solved in during a step; null otherwise.
    SIM_MetaObject *getMetaObject() const { return myMetaObject; }
    void setMetaObject(SIM_MetaObject *m) { myMetaObject = m; }
    // Marks the object as a sub-step copy of src (null: a real object).
    void setSubStepCopyFromObject(SIM_Object *src) { mySubStepSource = src; }
    bool getIsSubStepObject() const { return mySubStepSource != nullptr; }
    // The solver's scratch record for the step (null when none).
    SIM_ObjectSolveInfo *getSolveInfo() const { return mySolveInfo; }
    void setSolveInfo(SIM_ObjectSolveInfo *info) { mySolveInfo = info; }
    // The state that holds the object.
    const SIM_SimulationState &getSimulationState() const { return *myState; }

    // Standard sub-data.
    // The sub-data "Solver", "Geometry", "Colliders" and "PhysicalParms" as their types; null
    // when missing or of another type.
    const SIM_Solver *getSolver() const { return mySolver; }
    const SIM_Geometry *getGeometry() const { return myGeometry; }
    const SIM_ColliderLabel *getColliderLabel() const { return myColliderLabel; }
    const SIM_PhysicalParms *getPhysicalParms() const { return myPhysicalParms; }
    // The position that places the object: the one of its "Geometry", else "Position"; null
    // when none.
    const SIM_Position *getPosition() const;
    // The position that places the named geometry: its "positionpath", else the object's
    // "Position"; null when none.
    const SIM_Position *getPositionForGeometry(const char *geometryname) const;
    // The transform of the position that places the named geometry; false,
    // leaving xform as it was, when no position places it.
    bool getPositionTransformForGeometry(const char *geometryname, UT_DMatrix4 &xform) const;
    // The property's value in the object's "PhysicalParms"; 1 without them.
    fpreal64 getPhysicalParmsProperty(const SIM_Property &property) const;
    // Baked, without a solver, or with an active value below 1.
    bool getIsStatic() const;

    // The geometry point nearest to a world position (m) (the position's
    // transform undone, not the geometry's own); -1 when there is none.
    int getNearestPoint(const UT_Vector3 &worldpos) const;
    // A point's float attribute of that name; false when there is none.
    bool getPointAttribute(int ptnum, const char *name, fpreal32 &value) const;

    // Velocities and point positions.  They only read the object's data and
    // may run on solver jobs while nobody changes the object; the point tree
    // and volume they need are built under a lock.
    // The velocity (m/s) at a world position (m): the rigid motion plus, on
    // request, the surface's own deformation (the volume's when both are asked for).
    UT_Vector3 getVelocityAtPosition(const UT_Vector3 &worldpos, bool usesdfvelocity,
                                     bool usepointvelocity) const;
    // Only the surface's own deformation at a position in geometry space (m/s): the volume's or
    // the nearest point's, else zero.
    UT_Vector3 getLocalVelocityAtPosition(const UT_Vector3 &localpos, bool usesdfvelocity,
                                          bool usepointvelocity) const;
    // The normal speed of the geometry's volume since the previous step.
    UT_Vector3 getSDFVelocity(const UT_Vector3 &pos) const;
    // The velocity of the geometry point nearest pos (geometry space).
    UT_Vector3 getPointVelocity(const UT_Vector3 &pos) const;
    // A geometry point's velocity (m/s) and position (m) in world space; zero for a point that
    // is not there.
    UT_Vector3 getVelocityAtPoint(int ptnum) const;
    UT_Vector3 getPositionOfPoint(int ptnum) const;
    // A physical property (friction, bounce, ...) at a world position or point, as the object's
    // solver reads it.
    fpreal32 getPropertyAtPosition(const UT_Vector3 &pos, const SIM_Property &property) const;
    fpreal32 getPropertyAtPoint(int ptnum, const SIM_Property &property) const;

    // Relationships whose group (true) or affector group (false) holds the
    // object; a sub-step copy answers for its source.
    SIM_RelationshipArray &getRelationshipArray(bool asgroupmember);
    // The same, read-only, and the count, the index-th and the named one (null when none).
    const SIM_RelationshipArray &getRelationshipArray(bool asgroupmember) const;
    int getNumRelationships(bool asgroupmember) const;
    SIM_Relationship *getRelationship(bool asgroupmember, int index) const;
    SIM_Relationship *getRelationship(bool asgroupmember, const char *name) const;
    // Appends those relationships that the filter accepts.
    void filterConstRelationships(bool asgroupmember, const SIM_DataFilter &filter,
                                  SIM_ConstDataArray &out) const;
    // The objects that affect this one through relationships (of a type).
    void getAffectors(SIM_ObjectArray &out, const char *relationshiptype) const;
    void getConstAffectors(SIM_ConstObjectArray &out, const char *relationshiptype) const;
    bool getIsAffector(const SIM_Object *other, const char *relationshiptype) const;

    // Collisions.
    // One record per affector of the collide relationships: the affector, its collider, whether
    // the impacts apply to it, the priority.
    void getColliderInfo(UT_RefArray<SIM_ColliderInfo> &list) const;
    // A token that changes when the collider records would.
    void getColliderInfoTokenString(UT_TokenString &token) const;
    // The object's collider label: its "Colliders" data's, else its solver's default.
    void getColliderLabel(UT_String &label) const;
    // The collider this object uses against the affector, chosen by the affector's
    // collider label ("Self" against itself): this object's "Colliders" entry of
    // that label, else the solver's default for it; null when none.
    const SIM_Collider *getCollider(const SIM_Object &affector) const;
    // Carries "NewImpacts" and "NewFeedback" over to "Impacts" and
    // "Feedback" of the object's counterpart at the current time (the
    // current state's object of this id); rollback only drops them.
    void preserveImpacts(SIM_Engine &engine);
    void rollbackImpacts(SIM_Engine &engine);
    // Feedback iterations, against this object's copy from before the step
    // (null: none): true, and the copy takes this object's "Feedback", when
    // that holds more impacts than the copy's or the copy has none.
    bool passGrownFeedback(SIM_Object *copy) const;
    // The copy (null: none) takes this object's "Impacts", which then keep
    // only the copy's earlier records and those of the changed affectors.
    void passImpactsForAffectors(SIM_Object *copy, const SIM_ObjectArray &changed);

protected:
    // Made by the simulation state only.
    explicit SIM_Object(const SIM_SimulationState *state);
    ~SIM_Object() override;

    // SIM_Data's hooks: the id, name, baked and first-frame marks saved and loaded (false on a bad
    // stream); the solver, geometry, colliders and physical parameters kept track of as they are
    // attached and removed; the bytes held; the type's cast and name.
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    void setNamedSubDataSubclass(const char *name, const SIM_Data *data) override;
    void removeNamedSubDataSubclass(const char *name) override;
    int64 getMemorySizeSubclass() const override;
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
    // SIM_RootData's hooks: matched by name, by id or by the name of a group it belongs to; its id
    // with no name.
    bool getMatchesStringSubclass(const char *pattern) const override;
    void getRootDataIdSubclass(SIM_RootDataId &id) const override;
    // The query: the basic record and the object's own.
    SIM_Query *createQueryObjectSubclass() const override;

private:
    friend class SIM_SimulationState;

    const SIM_Object &chainEnd() const;
    void getAffectorsUnsafe(SIM_ObjectArray &out, const char *relationshiptype) const;

    const SIM_SimulationState *myState;
    SIM_MetaObject *myMetaObject;
    SIM_Object *mySubStepSource;
    SIM_SolveState mySolveState;
    SIM_RelationshipArray myGroupRelationships;
    SIM_RelationshipArray myAffectorRelationships;
    const SIM_Solver *mySolver;
    const SIM_Geometry *myGeometry;
    const SIM_ColliderLabel *myColliderLabel;
    const SIM_PhysicalParms *myPhysicalParms;
    SIM_ObjectSolveInfo *mySolveInfo;
    int myObjectId;
    bool myIsBaked;
    bool mySolveFirstFrame;
};

#endif
