/*
 * Solves A x = b by preconditioned conjugate gradients in which residuals and search directions
 * pass through the block filter S, so whatever S removes keeps its starting value. The mpcg_ab and
 * mpcg_bw variants all end in the mpcg that takes a cache, and differ in the starting point and in
 * the norm the tolerance is measured against. The cache carries the packed matrix and the
 * preconditioner blocks between solves. A solve returns 1 on failure, 2 when interrupted and 3
 * when x is accepted.
 */
#include "CLO_Integrator.h"

#include "CLO_DiagonalMatrix.h"
#include "CLO_Matrix.h"
#include "CLO_PackedMatrix.h"
#include "CLO_Vector.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "UT_Interrupt.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

const char *const CLOpreconTokens[5] = {"none", "diag", "invdiag", "blockdiag", "blockinvdiag"};
const char *const CLOpreconLabels[5] = {"None", "Diagonal", "Inverse Diagonal", "Block Diagonal",
                                        "Block Inverse Diagonal"};

namespace
{
// out = S (b - A x)
void
filteredResidual(CLO_Vector &out, const CLO_PackedMatrix &A, const CLO_Vector &b, const CLO_Vector &x,
                 const CLO_DiagonalMatrix &S)
{
    A.multVec(x, out);
    out.negPlus(b);
    S.multVec(out);
}

// next = cur + alpha c, entry by entry as CLO_Vector::addScaledVec adds.
void
addScaled(CLO_Vector &next, const CLO_Vector &cur, float alpha, const CLO_Vector &c)
{
    const unsigned n = cur.entries();
    UT_Vector3 *o = next.array();
    const UT_Vector3 *a = cur.array();
    const UT_Vector3 *d = c.array();
    for (unsigned i = 0; i < n; ++i)
        o[i] = UT_Vector3(a[i][0] + alpha * d[i][0], a[i][1] + alpha * d[i][1],
                          a[i][2] + alpha * d[i][2]);
}

// Row i of calcPrecon: its preconditioner block and the inverse, from the
// diagonal block D and the filter block Si.
void
preconBlock(UT_Matrix3 &Pi, UT_Matrix3 &Pinvi, CLO_PreconType type, const UT_Matrix3 &D,
            const UT_Matrix3 &Si)
{
    const UT_Matrix3 I(1.0f);
    UT_Matrix3 B;
    switch (type)
    {
    case CLO_PRECON_DIAG:
    case CLO_PRECON_INVDIAG:
        B(0, 0) = D(0, 0);
        B(1, 1) = D(1, 1);
        B(2, 2) = D(2, 2);
        break;
    case CLO_PRECON_BLOCKDIAG:
    case CLO_PRECON_BLOCKINVDIAG:
        // Filtered directions get the identity, which keeps the block invertible there: S =
        // diag(1,1,0) with D = diag(4,5,6) gives diag(4,5,1).
        B = Si * D + (I - Si);
        break;
    default:
        B = I;
        break;
    }
    UT_Matrix3 inv = B;
    inv.invert();
    // The inverse types swap the two roles: a diagonal entry of 4 gives P 4 and Pinv 0.25 for
    // CLO_PRECON_DIAG, and the reverse for CLO_PRECON_INVDIAG.
    if (type == CLO_PRECON_INVDIAG || type == CLO_PRECON_BLOCKINVDIAG)
    {
        Pi = inv;
        Pinvi = B;
    }
    else
    {
        Pi = B;
        Pinvi = inv;
    }
}

// sum of t_i^T M_i t_i
float
weightedNorm(const CLO_Vector &t, const CLO_DiagonalMatrix &M)
{
    CLO_Vector mt;
    M.multVec(t, mt);
    return (float)t.dot(mt);
}
} // namespace

CLO_Integrator::CLO_Integrator(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

CLO_Integrator::~CLO_Integrator() {}

int
CLO_Integrator::integrate(CLO_SolverInstance &instance, CLO_Vector &x, CLO_Vector &v,
                          CLO_Vector &a, const SIM_Time &start, const SIM_Time &end,
                          int &iterations, UT_String &failreason) const
{
    // Reset here because mpcg adds to the count, which lets one step sum several solves.
    iterations = 0;
    return integrateSubclass(instance, x, v, a, start, end, iterations, failreason);
}

// The limit grows with the cube root of n. Tolerance 0.005, scale 5 and n = 1000 give ln(400) *
// 2.5 * 10 = 149.8, so 150 iterations, or 1498 on the last chance.
int
CLO_Integrator::mpcgIterationLimit(float tol, float maxiterscale, int n, bool lastChance)
{
    // A tolerance that is not positive would make the limit infinite.
    if (!(tol > 0))
        tol = FLT_MIN;
    // A tolerance of 2 or more gives 0 here, and a scale of 0 gives 0 below; both lead to the cap
    // of 30 n, which is 30000 for n = 1000.
    const double L = std::max(0.0, std::log(2.0 / (double)tol));
    const double m = 0.5 * (double)maxiterscale;
    const double root = (double)std::pow((float)std::max(n, 0), 0.33333334f);
    const double limit = std::ceil(L * m * root * (lastChance ? 10.0 : 1.0));
    // Below 1 (or not a number) the limit is a hard cap instead of none.
    if (!(limit >= 1))
        return std::max(1, (int)std::min<int64>(INT_MAX, 30 * (int64)std::max(n, 0)));
    return limit >= (double)INT_MAX ? INT_MAX : (int)limit;
}

void
CLO_Integrator::calcPrecon(CLO_DiagonalMatrix &P, CLO_DiagonalMatrix &Pinv, CLO_PreconType type,
                           const CLO_Matrix &A, const CLO_DiagonalMatrix &S)
{
    P.zero();
    const int n = A.rows();
    for (int i = 0; i < n; ++i)
        preconBlock(P(i), Pinv(i), type, A.getDiagonal(i), S(i));
}

int
CLO_Integrator::mpcg(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, const CLO_Vector &b,
                     CLO_PreconType type, const CLO_DiagonalMatrix &S, const CLO_Vector &y,
                     const CLO_Vector &z, int &iterations, bool lastChance,
                     bool filteredStart) const
{
    clo_SystemCache cache;
    cache.packedA.pack(A);
    return mpcg(x, r, A, cache, b, type, S, y, z, iterations, lastChance, filteredStart);
}

// The caller must have packed A into cache.packedA; A itself is read here only for its row count
// and diagonal blocks. Reuse is judged by type, sizes and S, not by the values of A, so a cache
// may be carried over only while A stays the same. r is written only when the result is 3.
int
CLO_Integrator::mpcg(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A,
                     clo_SystemCache &cache, const CLO_Vector &b, CLO_PreconType type,
                     const CLO_DiagonalMatrix &S, const CLO_Vector &y, const CLO_Vector &z,
                     int &iterations, bool lastChance, bool filteredStart) const
{
    const CLO_PackedMatrix &packed = cache.packedA;
    const int n = (int)b.entries();
    float tol = (float)getOptions().getOptionF("tolerance");
    if (!(tol > 0))
        tol = FLT_MIN;
    const int maxiter =
        mpcgIterationLimit(tol, (float)getOptions().getOptionF("maxiterscale"), n, lastChance);

    // The last solve's blocks where the filter block is the same.
    const int rows = A.rows();
    const bool reuse = cache.hasPrecon && cache.type == type && cache.S.entries() == rows &&
                       S.entries() >= rows && cache.P.entries() == n && n >= rows;
    if (!reuse)
    {
        cache.P.initialize(n);
        cache.Pinv.initialize(n);
        cache.P.zero();
    }
    CLO_DiagonalMatrix &P = cache.P, &Pinv = cache.Pinv;
    // A bitwise comparison, so only rows whose filter block changed are rebuilt; 0 against -0
    // counts as a change and merely costs a rebuild.
    for (int i = 0; i < rows; ++i)
        if (!reuse || std::memcmp(S(i).data(), cache.S(i).data(), sizeof(float) * 9) != 0)
            preconBlock(P(i), Pinv(i), type, A.getDiagonal(i), S(i));
    cache.hasPrecon = true;
    cache.type = type;
    // Saved after the loop above, which still needs the filter of the previous solve.
    cache.S.initialize(rows);
    for (int i = 0; i < rows; ++i)
        cache.S(i) = S(i);
    CLO_PackedMatrix packedS, packedPinv;
    packedS.pack(S);
    packedPinv.pack(Pinv);

    CLO_Vector t;
    float delta0;
    // The reference norm uses z and not the guess y, so a good guess saves iterations instead of
    // tightening the target.
    if (filteredStart)
    {
        S.multVec(y, x);
        x += z;
        filteredResidual(t, packed, b, z, S);
        delta0 = weightedNorm(t, Pinv);
    }
    else
    {
        x = z;
        S.multVec(b, t);
        delta0 = weightedNorm(t, P);
    }

    CLO_Vector rho, c, s, q;
    filteredResidual(rho, packed, b, x, S);
    Pinv.multVec(rho, c);
    S.multVec(c);
    float delta = (float)rho.dot(c);
    // The iterate, the best one so far (at first the same) and the one the
    // next step writes, never either of the others: no iterate is copied.
    CLO_Vector spare[2];
    CLO_Vector *cur = &x, *best = &x;
    // Three vectors exist and at most two are taken, so one is always free: with cur in spare[0]
    // and best in x, this returns spare[1].
    auto unused = [&]() {
        CLO_Vector *v = &x;
        for (CLO_Vector *w : {&spare[0], &spare[1]})
            if (v == cur || v == best)
                v = w;
        return v;
    };
    auto finish = [&](CLO_Vector *v) {
        if (v != &x)
            x = *v;
    };
    float deltaBest = delta;

    // A system that is not finite has no solution to stop at: the tolerance
    // test below would pass it untouched.
    if (!std::isfinite(delta0) || !std::isfinite(delta))
        return 1;
    // delta is a squared norm, hence the squared tolerance: 0.005 with delta0 = 4 stops at 0.0001.
    // If both norms are 0 the loop never runs and x is accepted as it stands.
    const float tol2 = tol * tol;
    int it = 0;
    bool atLimit = false;
    UT_Interrupt *boss = UTgetInterrupt();
    while (delta > tol2 * delta0)
    {
        if (boss && boss->opInterrupt(-1))
        {
            finish(best);
            return 2;
        }
        const float alpha = delta / (float)packed.multVecDot(c, q, &packedS);
        CLO_Vector *next = unused();
        ++it;
        const float deltaOld = delta;

        // addScaled writes through the raw array and does not resize, and the spare vectors start
        // without a size.
        next->entries(cur->entries());
        addScaled(*next, *cur, alpha, c);
        cur = next;
        // The cheap update gathers rounding error, so every 50th step recomputes the residual from
        // the iterate.
        if (it % 50 == 0)
            filteredResidual(rho, packed, b, *cur, S);
        else
            rho.addScaledVec(-alpha, q);
        delta = (float)packedPinv.multDiagonalDot(rho, s);
        // A negative value may come from drift in rho, so it is tested again on a fresh residual.
        // If it persists, the solve fails without counting this step, except on the last chance,
        // which carries on.
        if (delta < 0)
        {
            filteredResidual(rho, packed, b, *cur, S);
            delta = (float)packedPinv.multDiagonalDot(rho, s);
            if (delta < 0 && !lastChance)
            {
                iterations += it - 1;
                finish(cur);
                return 1;
            }
        }
        // Needed because NaN fails the loop condition as well, and the solve would then end as if
        // it had converged.
        if (!std::isfinite(delta))
        {
            iterations += it;
            finish(cur);
            return 1;
        }
        // The residual can rise between steps, so the best iterate is remembered apart from the
        // current one.
        if (delta >= 0 && delta < deltaBest)
        {
            deltaBest = delta;
            best = cur;
        }
        const float beta = delta / deltaOld;
        // c = S (s + beta c)
        for (int i = 0; i < n; ++i)
            c(i) = s(i) + beta * c(i);
        packedS.multDiagonal(c, c);
        if (it >= maxiter)
        {
            atLimit = true;
            break;
        }
    }
    iterations += it;
    // On the last chance, reaching the limit is no failure: the best iterate is accepted even if
    // it misses the tolerance.
    if (atLimit && !lastChance)
    {
        finish(cur);
        return 1;
    }
    finish(best);
    // r is A x - b, unfiltered and opposite in sign to rho.
    packed.multVec(x, r);
    r -= b;
    return 3;
}

int
CLO_Integrator::mpcg_ab(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, const CLO_Vector &b,
                        CLO_PreconType type, const CLO_DiagonalMatrix &S, const CLO_Vector &y,
                        const CLO_Vector &z, int &iterations, bool lastChance) const
{
    return mpcg(x, r, A, b, type, S, y, z, iterations, lastChance, true);
}

int
CLO_Integrator::mpcg_ab(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A,
                        clo_SystemCache &cache, const CLO_Vector &b, CLO_PreconType type,
                        const CLO_DiagonalMatrix &S, const CLO_Vector &y, const CLO_Vector &z,
                        int &iterations, bool lastChance) const
{
    return mpcg(x, r, A, cache, b, type, S, y, z, iterations, lastChance, true);
}

// Starts from x = z and measures the tolerance against the filtered b weighted by P.
int
CLO_Integrator::mpcg_bw(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, const CLO_Vector &b,
                        CLO_PreconType type, const CLO_DiagonalMatrix &S, const CLO_Vector &z,
                        int &iterations, bool lastChance) const
{
    // Not read with the plain start.
    const CLO_Vector none;
    return mpcg(x, r, A, b, type, S, none, z, iterations, lastChance, false);
}

// The name must match the option mpcg reads. The statics outlive the call, as the returned
// template refers to them.
const PRM_Template *
CLO_Integrator::mpcgTolTemplate()
{
    static PRM_Name theName("tolerance", "Tolerance");
    static PRM_Default theDefault(0.005);
    static const PRM_Template theTemplate(PRM_FLT_J, 1, &theName, &theDefault, nullptr,
                                          &PRMtoleranceRange);
    return &theTemplate;
}

// This is a factor and not a count: doubling it doubles the limit, up to rounding.
const PRM_Template *
CLO_Integrator::mpcgMaxIterTemplate()
{
    static PRM_Name theName("maxiterscale", "Iteration Limit");
    static PRM_Default theDefault(5);
    static const PRM_Template theTemplate(PRM_FLT_J, 1, &theName, &theDefault);
    return &theTemplate;
}

SIM_IMPLEMENT_CLASSTYPE(CLO_Integrator, SIM_Data)
