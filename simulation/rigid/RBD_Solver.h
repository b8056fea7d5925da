#ifndef RBD_SOLVER_H
#define RBD_SOLVER_H

// The rigid-body solver: its parameters, the values of the solve in
// progress, the queries other solvers and colliders put to it, and the
// passes of a solve (collisions, contacts, shock propagation, penetration
// and pins over the substeps of one step).

#include "SIM_Collider.h"
#include "SIM_DataUtils.h"
#include "SIM_IsectCompare.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"
#include "SIM_Time.h"
#include "UT_PriorityQueue.h"
#include "UT_PtrArray.h"

class RBD_ColliderBFA;
class RBD_ColliderSDF;
class RBD_ContactGraph;
class RBD_Object;
class RBD_ObjectTree;
class SIM_ObjectArray;
class SIM_Random;
class UT_String;

// The contacts found for one pair, deepest first; the queue owns its records.
typedef UT_PriorityQueue<SIM_Isect *, SIM_IsectCompare, false> RBD_IsectQueue;

// Solves the rigid bodies of a solve block in substeps: collisions, contacts, then integration.
class RBD_Solver : public SIM_Solver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverDopDescription();

    // The number of collision passes of a substep ("collisioniterations").
    int getCollisionIterations() const { return optI("collisioniterations"); }
    // The number of contact passes of a substep ("contactiterations").
    int getContactIterations() const { return optI("contactiterations"); }
    // The sub-passes of each contact pass ("subcontactiterations").
    int getSubContactIterations() const { return optI("subcontactiterations"); }
    // The number of shock-propagation passes ("shockpropagation").
    int getShockPropagation() const { return optI("shockpropagation"); }
    // The number of penetration passes ("resolvepenetration").
    int getResolvePenetration() const { return optI("resolvepenetration"); }
    // Whether point velocities of the geometry add to the contact speeds.
    bool getUsePointVelocity() const { return cached().usePointVelocity; }
    // Whether the volume's velocity field adds to the contact speeds.
    bool getUseVolumeVelocity() const { return cached().useVolumeVelocity; }
    // Whether the solve leaves impacts data on the objects ("addimpacts").
    bool getAddImpacts() const { return getOptions().getOptionB("addimpacts"); }
    // The broad-phase tree kind ("cullmode": 0..2).
    int getCullMode() const { return optI("cullmode"); }
    // How the contacts of a pair are grouped ("contactgroupmethod").
    int getContactGroupMethod() const { return cached().contactGroupMethod; }
    // The distance (m) within which contacts form one group ("contactgrouptol").
    fpreal32 getContactGroupTol() const { return cached().contactGroupTol; }
    // The least and the most substeps of a step ("minimumsubsteps", "maximumsubsteps").
    int getMinimumSubsteps() const { return optI("minimumsubsteps"); }
    // The most substeps of a step.
    int getMaximumSubsteps() const { return optI("maximumsubsteps"); }
    // The fraction of the smallest voxel a body may move in one substep ("cflcond").
    fpreal32 getCflCond() const { return (fpreal32)getOptions().getOptionF("cflcond"); }

    // Shared operations of the passes.
    // The solver's "Random" data, made (a SIM_RandomTwister) when missing.
    SIM_Random *createRandomData();
    // A new broad-phase tree of the kind cullmode names (owned by the
    // caller); a cull mode outside 0..2 gives the tree of mode 0.
    RBD_ObjectTree *createObjectTree() const;
    // The record this solver made for the object in the solve in progress.
    RBD_Object *convertToRBDObject(SIM_Object *object) const;
    // The object's physical parameter for property, 1 without physical parameters.
    fpreal32 getPropertyFromState(const SIM_Object &object, const SIM_Property &property) const;

    // The engine of the solve in progress (null outside one).
    SIM_Engine *getEngine() const { return myEngine; }
    // The start and length (s) of the substep in progress.
    const SIM_Time &getSubstepStart() const { return mySubstepStart; }
    const SIM_Time &getSubstepLength() const { return mySubstepLength; } // s
    // Whether the contact pass in progress is to run again; set by the passes.
    bool getRepeatPass() const { return myRepeatPass; }
    // Asks for the contact pass in progress to run again (v) or not.
    void setRepeatPass(bool v) const { myRepeatPass = v; }

    // The number of substeps of a step of length timestep (s): v the largest
    // (already doubled) speed (m/s), h the smallest voxel size (m).
    int computeSubsteps(fpreal64 v, fpreal32 h, const SIM_Time &timestep) const;

    // Contact graph edge test: whether A overlaps B where they stand now.
    bool doObjectsCollide(RBD_Object *a, RBD_Object *b, const SIM_Time &t,
                          const SIM_Time &dt) const;

    // Collision resolution.
    // One collision pass over the solve list in the substep at t (s) of length dt (s); true when an
    // impulse was applied.
    bool resolveElasticCollisions(UT_PtrArray<RBD_Object *> &list, const SIM_Time &t,
                                  const SIM_Time &dt) const;
    // Resolves the contacts of a against b (held fixed when bfixed) with restitution e through
    // collider; true when an impulse was applied.
    bool elasticCollide(RBD_Object *a, RBD_Object *b, bool bfixed, fpreal32 e, bool contact,
                        bool usebounce, const SIM_Time &t, const SIM_Time &dt,
                        const SIM_Collider *collider,
                        SIM_Collider::SIM_ImpactApplyType type) const;
    // Takes one contact out of a non-empty queue (the grouping method decides which and how
    // they merge); the caller owns it.
    SIM_Isect *groupContacts(RBD_IsectQueue &queue, RBD_Object *a, RBD_Object *b,
                             bool bfixed) const;
    // Applies the impulse (N s) of one contact point with restitution e; true when one was applied.
    bool collidePoint(RBD_Object *a, RBD_Object *b, bool bfixed, const SIM_Isect *isect,
                      fpreal32 e, bool usebounce, const SIM_Time &time, bool volvel, bool ptvel,
                      int suba, int subb) const;
    // Applies scale * impulse (N s) at pos (m) to a and its opposite to b (may be null), breaking
    // or loading glue bonds.
    void applyCollisionImpulse(RBD_Object *a, RBD_Object *b, int otherid, fpreal32 scale,
                               const UT_Vector3 &pos, const UT_Vector3 &impulse,
                               const SIM_Time &time, int suba, int subb,
                               bool immovable) const;
    // The size (N s) and direction applyCollisionImpulse splits scale * impulse into.
    static void splitImpulse(fpreal32 scale, const UT_Vector3 &impulse, fpreal32 &size,
                             UT_Vector3 &direction);
    // The record of o's glue subtree nearest to pos (m), or the one of sub-object index; best and
    // dist (m) in and out; true when it found a closer one.
    bool findClosestChild(RBD_Object *o, const UT_Vector3 &pos, RBD_Object *&best,
                          fpreal32 &dist, bool direct, int index) const;
    // Records an impact at pos (m) along dir of size |dir| * magnitude (N s) on a and b (either
    // may be null), at the middle of the substep.
    void addImpactData(RBD_Object *a, RBD_Object *b, int otherid, const UT_Vector3 &pos,
                       const UT_Vector3 &dir, fpreal32 magnitude, const SIM_Time &time) const;
    // Collides a with b between t0 and t1 (s) through a's collider for b and applies the impacts
    // found; true on a hit.
    bool collideObjects(RBD_Object *a, RBD_Object *b, const SIM_Time &t0, const SIM_Time &t1,
                        SIM_Collider::SIM_ImpactApplyType type) const;

    // Whether a contact pass solves the points of a against b together
    // (collidePatch): neither is pinned to another record.
    static bool canSolvePatch(const RBD_Object *a, const RBD_Object *b);
    // Resolves every contact of the queue (a against b, b held fixed when
    // bfixed) at once with restitution e: each approach is cut to -e of
    // itself, no point is left approaching, and the friction of each point
    // stays within Coulomb's cone.  Empties the queue; true when an impulse
    // was applied.
    bool collidePatch(RBD_Object *a, RBD_Object *b, bool bfixed, RBD_IsectQueue &queue,
                      fpreal32 e) const;

    // Contact, shock propagation, penetration and pins.
    // One contact pass (shock false) or shock-propagation pass over the graph's levels; true when
    // a contact impulse was applied.
    bool resolveContactForces(const RBD_ContactGraph &graph, UT_PtrArray<RBD_Object *> &list,
                              const SIM_Time &t, const SIM_Time &dt, bool shock) const;
    // One penetration pass over the graph's levels; true when an object was moved.
    bool resolvePenetrations(const RBD_ContactGraph &graph, UT_PtrArray<RBD_Object *> &list,
                             const SIM_Time &t, const SIM_Time &dt) const;
    // Moves a out of its deepest penetration into b by fraction of the depth (m); true when it
    // moved a.
    bool fixPenetrations(RBD_Object *a, RBD_Object *b, const SIM_Collider *collider,
                         fpreal32 fraction, SIM_Time t, SIM_Time dt) const;
    // Makes the velocities (m/s) at the record's pin points match its partners'.
    void resolvePinConstraintVelocities(RBD_Object *object) const;
    // Places pinned records so that their pin points coincide.
    void shockPropagatePinConstraints(UT_PtrArray<RBD_Object *> &list) const;

    // Inverts a symmetric impulse model in place as safeInvertSymmetric
    // does (directions weighing at most tol of the largest dropped), from
    // the closed-form eigenvalues; only a singular model takes the
    // eigenvector solve.
    static void invertImpulseModel(UT_DMatrix3 &k, fpreal64 tol);
    // Empties a queue, deleting its records.
    static void drainQueue(RBD_IsectQueue &queue);
    // Sub-pass k of m of a contact pass: its restitution, min(h / (1 - k h)
    // - 1, 0) with h = 1 / m, so that each sub-pass removes an equal share
    // of what is left; and the share of the depth a penetration sub-pass
    // moves, min(h / (1 - k h), 1).
    static fpreal32 getContactRestitution(int k, int m);
    static fpreal32 getPenetrationFraction(int k, int m); // the depth's share

protected:
    // Made and destroyed by the data factory only.
    explicit RBD_Solver(const SIM_DataFactory *factory);
    ~RBD_Solver() override;

    // Reads the contact parameters again after an option changes.
    void optionChangedSubclass(const char *name) override;

    // The solver hooks: one step of timestep (s) for the objects; the impulse mass matrix
    // (1/kg) at a world position (m) or a point; a property at a position or point; the
    // collider label and collider a rigid object has by default.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                      UT_DMatrix3 &matrix) const override;
    void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                           UT_DMatrix3 &matrix) const override;
    fpreal64 getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                           const SIM_Property &property) const override;
    fpreal64 getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                        const SIM_Property &property) const override;
    void getDefaultColliderLabelSubclass(const SIM_Object &object,
                                         UT_String &label) const override;
    void getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,
                                    UT_String &collidertype, bool &reverse) const override;

private:
    int optI(const char *name) const { return (int)getOptions().getOptionI(name); }

    // The parameters read for every contact, read again after any option
    // changes.
    struct Cache
    {
        bool valid = false;
        bool usePointVelocity = false;
        bool useVolumeVelocity = false;
        int contactGroupMethod = 0;
        fpreal32 contactGroupTol = 0;
    };
    const Cache &cached() const
    {
        if (!myCache.valid)
            refreshCache();
        return myCache;
    }
    void refreshCache() const;

    void solveStackObjects(SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                           const SIM_Time &start, const SIM_Time &timestep);

    // Counts the contact passes, so a quiet contact is known for one only.
    mutable uint64_t myContactPass = 0;
    mutable bool myRepeatPass;
    // The contacts being resolved carry a depth (volume colliders).
    mutable bool myIsectDepth = true;
    // How far the pair being collided was moved together at its start.
    mutable fpreal32 myPairShift = 0;
    // Casts collider to the two kinds into myCastSDF and myCastBFA, kept
    // for the next pair with the same collider (one solve).
    void castCollider(const SIM_Collider *collider) const;
    mutable const SIM_Collider *myCastCollider = nullptr;
    mutable const RBD_ColliderSDF *myCastSDF = nullptr;
    mutable const RBD_ColliderBFA *myCastBFA = nullptr;
    mutable bool myRecordImpacts;
    SIM_Time mySubstepStart;
    SIM_Time mySubstepLength;
    SIM_Engine *myEngine;
    mutable Cache myCache;

    SIM_DECLARE_DATATYPE(RBD_Solver)
};

#endif
