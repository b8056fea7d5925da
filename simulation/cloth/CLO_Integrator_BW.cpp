/*
 * Takes one cloth substep with an implicit velocity solve. Forces and their Jacobians are
 * evaluated for the start state, calcVel turns them into a new velocity and acceleration, and only
 * if it returns 3 do the contact step and then the position update follow. The solve is repeated
 * in up to three passes, each cycling until the contact states stop changing or a solve needs no
 * iterations. Changed states reach the next solve through the filter and velocities held by the
 * solver instance and through the net force of the shared force output.
 */
#include "CLO_Integrator_BW.h"

#include "CLO_DiagonalMatrix.h"
#include "CLO_Forces_Output.h"
#include "CLO_Matrix.h"
#include "CLO_MatrixPool.h"
#include "CLO_SolverInstance.h"
#include "CLO_Vector.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "UT_String.h"

CLO_Integrator_BW::CLO_Integrator_BW(const SIM_DataFactory *factory) : CLO_Integrator(factory) {}

CLO_Integrator_BW::~CLO_Integrator_BW() {}

void
CLO_Integrator_BW::initializeSubclass()
{
    SIM_Data::initializeSubclass();
}

int
CLO_Integrator_BW::integrateSubclass(CLO_SolverInstance &instance, CLO_Vector &x, CLO_Vector &v,
                                     CLO_Vector &a, const SIM_Time &start, const SIM_Time &end,
                                     int &iterations, UT_String &failreason) const
{
    CLO_Forces_Output out(instance.matrixPool, 63, getJacobianFlags(), getJacobianFlags());
    out.clear();
    iterations = 0;
    const SIM_Time h = end - start;
    instance.calcForces(out, x, v, start, h);
    CLO_FailStepStage stage = CLO_FAILSTAGE_INSTABILITY;
    int result = calcVel(instance, x, v, a, out, start, end, iterations, stage);
    if (result == 3)
    {
        // Contact comes before calcPos, which has to move the points with the velocity this call
        // leaves in v.
        result = instance.collide(x, v, start, end, stage);
        if (result == 3)
        {
            calcPos(x, v, (float)h);
            instance.distributeVolCollisionDOFImpacts(x, out, start, end);
        }
    }
    // Forces and failreason are written whatever the result, so failreason holds a message even
    // after a success and only the returned code tells the outcome.
    instance.saveForcesToGeom(out);
    failreason.harden(CLO_Utils::getFailStageMessage(stage));
    return result;
}

void
CLO_Integrator_BW::calcPos(CLO_Vector &x, const CLO_Vector &v, float h)
{
    x.addScaledVec(h, v);
}

// Solves for the change dv rather than the velocity itself. Pass 0 opens with a solve; passes 1
// and 2 open with the dv, r and vnew of the pass before and solve again only once a contact state
// has changed.
int
CLO_Integrator_BW::calcVel(CLO_SolverInstance &instance, CLO_Vector &x, CLO_Vector &v,
                           CLO_Vector &a, CLO_Forces_Output &out, const SIM_Time &start,
                           const SIM_Time &end, int &iterations, CLO_FailStepStage &stage) const
{
    stage = CLO_FAILSTAGE_INSTABILITY;
    const float h = (float)(end - start);
    const int n = instance.getNumPoints();
    CLO_Matrix *A = instance.matrixPool.request();
    if (!A || !out.dfdx || !out.dfdv)
    {
        instance.matrixPool.release(A);
        return 1;
    }
    // A = M - h df/dv - h^2 df/dx
    A->zero();
    // Nested scaling avoids a second matrix. With h = 0.5, df/dx = -8, df/dv = -2 and mass 1, an
    // entry runs -8, -4, -6, 3, 4, which equals 1 + 0.5*2 + 0.25*8.
    A->addMatrix(*out.dfdx);
    A->multScalar(h);
    A->addMatrix(*out.dfdv);
    A->multScalar(-h);
    A->addMatrix(CLO_DiagonalMatrix(instance.masses));
    // A stays as it is through every solve below
    clo_SystemCache cache;
    // Pack only once A is complete, since a later change to A would not reach packedA.
    cache.packedA.pack(*A);

    // The first guess for dv assumes that the last acceleration goes on for the whole step.
    CLO_Vector y(a);
    y *= h;
    CLO_Vector dv((unsigned)n), r((unsigned)n), vnew(v), f, b, z, fx;
    // df/dx and v stay as they are through the passes
    out.dfdx->multVec(v, fx);
    int result = 3;
    // For 10 points the cap is 21, so k runs from 0 to 20 and a pass still unsettled at k = 21
    // fails.
    const int cap = maxCycles(n);
    for (int pass = 0; pass < 3 && result == 3; ++pass)
    {
        const bool releases = pass == 1;
        const bool limitLater = pass >= 1;
        bool passDone = false;
        for (int k = 0; !passDone; ++k)
        {
            // A pass whose contact states keep changing never settles.
            if (k >= cap)
            {
                result = 1;
                break;
            }
            int strainResult = 3;
            if (pass == 0 || k > 0)
            {
                out.calcNetForce(f);
                // b = h (f + h df/dx v)
                b = f;
                b.addScaledVec(h, fx);
                b *= h;
                // z = (I - S) (dofVelocity - v)
                CLO_DiagonalMatrix P(n);
                // Where the filter blocks a direction, z carries the whole correction: v = 3 and
                // dofVelocity = 1 give -2, which brings vnew to 1. Where S is the identity, z is
                // 0.
                P.identity();
                CLO_DiagonalMatrix negS(instance.dofFilter);
                negS.neg();
                P.addMatrix(negS);
                z = instance.dofVelocity;
                z -= v;
                P.multVec(z);
                const int before = iterations;
                result = mpcg_ab(dv, r, *A, cache, b, CLO_PRECON_BLOCKDIAG, instance.dofFilter, y, z,
                                 iterations, instance.atMaxSubsteps);
                // Leaves both loops, as the outer one runs on only while result is 3.
                if (result != 3)
                    break;
                vnew = v;
                vnew += dv;
                // A solve that added no iterations ends the pass with result still 3, and the next
                // pass goes on from this vnew.
                if (iterations == before)
                    break;
            }
            // A cycle without a solve keeps the velocities the last pass
            // ended with, strain corrections included.
            const bool limits = (pass == 1 && k == 0) || (limitLater && k > 0);
            // Pass 0 never limits strain, and pass 2 does so only after a fresh solve, whose r has
            // not yet been divided by h.
            if (limits)
            {
                // The next solve starts from this dv. Since b carries a factor h, dividing r by h
                // turns the residual into a force.
                y = dv;
                r *= 1.0f / h;
                stage = CLO_FAILSTAGE_STRETCH;
                strainResult = instance.limitStrain(x, vnew, end - start, 1, false, true);
            }
            bool changed = instance.stickReversedSliding(vnew);
            // The call stands left of || so that it runs even when changed is already true;
            // swapping the operands would skip the update.
            changed = instance.updateCollisionStates(r, !releases, out) || changed;
            if (pass == 2)
                changed = instance.postCollideVol(x, vnew, start, end, k) || changed;
            if (changed)
            {
                // Friction is refreshed before the next cycle, which sums the net force anew.
                instance.calcVolSlidingFrictionForce(out, v, end - start);
                continue;
            }
            // The strain result counts only in a settled cycle; in a changed one it is dropped and
            // the limiting runs again after the next solve.
            if (limits)
                result = strainResult;
            passDone = true;
        }
    }
    if (result == 3)
    {
        // dv is taken again because strain limiting and contact may have altered vnew, and it must
        // be formed before v is overwritten.
        dv = vnew;
        dv -= v;
        v = vnew;
        a = dv;
        a *= 1.0f / h;
    }
    instance.matrixPool.release(A);
    return result;
}

const SIM_DopDescription *
CLO_Integrator_BW::getIntegratorDopDescription()
{
    // The default-constructed template ends the list.
    static const PRM_Template theTemplates[] = {*mpcgTolTemplate(), *mpcgMaxIterTemplate(),
                                                PRM_Template()};
    static const SIM_DopDescription theDescription(true, "clothimplicitint",
                                                   "Cloth Implicit Integrator", "ClothIntegrator",
                                                   "CLO_Integrator_BW", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(CLO_Integrator_BW, CLO_Integrator, "Cloth Implicit Integrator",
                       getIntegratorDopDescription())
