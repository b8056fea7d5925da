#ifndef SIM_SOLVERSWITCH_H
#define SIM_SOLVERSWITCH_H

// Hands each object to the sub-solver its switch value names.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_ObjectArray.h"
#include "SIM_Solver.h"

#include <vector>

class SIM_SolverSwitch : public SIM_Solver, public SIM_OptionsUser
{
public:
    static const SIM_DopDescription *getSolverSwitchDopDescription();
    // The object's switch value, else the default switch value.
    int getSubSolverAssignment(const SIM_Object &object, const char *switchvaluename) const;
    // One list per sub-solver; objects with an out-of-range value go nowhere.
    void getSubSolverAssignments(const SIM_ObjectArray &objects, int numsolvers,
                                 const char *switchvaluename,
                                 std::vector<SIM_ObjectArray> &lists) const;

protected:
    explicit SIM_SolverSwitch(const SIM_DataFactory *factory);
    ~SIM_SolverSwitch() override;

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

    SIM_DECLARE_DATATYPE(SIM_SolverSwitch)

    // The sub-solver that answers queries about the object, or null.
    const SIM_Solver *getAnsweringSolver(const SIM_Object &object) const;

};

#endif
