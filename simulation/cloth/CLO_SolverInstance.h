#ifndef CLO_SOLVERINSTANCE_H
#define CLO_SOLVERINSTANCE_H

// Everything one cloth substep needs beside the position, velocity and
// acceleration vectors: masses and areas, material coordinates, the
// constraint filter and target velocities, contact records and colliders.
// Built on the stack for one substep over a merged geometry.

#include "CLO_DiagonalMatrix.h"
#include "CLO_Utils.h"
#include "CLO_Vector.h"
#include "SIM_ColliderInfo.h"
#include "SIM_Isect.h"
#include "SIM_ObjectArray.h"
#include "SIM_Time.h"
#include "UT_FloatArray.h"
#include "UT_PtrArray.h"
#include "UT_RefArray.h"
#include "UT_Vector2Array.h"
#include "UT_Vector3.h"

#include <memory>

class CLO_Forces;
class CLO_Forces_Output;
class CLO_GeometryHandle;
class CLO_Integrator;
class CLO_MatrixPool;
class CLO_PhysicalParms;
class CLO_Solver;
class CLO_State;
struct clo_LimitStrainEdges;
class GU_Detail;
class SIM_Engine;
class SIM_Impacts;

class CLO_SolverInstance
{
public:
    // Contact of one point with the volume colliders; state 0 free,
    // 1 sliding, 3 colliding.
    struct clo_VolCollisionInfo
    {
        // The contact state (0 free, 1 sliding, 3 colliding) and whether the point was pushed
        // out this substep.
        int state = 0;
        bool pushed = false;
        // Stopped by its own friction in this substep: it slides no more.
        bool stuck = false;
        // The penetration depth (m, negative inside) and the collider's unit normal.
        float depth = 0;
        UT_Vector3 normal = UT_Vector3(0, 0, 0);
        // The velocity the point is held to (m/s): the collider's, plus what takes the point
        // out over the substep.
        UT_Vector3 targetVelocity = UT_Vector3(0, 0, 0);
        // The force the contact needed (N) and the direction of sliding.
        UT_Vector3 contactForce = UT_Vector3(0, 0, 0);
        UT_Vector3 slideDirection = UT_Vector3(0, 0, 0);
        // The contact's normal force (N) and the friction coefficients (no unit).
        float normalForce = 0;
        float friction = 0;
        float dynamicFriction = 0;
        // The cloth object and its collider entry (-1: none).
        int objectIndex = -1;
        int colliderIndex = -1;
    };

    // Which records applyImpacts takes and whether free points that get
    // one start sliding.
    enum cloImpTime
    {
        CLO_IMPTIME_ALL = 0,
        CLO_IMPTIME_SUBSTEP = 1
    };
    // After an impact: keep the points' collision states, or mark them as sliding
    // on the volume and update the free directions.
    enum cloImpCollideState
    {
        CLO_IMPCOLLIDE_KEEP = 0,
        CLO_IMPCOLLIDE_SLIDE = 1
    };
    // The impact doubling mode; only none is defined.
    enum cloImpDouble
    {
        CLO_IMPDOUBLE_NONE = 0
    };

    // One spring constraint of the last force evaluation.
    struct clo_SpringCon
    {
        // The point, the other end (-1: a fixed goal) and the goal position (m).
        int point = -1;
        int otherPoint = -1;
        UT_Vector3 goalPosition = UT_Vector3(0, 0, 0);
    };

    // One substep's instance over the merged geometry of the handle, with each object's state,
    // forces and parameters (kept by reference for its life).
    CLO_SolverInstance(SIM_Engine &engine, CLO_Solver &solver, CLO_GeometryHandle &handle,
                       const SIM_ObjectArray &feedbackObjects, const CLO_Integrator &integrator,
                       CLO_MatrixPool &pool, const UT_PtrArray<CLO_State *> &states,
                       const UT_PtrArray<const CLO_Forces *> &forceModels,
                       const UT_PtrArray<const CLO_PhysicalParms *> &physicalParms,
                       bool atMaxSubsteps, bool hasImpacts);
    virtual ~CLO_SolverInstance();

    // The number of cloth objects and of points of the merged geometry.
    int getNumObjects() const;
    int getNumPoints() const { return (int)masses.entries(); }
    // The merged geometry.
    GU_Detail *getGdp();
    const GU_Detail *getGdp() const;

    // Fills positions (m), velocities (m/s) and accelerations (m/s^2) from the geometry and the
    // states.
    void initPosVelAccel(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a);
    // Sets up material coordinates, per-point areas (m^2) and masses (kg: the surface density,
    // kg/m^2, times a third of each adjacent triangle's area, 1 without density), and the
    // affectors.
    void initUV();
    void initAreaUVAndMass();
    void initAffectors();
    // Sets the filter and target velocities of the constrained degrees of freedom for start to
    // end (s), and updates them after a change of contacts.
    void initDOFs(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a, const SIM_Time &start,
                  const SIM_Time &end);
    void updateDOFs();

    // Evaluates every force (N) and its derivatives at time (s) over the step h (s).
    void calcForces(CLO_Forces_Output &out, const CLO_Vector &x, const CLO_Vector &v,
                    const SIM_Time &time, const SIM_Time &h);
    // Writes positions and velocities (and the force attributes) back to the merged geometry.
    void savePosAndVelToGeom(const CLO_Vector &x, const CLO_Vector &v, bool fuseMap);
    void saveForcesToGeom(const CLO_Forces_Output &out);
    // Ends the substep: writes the result and the states.
    void finish(CLO_Vector &x, CLO_Vector &v, const CLO_Vector &a, const SIM_Time &start,
                const SIM_Time &end);

    // ---- constraints ------------------------------------------------------------
    // The hard constraints for start to end (s), the spring constraints' forces (N) at a time,
    // and the constraints' state changes after the substep.
    void initHardConstraints(const CLO_Vector &x, const SIM_Time &start, const SIM_Time &end);
    void calcSpringConstraintForce(CLO_Forces_Output &out, const SIM_Time &time);
    void makeConstraintStateTransitions(CLO_Vector &x, CLO_Vector &v, const SIM_Time &start,
                                        const SIM_Time &end);

    // ---- contacts and strain -----------------------------------------------------
    // Contacts with the volume colliders: finds them for start to end (s) (returns how many),
    // adds sliding friction (N), updates their states, pushes points out afterwards, and hands
    // their impulses to the colliders.
    int initVolCollisionInfo(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a, const SIM_Time &start,
                             const SIM_Time &end);
    void calcVolSlidingFrictionForce(CLO_Forces_Output &out, const CLO_Vector &v,
                                     const SIM_Time &h);
    bool updateCollisionStates(const CLO_Vector &r, bool noRelease,
                               const CLO_Forces_Output &out);
    bool postCollideVol(CLO_Vector &x, CLO_Vector &v, const SIM_Time &start, const SIM_Time &end,
                        int cycle);
    // Holds as colliding each sliding point that the solve moved along its own
    // friction force (vnew in m/s); true when any point was held.
    bool stickReversedSliding(const CLO_Vector &vnew);
    // The time (s) over which a penetration is pushed out: the engine's step,
    // whatever the substep dt (s).
    float pushOutTime(float dt) const;
    // The collision passes of the substep: 3 when they succeeded, 2 when
    // interrupted, 1 when they failed (the failing stage set).
    int collide(CLO_Vector &x, CLO_Vector &v, const SIM_Time &start, const SIM_Time &end,
                CLO_FailStepStage &stage);
    void distributeVolCollisionDOFImpacts(const CLO_Vector &x, const CLO_Forces_Output &out,
                                          const SIM_Time &start, const SIM_Time &end);
    // Limits the triangles' strain (and with rateOnly only its rate) by changing
    // velocities (m/s) over h (s): 3 when the limits held (or at the last substep,
    // with a warning), 1 when they did not.
    int limitStrain(const CLO_Vector &x, CLO_Vector &v, const SIM_Time &h, int stage,
                    bool rateOnly, bool biphasic);
    // Pushes apart cloth features closer than the thickness; true when any were.
    bool collideRepulsion(CLO_Vector &v, const CLO_Vector &x, const SIM_Time &start,
                          const SIM_Time &end);
    // Applies the impacts' impulses (N s) from first on as velocity changes (m/s) and impulses
    // per point; the number applied.
    int applyImpacts(CLO_Vector *dv, CLO_Vector *impulses, int object, int first, int flags,
                     const SIM_Time &start, const SIM_Time &end, cloImpTime time,
                     cloImpCollideState collideState, cloImpDouble dbl,
                     const SIM_Impacts &impacts);
    // The same on the object's "NewImpacts"; 0 without them.
    int applyImpacts(CLO_Vector *dv, CLO_Vector *impulses, int object, int first, int flags,
                     const SIM_Time &start, const SIM_Time &end, cloImpTime time,
                     cloImpCollideState collideState, cloImpDouble dbl);
    // Keeps (or drops) the substep's impacts on every object.
    void preserveImpacts();
    void rollbackImpacts();
    // The affector of collider entry k of object i as the collision passes
    // take it (a cloth object of this solve stands for itself, each pair
    // once); null to skip the entry.
    SIM_Object *getPassAffector(int i, int k) const;
    // A point contact of a cloth object with one of its volume colliders.
    struct clo_VolContact
    {
        // The collider entry, the merged point and the object's point.
        int colliderIndex, simPoint, point;
        // The collider's object, the contact found and the collider's unit normal there.
        SIM_Object *affector;
        SIM_Isect isect;
        UT_Vector3 normal;
    };
    // The point contacts of cloth object i with its "Volume" colliders over
    // [start, end]; with pass >= 0 a collider past its iteration limit is
    // passed over.
    void getVolContacts(int i, bool starttest, int pass, const SIM_Time &start,
                        const SIM_Time &end, UT_RefArray<clo_VolContact> &out);

    // A boolean option of the solver data.
    bool getSolverOptionB(const char *name) const;

    // The cloth objects solved, and the others that take feedback.
    const SIM_ObjectArray *clothObjects;
    const SIM_ObjectArray &feedbackObjects;
    // The engine, solver, merged geometry, integrator and matrix pool of the substep.
    SIM_Engine &engine;
    CLO_Solver &solver;
    CLO_GeometryHandle &geometryHandle;
    const CLO_Integrator &integrator;
    CLO_MatrixPool &matrixPool;
    // Each object's state, force model and physical parameters.
    const UT_PtrArray<CLO_State *> &states;
    const UT_PtrArray<const CLO_Forces *> &forceModels;
    const UT_PtrArray<const CLO_PhysicalParms *> &physicalParms;
    // Whether this is the last substep allowed (no further split), and whether impacts are to
    // be recorded.
    bool atMaxSubsteps;
    bool hasImpacts;
    UT_FloatArray masses;                  // per point: mass (kg)
    UT_FloatArray areas;                   // per point: a third of its triangles' area (m^2)
    UT_Vector2Array materialCoords;        // per triangle corner 3 p + k: "clothuv" (m)
    CLO_Vector inputExternalForce;         // per point: "fexternal" as read (N)
    CLO_Vector constraintForce;            // per point: the constraints' force (N)
    CLO_Vector springForce;                // per point: the spring constraints' force (N)
    CLO_DiagonalMatrix hardFilter;         // per point: projection onto what hard ones leave free
    CLO_Vector hardVelocity;               // per point: the velocity hard constraints hold (m/s)
    UT_RefArray<clo_VolCollisionInfo> volCollisions; // per point: the volume contact
    CLO_DiagonalMatrix dofFilter;          // per point: hardFilter with the contacts' projection
    CLO_Vector dofVelocity;                // per point: hardVelocity with the contacts' (m/s)
    UT_RefArray<UT_RefArray<SIM_ColliderInfo>> colliderInfos; // per object: its collider entries
    UT_RefArray<clo_SpringCon> springCons; // the spring constraints of the last evaluation
    // The edge data strain limiting takes from the merged geometry, made at its first call.
    std::shared_ptr<clo_LimitStrainEdges> strainEdges;

    // m v for a column vector v.
    static UT_Vector3 colMult(const UT_Matrix3 &m, const UT_Vector3 &v)
    {
        return UT_Vector3(m(0, 0) * v[0] + m(0, 1) * v[1] + m(0, 2) * v[2],
                          m(1, 0) * v[0] + m(1, 1) * v[1] + m(1, 2) * v[2],
                          m(2, 0) * v[0] + m(2, 1) * v[1] + m(2, 2) * v[2]);
    }

private:
    CLO_SolverInstance(const CLO_SolverInstance &) = delete;
    CLO_SolverInstance &operator=(const CLO_SolverInstance &) = delete;
};

#endif
