#ifndef CLO_INTEGRATOR_H
#define CLO_INTEGRATOR_H

// Base of the cloth integrators: the "tolerance" and "maxiterscale"
// parameters and the filtered (modified) preconditioned conjugate gradient
// that every integrator solves with.

#include "CLO_DiagonalMatrix.h"
#include "CLO_PackedMatrix.h"
#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Time.h"

class CLO_Matrix;
class CLO_SolverInstance;
class CLO_Vector;
class PRM_Template;
class UT_String;

// The preconditioners of the conjugate-gradient solve: none, the diagonal, its inverse, the 3x3
// blocks, their inverses.
enum CLO_PreconType
{
    CLO_PRECON_NONE = 0,
    CLO_PRECON_DIAG = 1,
    CLO_PRECON_INVDIAG = 2,
    CLO_PRECON_BLOCKDIAG = 3,
    CLO_PRECON_BLOCKINVDIAG = 4
};

// Tokens and labels of CLO_PreconType, by value.
extern const char *const CLOpreconTokens[5];
extern const char *const CLOpreconLabels[5];

class CLO_Integrator : public SIM_Data, public SIM_OptionsUser
{
public:
    // Advances positions x (m), velocities v (m/s) and accelerations a (m/s^2) from start to end
    // (s): 3 solved, 1 failed (a shorter step may cure it; failreason says why), 2 interrupted.
    // iterations grows by the solver iterations done.
    int integrate(CLO_SolverInstance &instance, CLO_Vector &x, CLO_Vector &v, CLO_Vector &a,
                  const SIM_Time &start, const SIM_Time &end, int &iterations,
                  UT_String &failreason) const;

    // Solves the S-filtered system A x = b; returns 3, 1 or 2.  iterations
    // grows by the iterations done.  On 3, x is the best iterate and
    // r = A x - b.  The filtered start begins at S y + z, the plain one at z.
    int mpcg(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, const CLO_Vector &b,
             CLO_PreconType type, const CLO_DiagonalMatrix &S, const CLO_Vector &y,
             const CLO_Vector &z, int &iterations, bool lastChance, bool filteredStart) const;
    // The two forms of mpcg: with the filtered start (ab) and with the plain one (bw).
    int mpcg_ab(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, const CLO_Vector &b,
                CLO_PreconType type, const CLO_DiagonalMatrix &S, const CLO_Vector &y,
                const CLO_Vector &z, int &iterations, bool lastChance) const;
    int mpcg_bw(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, const CLO_Vector &b,
                CLO_PreconType type, const CLO_DiagonalMatrix &S, const CLO_Vector &z,
                int &iterations, bool lastChance) const;

    // The iteration limit for n points (at least 1; see the source).
    // From the tolerance, the scale and n^(1/3); ten times as many at the last chance.
    static int mpcgIterationLimit(float tol, float maxiterscale, int n, bool lastChance);

    // The preconditioner of A under the filter S and its inverse.
    static void calcPrecon(CLO_DiagonalMatrix &P, CLO_DiagonalMatrix &Pinv, CLO_PreconType type,
                           const CLO_Matrix &A, const CLO_DiagonalMatrix &S);

    // The parameters of the solve's tolerance and iteration scale, shared by the integrators.
    static const PRM_Template *mpcgTolTemplate();
    static const PRM_Template *mpcgMaxIterTemplate();

protected:
    // Made by the data factory only.
    explicit CLO_Integrator(const SIM_DataFactory *factory);
    ~CLO_Integrator() override;

    // What the solves of one system A share: A packed once, and the last
    // solve's filter and preconditioner, whose blocks serve again the rows
    // whose filter block has not changed.
    struct clo_SystemCache
    {
        CLO_PackedMatrix packedA;
        bool hasPrecon = false;
        CLO_PreconType type = CLO_PRECON_NONE;
        CLO_DiagonalMatrix S, P, Pinv;
    };
    // mpcg and mpcg_ab on A with its cache (packedA packed from A).
    int mpcg(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, clo_SystemCache &cache,
             const CLO_Vector &b, CLO_PreconType type, const CLO_DiagonalMatrix &S,
             const CLO_Vector &y, const CLO_Vector &z, int &iterations, bool lastChance,
             bool filteredStart) const;
    int mpcg_ab(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, clo_SystemCache &cache,
                const CLO_Vector &b, CLO_PreconType type, const CLO_DiagonalMatrix &S,
                const CLO_Vector &y, const CLO_Vector &z, int &iterations,
                bool lastChance) const;

    // What integrate does, written by each integrator.
    virtual int integrateSubclass(CLO_SolverInstance &instance, CLO_Vector &x, CLO_Vector &v,
                                  CLO_Vector &a, const SIM_Time &start, const SIM_Time &end,
                                  int &iterations, UT_String &failreason) const = 0;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(CLO_Integrator)
};

#endif
