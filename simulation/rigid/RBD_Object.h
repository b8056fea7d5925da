#ifndef RBD_OBJECT_H
#define RBD_OBJECT_H

// The record the rigid-body solver keeps for one object (solved or
// affector) during one solve call: its state, its cached collision
// representations, its glue links, pins and the stash of its motion.
// Registered with the framework, which deletes it after the solve.

#include "RBD_State.h"
#include "SIM_Collider.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_Property.h"
#include "SIM_Time.h"
#include "UT_BoundingBox.h"
#include "UT_BoundingSphere.h"
#include "UT_DMatrix3.h"
#include "UT_FlatTable.h"
#include "UT_IntArray.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_PtrArray.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"
#include "UT_Vector3Array.h"

#include <cstdint>
#include <utility>
#include <vector>

class RBD_ColliderMemo;
class RBD_SharedAffectorList;
class SIM_Force;
class RBD_Solver;
class RBD_SphereEdgeTree;
class RBD_SpherePointTree;
class RBD_SphereTree;
class RBD_State;
class SIM_ColliderInfo;
class SIM_Engine;
class SIM_Geometry;
class SIM_Impacts;
class SIM_Motion;
class SIM_Object;
class SIM_Position;
class GU_Detail;
class SIM_SDF;
class SIM_Solver;
class UT_HashTable;

// The bounding sphere of each primitive of the geometries met, kept while
// one loop sets up records that share geometry.
typedef std::vector<std::pair<const GU_Detail *, std::vector<UT_BoundingSphere>>>
    RBD_PrimitiveSpheres;

class RBD_Object : public SIM_ObjectSolveInfo
{
public:
    // The solver's record of object for one solve; the state and collision data are set up later.
    RBD_Object(const SIM_Solver *solver, SIM_Object *object);
    // Frees the record's own data (the sphere tree belongs to the object).
    ~RBD_Object() override;

    // ---- collision representations ------------------------------------------
    // The geometry's "SphereTree", else a point tree made from it on first use; null without
    // geometry.
    const RBD_SphereTree *getSphereTree() const;
    // The sphere tree as a point tree (null when it is not one).
    const RBD_SpherePointTree *getSpherePointTree() const;
    // The sphere tree as an edge tree (null when it is not one).
    const RBD_SphereEdgeTree *getSphereEdgeTree() const;
    // The box (m) of the record and its glue subtree in its own space.
    void getBBox(UT_BoundingBox &box) const { box = bbox; }
    // The volume is a field of unbounded extent (a plane).
    bool isInfiniteExtent() const;
    // Collision set-up: volume or geometry physical values, radius, box
    // (with the primitives' spheres kept in spheres when given).
    void initForCollisions(RBD_PrimitiveSpheres *spheres = nullptr);
    // Finds the object's volume (sdf) for collisions and mass properties.
    void initSDF();
    // Computes the physical values (mass in kg, centre in m, inertia) from the geometry once.
    void initFromGeometry();
    // Computes radius (m) about the pivot over the glue subtree.
    void initRadius(RBD_PrimitiveSpheres *spheres = nullptr);
    // Computes bbox (m) from the volume (useSDF) or the geometry, over the glue subtree.
    void initBBox(bool useSDF);

    // ---- properties and point velocities ------------------------------------
    // The property at a world position from the nearest geometry point of
    // the compound; the physical parameters (or 1) without one; never < 0.
    fpreal32 getPropertyAtPosition(const SIM_Property &property,
                                   const UT_Vector3 &worldPos) const;
    // The object's own property at a world position (SIM_Object's
    // answer), read once per solve where it cannot depend on the position:
    // no point attribute for it and a solver that reads the physical
    // parameters.
    fpreal32 getObjectProperty(const UT_Vector3 &worldPos, const SIM_Property &property) const;
    // The search step of getPropertyAtPosition over the glue subtree: keeps in value the property
    // at the point nearest to worldPos (m) when nearer than bestDistance (m).
    void findClosestPropertyAtPosition(fpreal32 &value, const SIM_Property &property,
                                       const UT_Vector3 &worldPos, bool &found,
                                       fpreal32 &bestDistance) const;
    // The object's position and its rigid motion (null when the position is
    // no motion), found as SIM_Object finds them, once per solve.
    const SIM_Position *getPosition() const;
    // The object's rigid motion, or null.
    const SIM_Motion *getMotion() const;
    // The object's forces (SIM_Force data under "Forces"); kept while a
    // solve holds the state (the solve adds and removes none).
    const std::vector<const SIM_Force *> &getForces() const;
    // The velocity (m/s) at worldPos (m), the same as SIM_Object::getVelocityAtPosition.
    UT_Vector3 getVelocityAtPosition(const UT_Vector3 &worldPos, bool volumeVelocity,
                                     bool pointVelocity) const;
    // The object's collider for an affector, looked up once per affector
    // (through colliderMemo when the solve gives one).
    const SIM_Collider *getCollider(const SIM_Object &affector) const;
    // The collider of a collider list entry: its own, else getCollider.
    const SIM_Collider *getCollider(const SIM_ColliderInfo &info) const;
    // The state's transform, its inverse and the rotation of its orientation,
    // kept until the state's pose changes.
    inline const UT_DMatrix4 &getStateTransform() const;
    // The inverse of the state's transform, world to object.
    inline const UT_DMatrix4 &getStateInverseTransform() const;
    // The rotation of the state's orientation.
    inline const UT_Matrix3 &getStateRotation() const;
    // The sphere tree's root: its centre carried to the world (m) by the
    // state's transform and its radius (m), kept until the pose changes.
    // False without a tree or a root.
    inline bool getWorldRootSphere(UT_Vector3 &centre, fpreal32 &radius) const;
    // The rigid motion as SIM_Motion::getVelocityAtPosition reads it: the
    // velocity (m/s), the angular velocity (rad/s) and the centre (m).  False (and
    // zeros) without a motion.  Kept until the state changes when the motion
    // is the state.
    bool getRigidMotion(UT_Vector3 &vel, UT_Vector3 &angvel, UT_Vector3 &centre) const;
    // Appends world positions (m) and velocities (m/s) of the compound's points.
    void accumulatePointVelocity(UT_Vector3Array &positions, UT_Vector3Array &velocities) const;

    // ---- impacts -----------------------------------------------------------
    // The impacts list being filled (see reloadImpacts), or null.
    SIM_Impacts *getImpacts()
    {
        if (!impacts && impactsWanted)
            takeNewImpacts();
        return impacts;
    }
    // Takes the object's "NewImpacts" (both objects apply) or "Feedback" (feedback only) as the
    // list to fill, made when missing; null for any other type.  "NewImpacts", which
    // preserveImpacts takes away again, is taken when first asked for.
    void reloadImpacts(SIM_Collider::SIM_ImpactApplyType type);
    // Keeps the object's new impacts for the current time (SIM_Object::preserveImpacts) and lets go
    // of the list.
    void preserveImpacts(SIM_Engine *engine);

    // ---- glue hierarchy ------------------------------------------------------
    // Replaces children by the records glued to this one.
    void getGlueSubObjects(UT_PtrArray<RBD_Object *> &children) const;
    // The n-th glue child (no range check).
    RBD_Object *getNthGlueSubObject(int n) const { return glueSubObjects(n); }
    // The number of glue children.
    int getNumGlueSubObjects() const { return (int)glueSubObjects.entries(); }
    // Whether any record is glued to this one.
    bool hasGlueSubObjects() const { return glueSubObjects.entries() != 0; }
    // Whether a constraint relationship holds the object (looked up once:
    // the relationships stand for the solve).
    bool hasConstraintRelationships() const;
    // Glues child to this record; refused silently when it would make a cycle.
    void addGlueSubObject(RBD_Object *child);
    // Unglues child from this record.
    void removeGlueSubObject(RBD_Object *child);
    // other is this record or lies in its glue subtree.
    bool hasAsGlueChild(const RBD_Object *other) const;

    // ---- stash of motion -----------------------------------------------------
    // Keeps the state's position (m), orientation, velocity (m/s) and angular velocity (rad/s) to
    // restore later.
    void stashState();
    // Puts back the kept position and orientation.
    void restoreStatePos();
    // Puts back the kept velocities.
    void restoreStateVel();
    // Puts back both.
    void restoreState();
    // The stashed position and orientation about the current pivot.
    void getStashedTransform(UT_DMatrix4 &xform) const;
    // The velocity change (m/s) that the coming velocity update brings at a world
    // point (m), as the collision pass predicted it (zero outside that pass).
    UT_Vector3 getPredictedVelocityChange(const UT_Vector3 &pos) const;
    // Whether a collision may move the stashed position of this record.
    bool canShiftStash() const;

    // ---- affector lists, constraints, impulses and integration --------------
    // Finds the affectors of the object's collide relationships at startTime over timeStep (s),
    // sharing one list with objects of the same relationships (through table).
    void rebuildAffectorList(const RBD_Solver *solver, SIM_Engine &engine,
                             const SIM_Time &startTime, const SIM_Time &timeStep,
                             UT_PtrArray<RBD_SharedAffectorList *> &sharedLists,
                             UT_HashTable &table);
    // Reads the object's pins and constrained degrees of freedom at time; a pin to a point changes
    // the pivot and the inertia until removeConstraints.
    void buildConstraints(const RBD_Solver *solver, const SIM_Time &time,
                          const SIM_Time &endTime);
    // Undoes buildConstraints: the inertia, pivot and radius as before, no pins.
    void removeConstraints();
    // The impulse response K (1/kg): the velocity change at b per unit impulse (N s) at a, through
    // the pins.
    void buildImpulseModel(UT_DMatrix3 &K, const UT_Vector3 &a, const UT_Vector3 &b) const;
    // The same for a record that other stands on: zero unless other is this record or pinned to it.
    void buildImpulseModelForA(UT_DMatrix3 &K, const UT_Vector3 &a, const UT_Vector3 &b,
                               RBD_Object *other) const;
    // Applies the impulse scale * dir (N s) at world position pos (m), through the pins.
    void applyImpulse(const UT_Vector3 &pos, fpreal32 scale, const UT_Vector3 &dir);
    // Applies the n impulses scale[k] * dir[k] (N s) at pos[k] (m) in turn, as applyImpulse
    // would one after another, writing the state's motion once at the end.
    void applyImpulses(int n, const UT_Vector3 *pos, const fpreal32 *scale,
                       const UT_Vector3 *dir);
    // The velocity change dv (m/s) and angular velocity change dw (rad/s) of the impulse j (N s)
    // at pos (m) on a body of mass m (kg), within its free degrees of freedom.
    void impulseResponse(const UT_Vector3 &pos, const UT_Vector3 &j, fpreal32 m, UT_Vector3 &dv,
                         UT_Vector3 &dw) const;
    // Applies the impulses of impacts within [startTime, startTime + timeStep] (s); a glue child
    // passes them to its parent.
    void applyImpacts(const SIM_Impacts *impacts, const SIM_Time &startTime,
                      const SIM_Time &timeStep);
    // Moves the velocities on over timeStep (s) under the forces, keeping the constrained degrees
    // of freedom.
    void integrateVelocity(const SIM_Time &startTime, const SIM_Time &timeStep);
    // Moves the position and orientation on over timeStep (s) with the velocities, keeping the
    // constrained degrees of freedom.
    void integratePosition(const SIM_Time &startTime, const SIM_Time &timeStep);
    // restoreStatePos, then integratePosition, with one move of the state.
    void integratePositionFromStash(const SIM_Time &startTime, const SIM_Time &timeStep);

    // ---- fields, read and written by the solver's parts ----------------------
    // Set while an impulse walks the pins, so that no record is visited twice.
    bool visiting;
    // The records this one is pinned to.
    UT_PtrArray<RBD_Object *> pinObjects;
    // Per pin: the pin point in this object's own space (m).
    UT_Vector3Array pinLocalPositions;
    // Per pin: the pin point in the other object's own space (m).
    UT_Vector3Array pinOtherLocalPositions;
    // The simulation object.
    SIM_Object *object;
    // The object's rigid-body state, its "Position" sub-data.
    RBD_State *state;
    // The impacts list being filled, or null.
    SIM_Impacts *impacts;
    // "NewImpacts" is the list to fill, not taken yet.
    bool impactsWanted = false;
    // The affector list shared with objects of the same collide relationships.
    RBD_SharedAffectorList *sharedAffectors;
    // The colliders found in this solve, shared by its records (null: none).
    RBD_ColliderMemo *colliderMemo = nullptr;
    // The record's place in the solve's list, -1 before the collision pass numbers it.
    int solveIndex;
    // The object's geometry (null when it has none).
    const SIM_Geometry *geometry;
    // The object's volume for collisions and mass properties (null when it has none).
    const SIM_SDF *sdf;
    // Per property code: -2 not looked up yet, -1 no such point attribute.
    mutable int propertyAttribOffsets[4];
    // The geometry's sphere tree, found on first use (null before, or without geometry).
    mutable const RBD_SphereTree *sphereTree;
    // The radius (m) about the pivot enclosing the record and its glue subtree; < 0: not computed.
    fpreal32 radius;
    // Whether bbox has been computed.
    bool bboxValid;
    // The box (m) of the record and its glue subtree, object space.
    UT_BoundingBox bbox;
    // The stashed position "t" (m).
    UT_Vector3 stashedPosition;
    // The stashed orientation "orient".
    UT_Quaternion stashedOrientation;
    // The stashed velocity "vel" (m/s).
    UT_Vector3 stashedVelocity;
    // The stashed angular velocity (rad/s).
    UT_Vector3 stashedAngularVelocity;
    // Set by the collision pass: the predicted change of the stashed motion.
    bool hasPrediction;
    // The collision passes of this substep moved the stash already.
    bool stashShifted;
    // The broad phase of the collision pass finds one object near this one.
    bool alone;
    // The predicted change of the velocity (m/s).
    UT_Vector3 predictedVelocityChange;
    // The predicted change of the angular velocity (rad/s).
    UT_Vector3 predictedAngularChange;
    // The record has a glue parent.
    bool isGlueChild;
    // World constraints are active: the two projections below apply and the pivot has moved.
    bool hasConstrainedDOF;
    // The state's "itensor" (m^2, per unit mass) before the pivot was moved.
    UT_Matrix3 stashedInertialTensor;
    // The state's pivot "p" (m) before it was moved.
    UT_Vector3 stashedPivot;
    // The body-frame offset (m) from the pin centre to the stashed pivot.
    UT_Vector3 pivotShift;
    // Projection onto the translation directions that world constraints block.
    UT_Matrix3 constrainedLinearDOF;
    // Projection onto the rotation directions that world constraints block.
    UT_Matrix3 constrainedAngularDOF;
    // The glue parent, or null.
    RBD_Object *glueParent;
    // The glue children, in the order they were added.
    UT_PtrArray<RBD_Object *> glueSubObjects;
    // The physical values have been computed from the geometry.
    bool initializedFromGeometry;

    // A contact test of this record against another that found nothing to
    // resolve, with the revisions of both states then; it holds for as long
    // as neither state changes within the same pass.
    struct QuietContact
    {
        // The other record.
        const RBD_Object *other;
        // The collider of the test.
        const SIM_Collider *collider;
        // The contact pass of the test.
        uint64_t pass;
        // This record's state revision then.
        uint64_t revision;
        // The other record's state revision then.
        uint64_t otherRevision;
        // Whether the other record was held fixed in the test.
        bool bfixed;
    };
    // Whether the volume is an analytic box or plane, as the contact patch
    // asks (-1 not asked yet); the volume stands for the solve.
    signed char flatFaced = -1;
    // How far the analytic box or sphere volume reaches from the sphere
    // tree's root centre (m), and the size of the values that went into it,
    // as RBD_ColliderSDF::rootsClear asks: -1 not asked yet, 0 no such
    // volume or no root, 1 known; the volume and the tree stand for the solve.
    signed char rootReachKnown = -1;
    fpreal32 rootReach = 0;
    fpreal32 rootReachSize = 0;
    // The contact tests found quiet in this pass, looked up before testing again.
    std::vector<QuietContact> quietContacts;
    // The last broad-phase answer of the record's shared list.
    UT_IntArray overlapAnswer;
    // The list's generation that answer was found at.
    uint64_t overlapGeneration = 0;
    // The pose revision that answer was found at.
    uint64_t overlapPoseRevision = 0;
    // The state's last velocity update and the inputs it was made from, for
    // a body under plain gravity alone (RBD_State::getNewVelocity); the
    // forces stand while the state is held, so it holds for one hold only.
    struct VelocityUpdate
    {
        bool valid = false;
        uint64_t hold = 0;
        UT_Vector3 position, t, p, vel, angvel;
        UT_Quaternion orient;
        fpreal64 mass = 0;
        UT_Matrix3 inverseTensor;
        SIM_Time time, timestep;
        UT_Vector3 newVel, newAngVel;
    };
    VelocityUpdate velocityUpdate;
    // Whether every force is plain gravity (-1 not asked yet), asked in the
    // state's hold gravityOnlyHold, while the forces stand.
    signed char gravityOnly = -1;
    uint64_t gravityOnlyHold = 0;

private:
    mutable const SIM_Position *cachedPosition;
    mutable const SIM_Motion *cachedMotion;
    mutable bool positionKnown;
    mutable int hasConstraintsAnswer = -1;
    mutable std::vector<const SIM_Force *> forces;
    mutable bool forcesKnown = false;
    // Affector object id and collider in flat slots by the id; free slots
    // hold -1.
    struct ColliderSlots
    {
        typedef std::pair<int, const SIM_Collider *> Slot;
        typedef int Key;
        static const bool theHighBits = false;
        static uint64_t hash(int id) { return ((uint32_t)id * 0x9e3779b1u) >> 8; }
        static int key(const Slot &s) { return s.first; }
        static bool holds(const Slot &s, int id) { return s.first == id; }
        static bool isEmpty(const Slot &s) { return s.first == -1; }
        static Slot empty() { return Slot(-1, nullptr); }
    };
    mutable UT_FlatTable<ColliderSlots> colliderCache{16};
    void castSphereTree() const;
    void takeNewImpacts();
    mutable const RBD_SpherePointTree *spherePointTree;
    mutable const RBD_SphereEdgeTree *sphereEdgeTree;
    mutable const RBD_SphereTree *sphereTreeCast; // the tree cast
    // Each of the three kept by itself, with the pose revision it was found
    // at (transform, inverse, rotation).
    mutable UT_DMatrix4 stateTransform;
    mutable UT_DMatrix4 stateInverseTransform;
    mutable UT_Matrix3 stateRotation;
    mutable uint64_t poseRevision[3] = {0, 0, 0};
    mutable bool poseKnown[3] = {false, false, false};
    inline bool poseHeld(int piece) const;
    // Finds the world root sphere anew at the state's pose revision.
    void findWorldRootSphere() const;
    mutable UT_Vector3 worldRootCentre = UT_Vector3(0, 0, 0);
    mutable fpreal32 worldRootRadius = 0;
    mutable uint64_t worldRootRevision = 0;
    mutable signed char worldRootKnown = -1; // -1 not found, 0 no root, 1 found
    mutable UT_Vector3 motionVelocity;
    mutable UT_Vector3 motionAngularVelocity;
    mutable UT_Vector3 motionCentre;
    mutable uint64_t motionRevision;
    mutable bool motionKnown;
    // Per property code: -1 not looked up, 0 depends on the position, 1 kept.
    mutable signed char objectPropertyKept[4] = {-1, -1, -1, -1};
    mutable fpreal32 objectPropertyValue[4] = {0, 0, 0, 0};
};

// Inline: the pair tests of every pass ask for these many times a pose.
inline bool
RBD_Object::poseHeld(int piece) const
{
    const uint64_t revision = state->getPoseRevision();
    if (poseKnown[piece] && poseRevision[piece] == revision)
        return true;
    poseRevision[piece] = revision;
    poseKnown[piece] = true;
    return false;
}

inline const UT_DMatrix4 &
RBD_Object::getStateTransform() const
{
    if (!poseHeld(0))
        state->getTransform(stateTransform);
    return stateTransform;
}

inline const UT_DMatrix4 &
RBD_Object::getStateInverseTransform() const
{
    if (!poseHeld(1))
        state->getInverseTransform(stateInverseTransform);
    return stateInverseTransform;
}

inline const UT_Matrix3 &
RBD_Object::getStateRotation() const
{
    if (!poseHeld(2))
        state->cachedOrient().getRotationMatrix(stateRotation);
    return stateRotation;
}

inline bool
RBD_Object::getWorldRootSphere(UT_Vector3 &centre, fpreal32 &radius) const
{
    if (worldRootKnown < 0 || worldRootRevision != state->getPoseRevision())
        findWorldRootSphere();
    centre = worldRootCentre;
    radius = worldRootRadius;
    return worldRootKnown == 1;
}

#endif
