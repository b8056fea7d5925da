#ifndef SIM_SOLVERBLEND_H
#define SIM_SOLVERBLEND_H

// Runs its sub-solvers one after another on the same objects and blends
// their results with the objects' blend factors.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"

class SIM_SolverBlend : public SIM_Solver, public SIM_OptionsUser
{
public:
    static const SIM_DopDescription *getSolverBlendDopDescription();

protected:
    explicit SIM_SolverBlend(const SIM_DataFactory *factory);
    ~SIM_SolverBlend() override;

    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    int getRequestedCacheSubclass() override;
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

    SIM_DECLARE_DATATYPE(SIM_SolverBlend)

    // The sub-solver that answers queries about the object, or null.
    const SIM_Solver *getAnsweringSolver(const SIM_Object &object) const;

    const SIM_Solver *myCurrentSolver;
};

#endif
