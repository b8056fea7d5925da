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
        std::vector<UT_Vector3> initialPositions, initialVelocities;
        std::vector<UT_Quaternion> initialOrients;
        std::vector<UT_Vector3> initialAngVels;
        std::vector<UT_Vector3> cachedPositions, cachedVelocities;
        std::vector<UT_Quaternion> cachedOrients;
        std::vector<UT_Vector3> cachedAngVels;
        std::vector<UT_Vector3> finalPositions, finalVelocities;
        std::vector<UT_Quaternion> finalOrients;
        std::vector<UT_Vector3> finalAngVels;
        // False once the geometry's point count no longer matches the
        // record: the object is left alone for the rest of the step.
        bool myValid = false;
        bool myOrient = false;
    };

    // Per stage the change of every point over that stage.
    class RungeKuttaDataTable
    {
    public:
        std::vector<std::vector<UT_Vector3>> positionDeltas, velocityDeltas, rotationDeltas,
            angVelDeltas;
        int numStages = 0;
    };

    static const double RK_45_COEFS[25], RK_45_TOTAL_COEFS4[6], RK_45_TOTAL_COEFS5[6];
    static const double RK_21_COEFS[4], RK_21_TOTAL_COEFS1[3], RK_21_TOTAL_COEFS2[3];
    static const double RK_32_COEFS[9], RK_32_TOTAL_COEFS2[4], RK_32_TOTAL_COEFS3[4];

    static const SIM_DopDescription *getDopDescription();

    const SIM_Solver *getCurrentSolver() const;

    // Stage operations over the object array.
    void initObjectInfoArray(SIM_ObjectArray &objects, int numstages);
    void applyAllSolvers(SIM_Engine &engine, SIM_ObjectArray &objects,
                         SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                         const SIM_Time &timestep, bool incremental);
    void clearAllForces(SIM_ObjectArray &objects);
    void setFinalValues(SIM_ObjectArray &objects);
    void cacheSystemStates(SIM_ObjectArray &objects);
    void resetInitialStates(SIM_ObjectArray &objects);
    void cacheSystemState(GU_Detail *gdp, ObjectInfo &info);
    void resetInitialState(GU_Detail *gdp, ObjectInfo &info);

    void applyVelocityChanges(GU_Detail *gdp, const SIM_Time &timestep, ObjectInfo &info,
                              double timescale, bool velocityfirst);
    void applyVelocityChangesToObjs(SIM_ObjectArray &objects, const SIM_Time &timestep,
                                    double timescale, bool velocityfirst);
    void applyVelocityIncrements(GU_Detail *gdp, const SIM_Time &timestep, ObjectInfo &info);
    void applyVelocityIncrementsToObjs(SIM_ObjectArray &objects, const SIM_Time &timestep);
    void applyCurrentDeltas(GU_Detail *gdp, ObjectInfo &info, double a, double b, double c,
                            double d);
    void applyDeltasToObjs(SIM_ObjectArray &objects, double a, double b, double c, double d);

    void doEuler(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                 SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep);
    void doMidpoint(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                    SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep);
    void doRungeKutta(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                      SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep);
    int doRungeKuttaFehlberg(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep);
    int doRungeKutta21(SIM_Engine &engine, SIM_ObjectArray &objects,
                       SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                       const SIM_Time &timestep);
    int doRungeKutta32(SIM_Engine &engine, SIM_ObjectArray &objects,
                       SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                       const SIM_Time &timestep);

    void solveRungeKuttaSteps(SIM_Engine &engine, SIM_ObjectArray &objects,
                              SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                              const SIM_Time &timestep, int numstages, const double *factors);
    void reinitializeSystems(SIM_ObjectArray &objects, int numstages, int stage,
                             const double *row, const SIM_Time &timestep);
    void reinitializeSystem(GU_Detail *gdp, RungeKuttaDataTable &table, ObjectInfo &info,
                            int numstages, int stage, const double *row);
    void computeFinalStates(SIM_ObjectArray &objects, int numstages, const double *weights);
    void computeFinalState(GU_Detail *gdp, RungeKuttaDataTable &table, ObjectInfo &info,
                           int numstages, const double *weights);
    bool RKF45succeeded(SIM_ObjectArray &objects, const SIM_Time &timestep);
    bool RKF45succeeded(GU_Detail *gdp, ObjectInfo &info, float timestep, float errortol,
                        float repetitiontol, float minsubstep, float upperbound);

    // Collision response.
    void handleAllImpacts(SIM_Engine &engine, SIM_ObjectArray &objects, const SIM_Time &start,
                          const SIM_Time &end, const SIM_Time &timestep, bool consume);
    void handleObjectImpacts(SIM_Engine &engine, SIM_Object *object, const SIM_Time &start,
                             const SIM_Time &end, const SIM_Time &timestep, bool consume);
    void respondToCollisions(SIM_Engine &engine, SIM_Object *object, const UT_DMatrix4 &toworld,
                             const UT_DMatrix4 &toobject, const SIM_Time &start,
                             const SIM_Time &end, const SIM_Time &timestep, const char *name,
                             bool consume);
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
    explicit GAS_Integrator(const SIM_DataFactory *factory);
    ~GAS_Integrator() override;

    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                      UT_DMatrix3 &matrix) const override;
    void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                           UT_DMatrix3 &matrix) const override;
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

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
