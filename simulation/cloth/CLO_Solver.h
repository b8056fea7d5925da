#ifndef CLO_SOLVER_H
#define CLO_SOLVER_H

// The cloth solver: divides each step into a power-of-two number of
// substeps, solves every substep for all cloth objects together and adapts
// the count from step to step (counters in each object's "State").

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"

#include <cstdint>

class SIM_DopDescription;
class SIM_Object;
class UT_String;

class CLO_Solver : public SIM_Solver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverDopDescription();

    // The substep bounds of a step of length dt.
    // The fewest substeps: minsubsteps raised to a power of two (at least 1).
    static int minSubsteps(int minsubsteps);
    // The most substeps: maxsubsteps, but no substep under 0.0002 s of the step dt (s), as a power
    // of two (at least 1).
    static int maxSubsteps(int maxsubsteps, double dt);
    // The starting count from the largest count carried in the States.
    static int startSubsteps(int carried, int minsub, int maxsub);
    // The failure colour test of the primitive that follows seed.
    static bool failColourTest(std::uint32_t &seed);

    // Solves the cloth objects over the time step (s) in substeps (adaptive
    // with "adaptive"), feeding impacts back to the feedback objects.
    void solveClothObjects(SIM_Engine &engine, SIM_ObjectArray &objects,
                           SIM_ObjectArray &feedback, const SIM_Time &timestep);
    // One substep from start to end (s): 3 solved, 1 failed (failreason says why), 2
    // interrupted.
    virtual int solveSubstepSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                     SIM_ObjectArray &feedback, const SIM_Time &start,
                                     const SIM_Time &end, bool atMaxSubsteps, bool hasImpacts,
                                     UT_String &failreason);

protected:
    // Made by the data factory only.
    explicit CLO_Solver(const SIM_DataFactory *factory);
    ~CLO_Solver() override;

    // The guide: one per object, rebuilt at every time; placed by the object's geometry transform.
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    // Solves one step (s) of the cloth objects: 0, or 3 (nothing solved) when an object's
    // earlier solve failed, its reason reported again.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    // Asks for one cached step.
    int getRequestedCacheSubclass() override;
    // The inverse mass matrix (1/kg) at pos (the nearest point's) and at a point: 1/m I from its
    // "mass" (kg); left as it is when the mass is not positive.
    void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                      UT_DMatrix3 &matrix) const override;
    void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                           UT_DMatrix3 &matrix) const override;
    // Cloth never bounces: "bounce" reads 0, every other property as the base gives it.
    fpreal64 getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                           const SIM_Property &property) const override;
    fpreal64 getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                        const SIM_Property &property) const override;
    // The label "Cloth", and its colliders: cloth for "Self" and "Cloth", the volume for
    // "Volume", points (reversed) for "Particle", the base's for the rest.
    void getDefaultColliderLabelSubclass(const SIM_Object &object,
                                         UT_String &label) const override;
    void getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,
                                    UT_String &collidertype, bool &reverse) const override;

private:
    void colourFailed(SIM_Object &object, int result) const;

    SIM_DECLARE_DATATYPE(CLO_Solver)
};

#endif
