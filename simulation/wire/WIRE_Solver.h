#ifndef WIRE_SOLVER_H
#define WIRE_SOLVER_H

// The wire solver: advances the wire objects of a solve block over a step
// in substeps on the dyadic grid of the step.  A substep that leaves a
// collision unresolved is redone at half the length (down to the finest
// subdivision, the first power of two not below "maxsubsteps"); after two
// accepted halves the length doubles again.  Each substep solves one
// implicit system for all points of the block.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"
#include "WIRE_DynamicsEquation.h"

class SIM_DopDescription;
class SIM_Object;
class UT_String;

// The quit callback of the wire solves: data is the step's UT_Interrupt.
bool wireSolverQuitFunc(void *data);

// Solves the wire objects of a solve block; options "maxsubsteps" and "tolerance".
class WIRE_Solver : public SIM_Solver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverWireDopDescription();

    // The largest finest subdivision taken from "maxsubsteps".
    static constexpr int theMaxSubsteps = 1 << 20;
    // Moves the pass i of n that ended with result (0 done, 2 unresolved)
    // on to the next pass, for the finest subdivision m; true when the
    // pass was accepted.
    static bool advanceSubstep(int &i, int &n, int result, int m);

    // One substep over [start, end] of the substep copies: 0 done, 2
    // collisions left unresolved, 3 failed or interrupted.  h is its length (s),
    // end - start taken from the step and the subdivision so that it does
    // not depend on the absolute time (a continued run repeats it exactly).
    int solveSubstep(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &feedback,
                     const SIM_Time &start, const SIM_Time &end, fpreal64 h, bool first,
                     WIRE_QuitFunc quit, void *quitData);

protected:
    // Made by the data factory only.
    explicit WIRE_Solver(const SIM_DataFactory *factory);
    ~WIRE_Solver() override;

    // Solves one step (s) of the wire objects in substeps: 0 done, 3 when a new object could not be
    // set up or a substep failed.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    // Asks for one cached step.
    int getRequestedCacheSubclass() override;
    // The impulse mass matrix (1/kg) at pos (the nearest point's) and at a point, from the
    // equations of the point's connected part over one engine step; left as it is when the point
    // has no variable or the geometry cannot be locked.
    void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                      UT_DMatrix3 &matrix) const override;
    void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                           UT_DMatrix3 &matrix) const override;
    // The label "Wire", and its colliders: wires for "Self" and "Wire", the volume for "Volume",
    // the base's for the rest.
    void getDefaultColliderLabelSubclass(const SIM_Object &object,
                                         UT_String &label) const override;
    void getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,
                                    UT_String &collidertype, bool &reverse) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(WIRE_Solver)
};

#endif
