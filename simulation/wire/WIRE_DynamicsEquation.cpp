/*
 * Assembles and solves the linear system for the velocity changes of a wire over one implicit
 * step. Each variable is a 3-vector, a point's position or its frame's rotation, and owns three
 * rows of the mass, stiffness and damping matrices and of the force and velocity vectors. init
 * sizes these, the add methods sum forces and their derivatives into them, and solve builds the
 * right-hand side and tries a direct band factorization before falling back to preconditioned
 * conjugate gradient. extractSubEquation copies chosen variables into a smaller system that is
 * solved in the same way.
 */
#include "WIRE_DynamicsEquation.h"

#include "UT_IntArray.h"
#include "UT_JobInfo.h"
#include "UT_Lock.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace
{
const UT_Vector3 xaxis(1, 0, 0);
const UT_Vector3 yaxis(0, 1, 0);
const UT_Vector3 zaxis(0, 0, 1);
const UT_Vector3 *const theAxes[3] = {&xaxis, &yaxis, &zaxis};

// Systems above this many rows run their products and updates as jobs.
constexpr int theThreadedRows = 5000;

void
wireMultVec(const UT_SparseMatrix &A, const UT_Vector &x, UT_Vector &y)
{
    typedef std::tuple<const UT_Vector &, UT_Vector &> Args;
    if (A.getNumRows() > theThreadedRows)
    {
        // The shared algorithm object is held from here until it is released below; returning in
        // between would keep it locked.
        UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
        UT_MemFunHandler2 handler(&A, &UT_SparseMatrix::multVecInvokePartial);
        UT_BindFirst1 job(handler, Args(x, y));
        alg->run(job, nullptr);
        UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
    }
    else
    {
        // Job 0 of 1 covers the whole range, so the partial product does all the rows on this
        // thread.
        UT_Lock lock;
        A.multVecPartial(x, y, UT_JobInfo(0, 1, &lock));
    }
}

void
wireAddScaledVec(UT_Vector &v, fpreal64 s, const UT_Vector &w)
{
    typedef std::tuple<fpreal64, const UT_Vector &> Args;
    // The bounds are inclusive, so a difference above 4999 means more than 5000 entries, the same
    // threshold as in wireMultVec.
    if (v.getNH() - v.getNL() > theThreadedRows - 1)
    {
        UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
        UT_MemFunHandler2 handler(&v, &UT_Vector::addScaledVecInvokePartial);
        UT_BindFirst1 job(handler, Args(s, w));
        alg->run(job, nullptr);
        UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
    }
    else
    {
        UT_Lock lock;
        v.addScaledVecPartial(s, w, UT_JobInfo(0, 1, &lock));
    }
}

// y = A x with y sized to A's rows, from index 0.
void
wireMult(const UT_SparseMatrix &A, const UT_Vector &x, UT_Vector &y)
{
    if (y.getNL() != 0 || y.length() != A.getNumRows())
        y.init(0, A.getNumRows() - 1);
    wireMultVec(A, x, y);
}
} // namespace

void
wireAddToElement(UT_SparseMatrix &m, int i, int j, const UT_DMatrix3 &B)
{
    // Block (i, j) covers three rows from 3i and three columns from 3j: block (2, 1) is rows 6 to
    // 8 and columns 3 to 5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.addToElement(3 * i + r, 3 * j + c, B(r, c));
}

void
wireAddToElement(UT_SparseMatrix &m, int i, int j, fpreal32 s)
{
    // The scalar stands for s times the identity, so only the three diagonal entries of the block
    // are touched.
    for (int r = 0; r < 3; ++r)
        m.addToElement(3 * i + r, 3 * j + r, s);
}

void
wireAddToElement(UT_SparseMatrix &m, int i, int j, const UT_Vector3 &a)
{
    for (int c = 0; c < 3; ++c)
    {
        // Column c is axis c crossed with a, so the block times a vector w gives w x a, the motion
        // of an arm's tip under a small rotation w. For a = (0, 0, 1) and w = (1, 0, 0) that is
        // (0, -1, 0).
        const UT_Vector3 col = theAxes[c]->cross(a);
        for (int r = 0; r < 3; ++r)
            m.addToElement(3 * i + r, 3 * j + c, col(r));
    }
}

void
wireAddToElement(UT_SparseMatrix &m, int i, int j, const UT_Vector3 &a, const UT_Vector3 &b)
{
    for (int c = 0; c < 3; ++c)
    {
        // The block times w gives a x (w x b): the rotation w moves the tip of arm b, and arm a
        // turns the resulting force into a torque.
        const UT_Vector3 col = a.cross(theAxes[c]->cross(b));
        for (int r = 0; r < 3; ++r)
            m.addToElement(3 * i + r, 3 * j + c, col(r));
    }
}

void
wireAddToElement(UT_Vector &v, int i, const UT_Vector3 &f)
{
    for (int r = 0; r < 3; ++r)
        v(3 * i + r) += f(r);
}

void
wireSetElement(UT_Vector &v, int i, const UT_Vector3 &f)
{
    for (int r = 0; r < 3; ++r)
        v(3 * i + r) = f(r);
}

UT_Vector3
wireGetElement(const UT_Vector &v, int i)
{
    return UT_Vector3((fpreal32)v(3 * i), (fpreal32)v(3 * i + 1), (fpreal32)v(3 * i + 2));
}

namespace
{
// The conjugate gradient of wireMpcg; a null P or S stands for the
// identity, whose products would give back their input exactly.
bool
mpcg(UT_Vector &x, const UT_SparseMatrix &A, const UT_Vector &b, const UT_SparseMatrix *P,
     const UT_SparseMatrix *S, fpreal32 tol, WIRE_QuitFunc quit, void *quitData)
{
    // The iteration cap is the number of rows, which in exact arithmetic is enough for conjugate
    // gradient to finish; it relies on b starting at index 0.
    const int n = b.getNH() + 1;
    // Starting from zero makes the first residual the filtered right-hand side, with no product by
    // A. Whatever x held is lost, but its size has to be right already.
    x.zero();

    auto apply = [](const UT_SparseMatrix *m, const UT_Vector &in, UT_Vector &out) {
        if (m)
            wireMult(*m, in, out);
        else
            out = in;
    };
    UT_Vector sb, r, c, q, s, tmp, ps;
    apply(S, b, sb);
    apply(S, b, r);
    apply(P, r, tmp);
    apply(S, tmp, c);
    apply(P, sb, ps);
    const fpreal32 delta0 = (fpreal32)sb.dot(ps);
    fpreal32 delta = (fpreal32)r.dot(c);
    // The deltas are squared norms weighted by the preconditioner, so the tolerance is squared
    // too: 1e-3 stops at a millionth of the starting measure. A zero right-hand side gives 0 > 0,
    // and the loop ends at once with x zero.
    const fpreal32 limit = tol * tol * delta0;

    for (int i = 0; i < n && delta > limit; ++i)
    {
        // An interrupted solve returns false and leaves the last iterate in x.
        if (quit && quit(quitData))
            return false;
        if (S)
        {
            wireMult(A, c, tmp);
            wireMult(*S, tmp, q);
        }
        else
            wireMult(A, c, q);
        const fpreal32 t = (fpreal32)c.dot(q);
        // No curvature along the direction means no step length can be computed, so the iterate
        // reached so far is kept.
        if (t == 0)
            break;
        const fpreal32 alpha = delta / t;
        wireAddScaledVec(x, alpha, c);
        wireAddScaledVec(r, -alpha, q);
        // The next direction is the preconditioned residual plus a multiple of the old direction,
        // which keeps successive directions conjugate with respect to A. Filtering it by S
        // confines every update of x to what the filter lets through.
        apply(P, r, s);
        const fpreal32 deltaOld = delta;
        delta = (fpreal32)r.dot(s);
        // c = beta c + S s
        c *= (fpreal64)(delta / deltaOld);
        if (S)
        {
            wireMult(*S, s, tmp);
            wireAddScaledVec(c, 1.0, tmp);
        }
        else
            wireAddScaledVec(c, 1.0, s);
    }
    // True says the solve was not interrupted; it is also the result when the iteration cap ends
    // the loop.
    return true;
}

// Systems whose rows reach at most this far from the diagonal (a chain of
// points, each with its frame) are factored in band form.
constexpr int theBandLimit = 48;

// One term c X of a sum of sparse matrices, read through its compressed
// rows.
struct Term
{
    // The arrays are borrowed from the matrix, which has to outlive the term unchanged.
    Term(const UT_SparseMatrix &m, fpreal64 c) : scale(c) { m.getCompressedRows(outer, cols, vals); }
    const int *outer, *cols;
    const fpreal64 *vals;
    fpreal64 scale;
};

// The variables (3x3 blocks) of the sum in breadth-first order from a
// variable of least degree, neighbours by rising degree (Cuthill-McKee):
// a chain comes out in chain order whatever its numbering.
std::vector<int>
chainOrder(const std::vector<Term> &terms, int vars)
{
    std::vector<std::vector<int>> adj(static_cast<size_t>(vars));
    for (const Term &t : terms)
        for (int r = 0; r < 3 * vars; ++r)
            for (int k = t.outer[r]; k < t.outer[r + 1]; ++k)
            {
                const int a = r / 3, c = t.cols[k] / 3;
                // Entries of one block row tend to repeat the same neighbour, so a repeat of the
                // last one is dropped here; the sort and unique below remove the rest.
                if (a != c && (adj[size_t(a)].empty() || adj[size_t(a)].back() != c))
                    adj[size_t(a)].push_back(c);
            }
    for (std::vector<int> &l : adj)
    {
        std::sort(l.begin(), l.end());
        l.erase(std::unique(l.begin(), l.end()), l.end());
    }
    std::vector<int> order;
    std::vector<char> seen(static_cast<size_t>(vars), 0);
    order.reserve(size_t(vars));
    int from = 0;
    while ((int)order.size() < vars)
    {
        // Each pass starts a new connected piece from its unseen variable with the fewest
        // neighbours, which for a chain is one of its ends. With links 0-2 and 2-1, variable 0
        // starts and the order is 0, 2, 1.
        int start = -1;
        for (int v = from; v < vars; ++v)
            if (!seen[size_t(v)] &&
                (start < 0 || adj[size_t(v)].size() < adj[size_t(start)].size()))
                start = v;
        while (from < vars && seen[size_t(from)])
            ++from;
        size_t head = order.size();
        order.push_back(start);
        seen[size_t(start)] = 1;
        // The order doubles as the queue of the breadth-first walk: variables appended by the loop
        // body are visited by its later turns.
        for (; head < order.size(); ++head)
        {
            const size_t first = order.size();
            for (int c : adj[size_t(order[head])])
                if (!seen[size_t(c)])
                {
                    seen[size_t(c)] = 1;
                    order.push_back(c);
                }
            // Only the neighbours just added are sorted; the stable sort keeps those of equal
            // degree in index order, so the result is repeatable.
            std::stable_sort(order.begin() + long(first), order.end(), [&adj](int x, int y) {
                return adj[size_t(x)].size() < adj[size_t(y)].size();
            });
        }
    }
    return order;
}

// A x = b, A the sum of the terms, by Cholesky factorization of A's band
// with its variables in chain order; false (x untouched) when A reaches
// further than the limit in that order, is not symmetric or not positive
// definite.
bool
bandSolve(const std::vector<Term> &terms, int n, const UT_Vector &b, UT_Vector &x)
{
    // The ordering works on whole 3x3 blocks, so any other row count is refused, as is an empty
    // system.
    if (n % 3 != 0 || n == 0)
        return false;
    const std::vector<int> order = chainOrder(terms, n / 3);
    // row of A -> row of the ordered system
    std::vector<int> place(static_cast<size_t>(n));
    // With the order 0, 2, 1, variable 2 takes second place, and its rows 6 to 8 become rows 3 to
    // 5.
    for (int i = 0; i < n / 3; ++i)
        for (int r = 0; r < 3; ++r)
            place[size_t(3 * order[size_t(i)] + r)] = 3 * i + r;
    // The half bandwidth is the greatest distance of a stored entry from the diagonal after
    // reordering. Full blocks that couple only direct neighbours in the order give 5.
    int w = 0;
    for (const Term &t : terms)
        for (int r = 0; r < n; ++r)
            for (int k = t.outer[r]; k < t.outer[r + 1]; ++k)
                w = std::max(w, std::abs(place[size_t(t.cols[k])] - place[size_t(r)]));
    if (w > theBandLimit)
        return false;
    // L(i, j) for j = i - w .. i at L[i * (w + 1) + (j - i + w)], U the
    // transposed upper triangle for the symmetry test
    const int s = w + 1;
    std::vector<fpreal64> L(size_t(n) * size_t(s), 0.0), U(size_t(n) * size_t(s), 0.0);
    // Entries are summed, so the terms combine without A ever being formed. An entry above the
    // diagonal lands in U at the slot its mirror image has in L: with w 5, entries (7, 5) and (5,
    // 7) both use row 7, slot 3.
    for (const Term &t : terms)
        for (int r0 = 0; r0 < n; ++r0)
            for (int k = t.outer[r0]; k < t.outer[r0 + 1]; ++k)
            {
                const int r = place[size_t(r0)], c = place[size_t(t.cols[k])];
                if (c <= r)
                    L[size_t(r) * s + size_t(c - r + w)] += t.scale * t.vals[k];
                else
                    U[size_t(c) * s + size_t(r - c + w)] += t.scale * t.vals[k];
            }
    // The largest diagonal entry sets the scale, so the symmetry and pivot tests do not depend on
    // the units or size of the system.
    fpreal64 scale = 0;
    for (int i = 0; i < n; ++i)
        scale = std::max(scale, std::fabs(L[size_t(i) * s + size_t(w)]));
    // The diagonal slot is left out because U never receives diagonal entries.
    for (size_t k = 0; k < L.size(); ++k)
        if (int(k % size_t(s)) != w && std::fabs(L[k] - U[k]) > 1e-9 * scale)
            return false;
    // The factor overwrites A's lower triangle row by row. Each entry loses the products of the
    // entries to its left in rows i and j, so row j has to be finished before row i uses it; the
    // sum starts at the first column both rows store.
    for (int i = 0; i < n; ++i)
    {
        fpreal64 *li = &L[size_t(i) * s];
        const int j0 = std::max(0, i - w);
        for (int j = j0; j <= i; ++j)
        {
            const fpreal64 *lj = &L[size_t(j) * s];
            fpreal64 sum = li[j - i + w];
            for (int k = std::max(j0, j - w); k < j; ++k)
                sum -= li[k - i + w] * lj[k - j + w];
            // Off the diagonal the remainder is divided by row j's pivot; on it the square root is
            // taken, and a remainder that is not clearly positive ends the attempt. x is written
            // only at the very end, so the caller can still go on to another method.
            if (j < i)
                li[j - i + w] = sum / lj[w];
            else if (sum > 1e-12 * scale)
                li[w] = std::sqrt(sum);
            else
                return false;
        }
    }
    std::vector<fpreal64> y(static_cast<size_t>(n));
    const int nl = b.getNL();
    for (int r0 = 0; r0 < n; ++r0)
        y[size_t(place[size_t(r0)])] = b(nl + r0);
    // Forward substitution with the factor, in place: y(i) needs only the entries before it, which
    // are final by then.
    for (int i = 0; i < n; ++i)
    {
        const fpreal64 *li = &L[size_t(i) * s];
        fpreal64 sum = y[size_t(i)];
        for (int k = std::max(0, i - w); k < i; ++k)
            sum -= li[k - i + w] * y[size_t(k)];
        y[size_t(i)] = sum / li[w];
    }
    // Back substitution with the transposed factor: column i is read from the rows below it, at
    // most w of them, since no later row reaches back to i.
    for (int i = n - 1; i >= 0; --i)
    {
        fpreal64 sum = y[size_t(i)];
        for (int k = i + 1; k <= std::min(n - 1, i + w); ++k)
            sum -= L[size_t(k) * s + size_t(i - k + w)] * y[size_t(k)];
        y[size_t(i)] = sum / L[size_t(i) * s + size_t(w)];
    }
    // The solution is put back in the original numbering, in an x that must already hold n
    // entries.
    const int xl = x.getNL();
    for (int r0 = 0; r0 < n; ++r0)
        x(xl + r0) = y[size_t(place[size_t(r0)])];
    return true;
}

// The inverse of each 3x3 block of A's diagonal (a block that does not
// invert keeps the identity), for a block Jacobi preconditioner.
void
blockJacobi(const UT_SparseMatrix &A, UT_SparseMatrix &P)
{
    const int n = A.getNumRows();
    const int *outer, *cols;
    const fpreal64 *vals;
    A.getCompressedRows(outer, cols, vals);
    P.init(n, n);
    for (int v = 0; 3 * v + 2 < n; ++v)
    {
        UT_DMatrix3 B;
        B.zero();
        for (int r = 0; r < 3; ++r)
        {
            const int row = 3 * v + r;
            // Only columns of the same variable enter the block, and coupling to other variables
            // is ignored, so each block can be inverted on its own.
            for (int k = outer[row]; k < outer[row + 1]; ++k)
                if (cols[k] / 3 == v)
                    B(r, cols[k] % 3) += vals[k];
        }
        UT_DMatrix3 I;
        if (B.invert(I) != 0)
            I.identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                P.addToElement(3 * v + r, 3 * v + c, I(r, c));
    }
}
} // namespace

bool
wireMpcg(UT_Vector &x, const UT_SparseMatrix &A, const UT_Vector &b, const UT_SparseMatrix &P,
         const UT_SparseMatrix &S, fpreal32 tol, WIRE_QuitFunc quit, void *quitData)
{
    return mpcg(x, A, b, &P, &S, tol, quit, quitData);
}

void
WIRE_DynamicsEquation::init(int numVars)
{
    // Every variable takes three rows: 4 variables make 12 x 12 matrices and vectors indexed 0 to
    // 11.
    const int n = 3 * numVars;
    myM.init(n, n);
    myK.init(n, n);
    myD.init(n, n);
    myF.init(0, n - 1);
    myV.init(0, n - 1);
    myF.zero();
    myV.zero();
}

void
WIRE_DynamicsEquation::addMass(int i, const UT_DMatrix3 &m)
{
    wireAddToElement(myM, i, i, m);
}

void
WIRE_DynamicsEquation::setVelocity(int i, const UT_Vector3 &vel)
{
    wireSetElement(myV, i, vel);
}

void
WIRE_DynamicsEquation::addForce(int i, const UT_Vector3 &f)
{
    // A negative index marks an end with no variable in the system, and its force is dropped.
    if (i < 0)
        return;
    wireAddToElement(myF, i, f);
}

void
WIRE_DynamicsEquation::addForce(int i, const UT_Vector3 &f, const UT_DMatrix3 &dfdx,
                                const UT_DMatrix3 &dfdv)
{
    if (i < 0)
        return;
    // The derivatives by position go to the stiffness matrix and those by velocity to the damping
    // matrix, in the diagonal block alone, because the force depends on no other variable.
    wireAddToElement(myF, i, f);
    wireAddToElement(myK, i, i, dfdx);
    wireAddToElement(myD, i, i, dfdv);
}

void
WIRE_DynamicsEquation::addDampedSpring(int a, int b, fpreal32 k, fpreal32 d, const UT_Vector3 &f)
{
    const int ends[2] = {a, b};
    for (int e = 0; e < 2; ++e)
    {
        const int me = ends[e], other = ends[1 - e];
        if (me < 0)
            continue;
        // f acts on the first end and its opposite on the second. In the matrices an end gets -k
        // on its own block and +k on the other's, so moving both ends equally changes no force.
        // When the other end has no variable only the diagonal part remains, as for a spring tied
        // to a fixed point.
        wireAddToElement(myF, me, e == 0 ? f : -f);
        wireAddToElement(myK, me, me, -k);
        wireAddToElement(myD, me, me, -d);
        if (other >= 0)
        {
            wireAddToElement(myK, me, other, k);
            wireAddToElement(myD, me, other, d);
        }
    }
}

void
WIRE_DynamicsEquation::addInternalDampedSpring(int pa, int pb, int ra, int rb,
                                               const UT_Vector3 &armA, const UT_Vector3 &armB,
                                               fpreal32 k, fpreal32 d, const UT_Vector3 &f)
{
    // The spring joins the tips of two arms, each carried by a point p and turned by a rotation r.
    // A tip moves by dp + w x arm, and the force on it also acts on the rotation as the torque arm
    // x f. The blocks below are the derivatives of that force and torque by the four variables,
    // with any negative index left out.
    const int p[2] = {pa, pb};
    const int r[2] = {ra, rb};
    const UT_Vector3 arm[2] = {armA, armB};
    for (int e = 0; e < 2; ++e)
    {
        const int o = 1 - e;
        const UT_Vector3 fe = e == 0 ? f : -f;
        if (p[e] >= 0)
        {
            wireAddToElement(myF, p[e], fe);
            wireAddToElement(myK, p[e], p[e], -k);
            wireAddToElement(myD, p[e], p[e], -d);
            if (r[e] >= 0)
            {
                // The torque's derivative by the point is arm x (-k dp), which equals dp x (k
                // arm); that is why the sign is opposite to the force's derivative by the rotation
                // below.
                wireAddToElement(myK, r[e], p[e], k * arm[e]);
                wireAddToElement(myD, r[e], p[e], d * arm[e]);
                wireAddToElement(myK, p[e], r[e], -k * arm[e]);
                wireAddToElement(myD, p[e], r[e], -d * arm[e]);
            }
            if (p[o] >= 0)
            {
                wireAddToElement(myK, p[e], p[o], k);
                wireAddToElement(myD, p[e], p[o], d);
            }
            if (r[o] >= 0)
            {
                wireAddToElement(myK, p[e], r[o], k * arm[o]);
                wireAddToElement(myD, p[e], r[o], d * arm[o]);
            }
        }
        if (r[e] >= 0)
        {
            wireAddToElement(myF, r[e], arm[e].cross(fe));
            wireAddToElement(myK, r[e], r[e], arm[e], -k * arm[e]);
            {
                // the arm turning under a pull along it: -p (I - a a^T) for
                // a pull p > 0, left out under a push, which would make the
                // system indefinite
                UT_Vector3 dir = arm[e];
                const fpreal32 len = dir.normalize();
                // With an arm of (0.5, 0, 0) and a force of (4, 0, 0) the pull is 2: turning about
                // y or z meets a stiffness of 2, and turning about the arm itself meets none.
                const fpreal32 pull = fe.dot(dir) * len;
                if (pull > 0 && len > 0)
                    wireAddToElement(myK, r[e], r[e], dir, -pull * dir);
            }
            wireAddToElement(myD, r[e], r[e], arm[e], -d * arm[e]);
            if (p[o] >= 0)
            {
                // The other end's point adds arm x (k dp) to the torque, which in the form this
                // overload takes is dp x (-k arm).
                wireAddToElement(myK, r[e], p[o], -k * arm[e]);
                wireAddToElement(myD, r[e], p[o], -d * arm[e]);
            }
            if (r[o] >= 0)
            {
                wireAddToElement(myK, r[e], r[o], arm[e], k * arm[o]);
                wireAddToElement(myD, r[e], r[o], arm[e], d * arm[o]);
            }
        }
    }
}

void
WIRE_DynamicsEquation::zeroState()
{
    // The matrices are kept, so the derivatives gathered so far can serve with new forces and
    // velocities.
    myV.zero();
    myF.zero();
}

bool
WIRE_DynamicsEquation::solve(UT_Vector &dv, const SIM_Time &h, fpreal32 tol, WIRE_QuitFunc quit,
                             void *quitData) const
{
    const int n = 3 * getNumVars();
    const fpreal64 dt = h;

    UT_Vector b(0, n - 1);
    // Builds b = h (f + h K v), the force expected after the points have moved on at their present
    // velocity. For a single mass of 1 with K -100, v 1, no force and h 0.1, b is -1 and the
    // matrix M - hD - h²K is 2, so dv is -0.5.
    wireMultVec(myK, myV, b);
    b *= dt;
    b += myF;
    b *= dt;

    // a chain is solved directly, anything else by conjugate gradient with
    // the inverse diagonal blocks (the filter is the identity)
    if (bandSolve({Term(myM, 1.0), Term(myD, -dt), Term(myK, -dt * dt)}, n, b, dv))
        return true;
    myD.compile();
    UT_SparseMatrix A(n, n);
    // Nested scaling gives the same M - hD - h²K as the terms passed to bandSolve: K is multiplied
    // by h, D is added, the sum is multiplied by -h and M is added last.
    A += myK;
    A *= dt;
    A += myD;
    A *= -dt;
    A += myM;
    UT_SparseMatrix P;
    blockJacobi(A, P);
    return mpcg(dv, A, b, &P, nullptr, tol, quit, quitData);
}

void
WIRE_DynamicsEquation::extractSubEquation(WIRE_DynamicsEquation &sub,
                                          const UT_IntArray &vars) const
{
    // Variable vars(k) becomes variable k of the smaller system, in the order of the list.
    const int m = (int)vars.entries();
    sub.myF.init(0, 3 * m - 1);
    sub.myV.init(0, 3 * m - 1);
    sub.myF.zero();
    sub.myV.zero();
    UT_IntArray rows;
    for (int k = 0; k < m; ++k)
    {
        wireSetElement(sub.myF, k, wireGetElement(myF, vars(k)));
        wireSetElement(sub.myV, k, wireGetElement(myV, vars(k)));
        // The list {4, 1} gives the rows 12, 13, 14, 3, 4, 5, in step with the vector entries
        // copied above.
        for (int r = 0; r < 3; ++r)
            rows.append(3 * vars(k) + r);
    }
    // The same list picks rows and columns, so a symmetric matrix stays symmetric; blocks that
    // couple a chosen variable to one left out are dropped.
    myM.extractSubMatrix(sub.myM, rows, rows);
    myK.extractSubMatrix(sub.myK, rows, rows);
    myD.extractSubMatrix(sub.myD, rows, rows);
}

