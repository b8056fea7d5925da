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

class CLO_Forces;
class CLO_Forces_Output;
class CLO_GeometryHandle;
class CLO_Integrator;
class CLO_MatrixPool;
class CLO_PhysicalParms;
class CLO_Solver;
class CLO_State;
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
        int state = 0;
        bool pushed = false;
        // Stopped by its own friction in this substep: it slides no more.
        bool stuck = false;
        float depth = 0;
        UT_Vector3 normal = UT_Vector3(0, 0, 0);
        UT_Vector3 targetVelocity = UT_Vector3(0, 0, 0);
        UT_Vector3 contactForce = UT_Vector3(0, 0, 0);
        UT_Vector3 slideDirection = UT_Vector3(0, 0, 0);
        float normalForce = 0;
        float friction = 0;
        float dynamicFriction = 0;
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
    enum cloImpCollideState
    {
        CLO_IMPCOLLIDE_KEEP = 0,
        CLO_IMPCOLLIDE_SLIDE = 1
    };
    enum cloImpDouble
    {
        CLO_IMPDOUBLE_NONE = 0
    };

    // One spring constraint of the last force evaluation.
    struct clo_SpringCon
    {
        int point = -1;
        int otherPoint = -1;
        UT_Vector3 goalPosition = UT_Vector3(0, 0, 0);
    };

    CLO_SolverInstance(SIM_Engine &engine, CLO_Solver &solver, CLO_GeometryHandle &handle,
                       const SIM_ObjectArray &feedbackObjects, const CLO_Integrator &integrator,
                       CLO_MatrixPool &pool, const UT_PtrArray<CLO_State *> &states,
                       const UT_PtrArray<const CLO_Forces *> &forceModels,
                       const UT_PtrArray<const CLO_PhysicalParms *> &physicalParms,
                       bool atMaxSubsteps, bool hasImpacts);
    virtual ~CLO_SolverInstance();

    int getNumObjects() const;
    int getNumPoints() const { return (int)masses.entries(); }
    GU_Detail *getGdp();
    const GU_Detail *getGdp() const;

    void initPosVelAccel(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a);
    void initUV();
    void initAreaUVAndMass();
    void initAffectors();
    void initDOFs(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a, const SIM_Time &start,
                  const SIM_Time &end);
    void updateDOFs();

    void calcForces(CLO_Forces_Output &out, const CLO_Vector &x, const CLO_Vector &v,
                    const SIM_Time &time, const SIM_Time &h);
    void savePosAndVelToGeom(const CLO_Vector &x, const CLO_Vector &v, bool fuseMap);
    void saveForcesToGeom(const CLO_Forces_Output &out);
    void finish(CLO_Vector &x, CLO_Vector &v, const CLO_Vector &a, const SIM_Time &start,
                const SIM_Time &end);

    // ---- constraints ------------------------------------------------------------
    void initHardConstraints(const CLO_Vector &x, const SIM_Time &start, const SIM_Time &end);
    void calcSpringConstraintForce(CLO_Forces_Output &out, const SIM_Time &time);
    void makeConstraintStateTransitions(CLO_Vector &x, CLO_Vector &v, const SIM_Time &start,
                                        const SIM_Time &end);

    // ---- contacts and strain -----------------------------------------------------
    int initVolCollisionInfo(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a, const SIM_Time &start,
                             const SIM_Time &end);
    void calcVolSlidingFrictionForce(CLO_Forces_Output &out, const CLO_Vector &v,
                                     const SIM_Time &h);
    bool updateCollisionStates(const CLO_Vector &r, bool noRelease,
                               const CLO_Forces_Output &out);
    bool postCollideVol(CLO_Vector &x, CLO_Vector &v, const SIM_Time &start, const SIM_Time &end,
                        int cycle);
    bool stickReversedSliding(const CLO_Vector &vnew);
    float pushOutTime(float dt) const;
    int collide(CLO_Vector &x, CLO_Vector &v, const SIM_Time &start, const SIM_Time &end,
                CLO_FailStepStage &stage);
    void distributeVolCollisionDOFImpacts(const CLO_Vector &x, const CLO_Forces_Output &out,
                                          const SIM_Time &start, const SIM_Time &end);
    int limitStrain(const CLO_Vector &x, CLO_Vector &v, const SIM_Time &h, int stage,
                    bool rateOnly, bool biphasic);
    bool collideRepulsion(CLO_Vector &v, const CLO_Vector &x, const SIM_Time &start,
                          const SIM_Time &end);
    int applyImpacts(CLO_Vector *dv, CLO_Vector *impulses, int object, int first, int flags,
                     const SIM_Time &start, const SIM_Time &end, cloImpTime time,
                     cloImpCollideState collideState, cloImpDouble dbl,
                     const SIM_Impacts &impacts);
    // The same on the object's "NewImpacts"; 0 without them.
    int applyImpacts(CLO_Vector *dv, CLO_Vector *impulses, int object, int first, int flags,
                     const SIM_Time &start, const SIM_Time &end, cloImpTime time,
                     cloImpCollideState collideState, cloImpDouble dbl);
    void preserveImpacts();
    void rollbackImpacts();
    // The affector of collider entry k of object i as the collision passes
    // take it (a cloth object of this solve stands for itself, each pair
    // once); null to skip the entry.
    SIM_Object *getPassAffector(int i, int k) const;
    // A point contact of a cloth object with one of its volume colliders.
    struct clo_VolContact
    {
        int colliderIndex, simPoint, point;
        SIM_Object *affector;
        SIM_Isect isect;
        UT_Vector3 normal;
    };
    // The point contacts of cloth object i with its "Volume" colliders over
    // [start, end]; with pass >= 0 a collider past its iteration limit is
    // passed over.
    void getVolContacts(int i, bool starttest, int pass, const SIM_Time &start,
                        const SIM_Time &end, UT_RefArray<clo_VolContact> &out);

    // Options of the solver data.
    bool getSolverOptionB(const char *name) const;

    const SIM_ObjectArray *clothObjects;
    const SIM_ObjectArray &feedbackObjects;
    SIM_Engine &engine;
    CLO_Solver &solver;
    CLO_GeometryHandle &geometryHandle;
    const CLO_Integrator &integrator;
    CLO_MatrixPool &matrixPool;
    const UT_PtrArray<CLO_State *> &states;
    const UT_PtrArray<const CLO_Forces *> &forceModels;
    const UT_PtrArray<const CLO_PhysicalParms *> &physicalParms;
    bool atMaxSubsteps;
    bool hasImpacts;
    UT_FloatArray masses;
    UT_FloatArray areas;
    UT_Vector2Array materialCoords;
    CLO_Vector inputExternalForce;
    CLO_Vector constraintForce;
    CLO_Vector springForce;
    CLO_DiagonalMatrix hardFilter;
    CLO_Vector hardVelocity;
    UT_RefArray<clo_VolCollisionInfo> volCollisions;
    CLO_DiagonalMatrix dofFilter;
    CLO_Vector dofVelocity;
    UT_RefArray<UT_RefArray<SIM_ColliderInfo>> colliderInfos;
    UT_RefArray<clo_SpringCon> springCons;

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
