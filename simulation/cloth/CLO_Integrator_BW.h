#ifndef CLO_INTEGRATOR_BW_H
#define CLO_INTEGRATOR_BW_H

// Backward-Euler cloth integrator: one implicit velocity solve per substep
// in three passes (sliding, releasing, colliding) with strain limiting,
// then the contact step and the position update.

#include "CLO_Integrator.h"
#include "CLO_Utils.h"

class CLO_Forces_Output;
class SIM_DopDescription;

class CLO_Integrator_BW : public CLO_Integrator
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getIntegratorDopDescription();

    // The Jacobians the force evaluations are asked for (all of them).
    int getJacobianFlags() const { return 7; }
    // One implicit velocity solve over start to end (s): v (m/s) and a (m/s^2) from the forces;
    // 3, 1 or 2 as integrate, with the failing stage set.
    int calcVel(CLO_SolverInstance &instance, CLO_Vector &x, CLO_Vector &v, CLO_Vector &a,
                CLO_Forces_Output &out, const SIM_Time &start, const SIM_Time &end,
                int &iterations, CLO_FailStepStage &stage) const;
    // x += h v (x in m, v in m/s, h in s).
    static void calcPos(CLO_Vector &x, const CLO_Vector &v, float h);

    // Upper bound of the cycles of one pass over n points.
    static int maxCycles(int n) { return 2 * n + 1; }

protected:
    // Made by the data factory only.
    explicit CLO_Integrator_BW(const SIM_DataFactory *factory);
    ~CLO_Integrator_BW() override;

    // SIM_Data's reset, and the backward-Euler substep behind integrate.
    void initializeSubclass() override;
    int integrateSubclass(CLO_SolverInstance &instance, CLO_Vector &x, CLO_Vector &v,
                          CLO_Vector &a, const SIM_Time &start, const SIM_Time &end,
                          int &iterations, UT_String &failreason) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(CLO_Integrator_BW)
};

#endif
