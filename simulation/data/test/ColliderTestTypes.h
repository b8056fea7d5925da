#ifndef COLLIDERTESTTYPES_H
#define COLLIDERTESTTYPES_H

// Data types for the collider tests, registered once per test process:
// a triangle collider over deforming details (leaf radius from the option
// "radius"; tangle checks, surface events and the triangle pair shortcuts
// by option) and a particle solver of unit point mass, bounce 0.5 and no
// friction.

#include "SIM_ColliderBFA.h"
#include "SIM_SingleSolver.h"

class SIM_TestColliderBFA : public SIM_ColliderBFA
{
public:
    BV_LeafIterator *createLeafIt(const SIM_Object &object, const SIM_Time &steplength,
                                  bool staticboxes) const override;
    void convertLeafToPrim(const BV_LeafIterator &, int leaf, int &prim,
                           int &secondary) const override
    {
        prim = leaf;
        secondary = -1;
    }
    fpreal32 getLeafRadius(const BV_LeafIterator &, int) const override
    {
        return (fpreal32)getOptions().getOptionF("radius");
    }
    bool getEventsAtSurface() const override { return getOptions().getOptionB("surface"); }
    bool doCheckTangle() const override { return getOptions().getOptionB("tangle"); }
    bool getTrianglePairTests() const override { return getOptions().getOptionB("trianglepairs"); }

protected:
    explicit SIM_TestColliderBFA(const SIM_DataFactory *f) : SIM_ColliderBFA(f) {}
    ~SIM_TestColliderBFA() override {}

    SIM_DECLARE_DATATYPE(SIM_TestColliderBFA)
};

class SIM_TestParticleSolver : public SIM_SingleSolver
{
protected:
    explicit SIM_TestParticleSolver(const SIM_DataFactory *f) : SIM_SingleSolver(f) {}
    ~SIM_TestParticleSolver() override {}
    // Moves every point by its velocity over the step.
    int solveSingleObjectSubclass(SIM_Engine &, SIM_Object &object, SIM_ObjectArray &,
                                  const SIM_Time &timestep, bool) override;
    void getPointImpulseMassMatrixSubclass(const SIM_Object &, int, UT_DMatrix3 &m) const override;
    fpreal64 getPropertyAtPointSubclass(const SIM_Object &, int,
                                        const SIM_Property &p) const override;
    fpreal64 getPropertyAtPositionSubclass(const SIM_Object &, const UT_Vector3 &,
                                           const SIM_Property &p) const override;

    SIM_DECLARE_DATATYPE(SIM_TestParticleSolver)
};

// Registers the types (before an engine is made).
void registerColliderTestTypes();

#endif
