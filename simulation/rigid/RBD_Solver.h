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

    // Parameters.
    int getCollisionIterations() const { return optI("collisioniterations"); }
    int getContactIterations() const { return optI("contactiterations"); }
    int getSubContactIterations() const { return optI("subcontactiterations"); }
    int getShockPropagation() const { return optI("shockpropagation"); }
    int getResolvePenetration() const { return optI("resolvepenetration"); }
    bool getUsePointVelocity() const { return cached().usePointVelocity; }
    bool getUseVolumeVelocity() const { return cached().useVolumeVelocity; }
    bool getAddImpacts() const { return getOptions().getOptionB("addimpacts"); }
    int getCullMode() const { return optI("cullmode"); }
    int getContactGroupMethod() const { return cached().contactGroupMethod; }
    fpreal32 getContactGroupTol() const { return cached().contactGroupTol; }
    int getMinimumSubsteps() const { return optI("minimumsubsteps"); }
    int getMaximumSubsteps() const { return optI("maximumsubsteps"); }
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
    const SIM_Time &getSubstepLength() const { return mySubstepLength; }
    // Whether the contact pass in progress is to run again; set by the passes.
    bool getRepeatPass() const { return myRepeatPass; }
    void setRepeatPass(bool v) const { myRepeatPass = v; }

    // The number of substeps of a step of length timestep: v the largest
    // (already doubled) speed, h the smallest voxel size.
    int computeSubsteps(fpreal64 v, fpreal32 h, const SIM_Time &timestep) const;

    // Contact graph edge test: whether A overlaps B where they stand now.
    bool doObjectsCollide(RBD_Object *a, RBD_Object *b, const SIM_Time &t,
                          const SIM_Time &dt) const;

    // Collision resolution.
    bool resolveElasticCollisions(UT_PtrArray<RBD_Object *> &list, const SIM_Time &t,
                                  const SIM_Time &dt) const;
    bool elasticCollide(RBD_Object *a, RBD_Object *b, bool bfixed, fpreal32 e, bool contact,
                        bool usebounce, const SIM_Time &t, const SIM_Time &dt,
                        const SIM_Collider *collider,
                        SIM_Collider::SIM_ImpactApplyType type) const;
    SIM_Isect *groupContacts(RBD_IsectQueue &queue, RBD_Object *a, RBD_Object *b,
                             bool bfixed) const;
    bool collidePoint(RBD_Object *a, RBD_Object *b, bool bfixed, const SIM_Isect *isect,
                      fpreal32 e, bool usebounce, const SIM_Time &time, bool volvel, bool ptvel,
                      int suba, int subb) const;
    void applyCollisionImpulse(RBD_Object *a, RBD_Object *b, int otherid, fpreal32 scale,
                               const UT_Vector3 &pos, const UT_Vector3 &impulse,
                               const SIM_Time &time, int suba, int subb,
                               bool immovable) const;
    bool findClosestChild(RBD_Object *o, const UT_Vector3 &pos, RBD_Object *&best,
                          fpreal32 &dist, bool direct, int index) const;
    void addImpactData(RBD_Object *a, RBD_Object *b, int otherid, const UT_Vector3 &pos,
                       const UT_Vector3 &dir, fpreal32 magnitude, const SIM_Time &time) const;
    bool collideObjects(RBD_Object *a, RBD_Object *b, const SIM_Time &t0, const SIM_Time &t1,
                        SIM_Collider::SIM_ImpactApplyType type) const;

    // Contact, shock propagation, penetration and pins.
    bool resolveContactForces(const RBD_ContactGraph &graph, UT_PtrArray<RBD_Object *> &list,
                              const SIM_Time &t, const SIM_Time &dt, bool shock) const;
    bool resolvePenetrations(const RBD_ContactGraph &graph, UT_PtrArray<RBD_Object *> &list,
                             const SIM_Time &t, const SIM_Time &dt) const;
    bool fixPenetrations(RBD_Object *a, RBD_Object *b, const SIM_Collider *collider,
                         fpreal32 fraction, SIM_Time t, SIM_Time dt) const;
    void resolvePinConstraintVelocities(RBD_Object *object) const;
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
    static fpreal32 getPenetrationFraction(int k, int m);

protected:
    explicit RBD_Solver(const SIM_DataFactory *factory);
    ~RBD_Solver() override;

    void optionChangedSubclass(const char *name) override;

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
    // The last collider elasticCollide cast to the two kinds (one solve).
    mutable const SIM_Collider *myCastCollider = nullptr;
    mutable const RBD_ColliderSDF *myCastSDF = nullptr;
    mutable const RBD_ColliderBFA *myCastBFA = nullptr;
    bool myRecordImpacts;
    SIM_Time mySubstepStart;
    SIM_Time mySubstepLength;
    SIM_Engine *myEngine;
    mutable Cache myCache;

    SIM_DECLARE_DATATYPE(RBD_Solver)
};

#endif
