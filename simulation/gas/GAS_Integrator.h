#ifndef GAS_INTEGRATOR_H
#define GAS_INTEGRATOR_H

// Moves particle geometry through one step: runs its attached force
// operators once per stage, turns the "force" (and "torque") they leave into
// velocity and position changes, combines the stages by Euler, midpoint,
// classic or embedded adaptive Runge-Kutta, and bounces the particles off
// their impacts.

#include "GAS_SubSolver.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"

#include <vector>

class GU_Detail;
class SIM_Impacts;

class GAS_Integrator : public GAS_SubSolver
{
public:
    // The integration schemes of "integratetype": Euler, midpoint, classic Runge-Kutta, and the
    // adaptive Runge-Kutta-Fehlberg 4(5), 2(1) and 3(2).
    enum IntegrateType : int
    {
        INTEGRATE_EULER = 0,
        INTEGRATE_MIDPOINT,
        INTEGRATE_RUNGEKUTTA,
        INTEGRATE_RUNGEKUTTAFEHLBERG,
        INTEGRATE_RUNGEKUTTA21,
        INTEGRATE_RUNGEKUTTA32
    };

    // The point state at the start of the step (initial), of the current
    // stage or the other adaptive solution (cached), and the weighted sum
    // of the stages (final), indexed by point number.
    class ObjectInfo
    {
    public:
        // Positions (m), velocities (m/s), orientations and angular velocities (rad/s) at the
        // start of the step.
        std::vector<UT_Vector3> initialPositions, initialVelocities;
        std::vector<UT_Quaternion> initialOrients;
        std::vector<UT_Vector3> initialAngVels;
        // The same at the start of the current stage, or the other solution of an adaptive
        // step.
        std::vector<UT_Vector3> cachedPositions, cachedVelocities;
        std::vector<UT_Quaternion> cachedOrients;
        std::vector<UT_Vector3> cachedAngVels;
        // The same as the weighted sum of the stages.
        std::vector<UT_Vector3> finalPositions, finalVelocities;
        std::vector<UT_Quaternion> finalOrients;
        std::vector<UT_Vector3> finalAngVels;
        // False once the geometry's point count no longer matches the
        // record: the object is left alone for the rest of the step.
        bool valid = false;
        // The record holds orientations and angular velocities ("integrateorientation").
        bool orient = false;
    };

    // Per stage the change of every point over that stage.
    class RungeKuttaDataTable
    {
    public:
        // Per stage and point: the change of position (m), velocity (m/s), rotation and angular
        // velocity (rad/s); the number of stages.
        std::vector<std::vector<UT_Vector3>> positionDeltas, velocityDeltas, rotationDeltas,
            angVelDeltas;
        int numStages = 0;
    };

    // The Butcher tables of the adaptive schemes: the stage coefficients and the weights of the
    // two solutions.
    static const double RK_45_COEFS[25], RK_45_TOTAL_COEFS4[6], RK_45_TOTAL_COEFS5[6];
    static const double RK_21_COEFS[4], RK_21_TOTAL_COEFS1[3], RK_21_TOTAL_COEFS2[3];
    static const double RK_32_COEFS[9], RK_32_TOTAL_COEFS2[4], RK_32_TOTAL_COEFS3[4];

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // The sub-solver running now, else the one "primarysolver" names; null when none.
    const SIM_Solver *getCurrentSolver() const;

    // Stage operations over the object array.
    // Records every object's start state (and room for numstages stages); an object whose
    // geometry lacks the attributes keeps a record marked not valid.
    void initObjectInfoArray(SIM_ObjectArray &objects, int numstages);
    // Runs every sub-solver over the objects for the time step (s); incremental clears the
    // forces before and applies each solver's velocity change after it.
    void applyAllSolvers(SIM_Engine &engine, SIM_ObjectArray &objects,
                         SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                         const SIM_Time &timestep, bool incremental);
    // Sets every point's "force" (N) and, with orientations, "torque" (N m) to zero.
    void clearAllForces(SIM_ObjectArray &objects);
    // Puts the final (weighted) state into the geometry.
    void setFinalValues(SIM_ObjectArray &objects);
    // Records each object's current state as the cached one, or puts the initial state back;
    // the per-geometry forms do one object.
    void cacheSystemStates(SIM_ObjectArray &objects);
    void resetInitialStates(SIM_ObjectArray &objects);
    void cacheSystemState(GU_Detail *gdp, ObjectInfo &info);
    void resetInitialState(GU_Detail *gdp, ObjectInfo &info);

    // Moves the points by their forces over timestep (s) scaled by timescale: velocity from
    // force over mass, position from velocity (velocityfirst: the new one); also over every
    // object.
    void applyVelocityChanges(GU_Detail *gdp, const SIM_Time &timestep, ObjectInfo &info,
                              double timescale, bool velocityfirst);
    void applyVelocityChangesToObjs(SIM_ObjectArray &objects, const SIM_Time &timestep,
                                    double timescale, bool velocityfirst);
    // Adds force over mass times timestep (m/s) to each point's velocity (a mass within 1e-5 of
    // 0 counts as 1); also over every object.
    void applyVelocityIncrements(GU_Detail *gdp, const SIM_Time &timestep, ObjectInfo &info);
    void applyVelocityIncrementsToObjs(SIM_ObjectArray &objects, const SIM_Time &timestep);
    // Sets position and velocity from the cached state plus a (b) times the change since then
    // of position (velocity) and c (d) likewise; also over every object.
    void applyCurrentDeltas(GU_Detail *gdp, ObjectInfo &info, double a, double b, double c,
                            double d);
    void applyDeltasToObjs(SIM_ObjectArray &objects, double a, double b, double c, double d);

    // One step of a fixed scheme over timestep (s).
    void doEuler(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                 SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep);
    void doMidpoint(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                    SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep);
    void doRungeKutta(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                      SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep);
    // One try of an adaptive scheme: 0 when its two solutions agree (the
    // step is kept), 1 when they do not (the initial state is put back).
    int doRungeKuttaFehlberg(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep);
    int doRungeKutta21(SIM_Engine &engine, SIM_ObjectArray &objects,
                       SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                       const SIM_Time &timestep);
    int doRungeKutta32(SIM_Engine &engine, SIM_ObjectArray &objects,
                       SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                       const SIM_Time &timestep);

    // Runs the stages of a Runge-Kutta scheme with the coefficient rows factors.
    void solveRungeKuttaSteps(SIM_Engine &engine, SIM_ObjectArray &objects,
                              SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                              const SIM_Time &timestep, int numstages, const double *factors);
    // Records each point's change over a stage and sets the start of the next from the row's
    // coefficients; also for one geometry.
    void reinitializeSystems(SIM_ObjectArray &objects, int numstages, int stage,
                             const double *row, const SIM_Time &timestep);
    void reinitializeSystem(GU_Detail *gdp, RungeKuttaDataTable &table, ObjectInfo &info,
                            int numstages, int stage, const double *row);
    // Sets the final state from the stages' changes with the weights; also for one geometry.
    void computeFinalStates(SIM_ObjectArray &objects, int numstages, const double *weights);
    void computeFinalState(GU_Detail *gdp, RungeKuttaDataTable &table, ObjectInfo &info,
                           int numstages, const double *weights);
    // Whether the two solutions of an adaptive step agree within "errortolerance" (and the
    // sub-step within "minsubstep" to "maxsubstep", s) for every object or one geometry.
    bool RKF45succeeded(SIM_ObjectArray &objects, const SIM_Time &timestep);
    bool RKF45succeeded(GU_Detail *gdp, ObjectInfo &info, float timestep, float errortol,
                        float repetitiontol, float minsubstep, float upperbound);

    // Collision response.
    // Answers the impacts recorded between start and end (s) by bouncing the
    // particles they hit; consume drops the impact list afterwards. Also for
    // one object, and from one named impact list.
    void handleAllImpacts(SIM_Engine &engine, SIM_ObjectArray &objects, const SIM_Time &start,
                          const SIM_Time &end, const SIM_Time &timestep, bool consume);
    void handleObjectImpacts(SIM_Engine &engine, SIM_Object *object, const SIM_Time &start,
                             const SIM_Time &end, const SIM_Time &timestep, bool consume);
    void respondToCollisions(SIM_Engine &engine, SIM_Object *object, const UT_DMatrix4 &toworld,
                             const UT_DMatrix4 &toobject, const SIM_Time &start,
                             const SIM_Time &end, const SIM_Time &timestep, const char *name,
                             bool consume);
    // Adds the impact's impulse over the point's mass to its velocity (m/s)
    // along the normal (flag 4 also drops the approach speed) and moves the
    // point from the contact for the rest of the step; a point without "v"
    // and "mass" is left alone.
    // With the point's position at the start of the step (from), a contact
    // this pass found takes its remaining time from where it lies on the
    // point's path rather than from its absolute time.
    static void bounceParticleFromImpact(GU_Detail *gdp, const SIM_Time &start,
                                         const SIM_Time &end, const SIM_Time &timestep,
                                         const UT_DMatrix4 &toworld, const UT_DMatrix4 &toobject,
                                         const SIM_Impacts &impacts, int index, int ptnum,
                                         const UT_Vector3 *from = nullptr);

    // Start of the step: the driving solver's override, else the engine's
    // time less the step.
    SIM_Time getStartTime(const SIM_Engine &engine, const SIM_Time &timestep) const;

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Integrator(const SIM_DataFactory *factory);
    ~GAS_Integrator() override;

    // One step of the "integratetype" scheme, then the operators below; 1 when an adaptive step is
    // to be repeated shorter, else 0.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    // The inverse mass (1/kg) of the point nearest a world position (m); matrix is left without a
    // point.
    void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                      UT_DMatrix3 &matrix) const override;
    // The inverse mass (1/kg) of a point from "mass" (1 kg without it); matrix is left for a mass
    // that is not positive.
    void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                           UT_DMatrix3 &matrix) const override;
    // Unused: the integrator works in solveObjectsSubclass; true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Integrator)

    // Runs op(gdp, index) on every object's locked "geo" geometry.
    template <typename Op> void forEachGeometry(SIM_ObjectArray &objects, Op op);

    std::vector<ObjectInfo> myObjectInfos;
    std::vector<RungeKuttaDataTable> myRungeKuttaTables;
    SIM_Solver *myCurrentSolver;
    // The start positions of the object whose impacts are being applied.
    const std::vector<UT_Vector3> *myImpactStarts = nullptr;
};

#endif
