// Divergence and pressure solves of SIM_RawField.
#include "SIM_RawField.h"

#include "SIM_RawIndexField.h"
#include "UT_IntArray.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_MatrixIterSolver.h"
#include "UT_SparseMatrix.h"
#include "UT_Vector.h"

#include <vector>

namespace
{
// Polled at tile starts and between the stages of a solve. A true result makes callers leave their
// loop or return early, so they can leave partly written results.
bool
interrupted()
{
    return UTgetInterrupt()->opInterrupt() != 0;
}

// Above this many rows the matrix jobs run in parallel.
constexpr int theParallelRows = 5000;

// The operator and preconditioner of one conjugate-gradient solve.  The
// solver's callbacks take no context, so the solve in progress on a thread
// is reached through a thread-local pointer; solves on different threads
// do not meet.
struct sim_PCGContext
{
    // Borrowed: the matrix has to outlive the context. In solvePressurePCG both are locals of the
    // same call.
    const UT_SparseMatrix *A = nullptr;
    // Holds the result of the lower solve between the two triangular solves, one entry per row of
    // A.
    UT_Vector scratch;
    std::vector<UT_SparseMatrix> G, GT;
    // First and last row of each block, both inclusive, indexed like G and GT. An empty block has
    // its last row one below its first.
    UT_IntArray lowRange, highRange;
};

// Null except while a solve runs on this thread. sim_AMult and sim_ASolve dereference it
// unchecked, so it must be set before the solver is called.
thread_local sim_PCGContext *theContext = nullptr;

// Runs one of the matrix's partial methods over all its rows, split across threads for a large
// matrix. Otherwise it runs on the calling thread as job 0 of 1, which covers the whole matrix.
void
runMatrixJob(UT_SparseMatrix &m, int (UT_SparseMatrix::*method)(const std::tuple<> &,
                                                                const UT_JobInfo &))
{
    if (m.getNumRows() > theParallelRows)
        UT_ThreadedAlgorithm::runInvokePartial(&m, method, std::tuple<>());
    else
    {
        UT_Lock lock;
        (m.*method)(std::tuple<>(), UT_JobInfo(0, 1, &lock));
    }
}

// The solver's matrix product, out = A in, with A taken from the thread's current context.
void
sim_AMult(const UT_Vector &in, UT_Vector &out)
{
    const UT_SparseMatrix &A = *theContext->A;
    // The bounds passed to init are inclusive, so n rows are 0 to n - 1. A vector that already has
    // the right length is reused.
    if (out.length() != A.getNumRows())
        out.init(0, A.getNumRows() - 1);
    typedef std::tuple<const UT_Vector &, UT_Vector &> Args;
    if (A.getNumRows() > theParallelRows)
        UT_ThreadedAlgorithm::runInvokePartial(&A, &UT_SparseMatrix::multVecInvokePartial,
                                               Args(in, out));
    else
    {
        UT_Lock lock;
        A.multVecPartial(in, out, UT_JobInfo(0, 1, &lock));
    }
}

// The factors of the diagonal block of the job's rows.
void
incompleteCholeskyFactorizationPartial(sim_PCGContext &ctx, const UT_SparseMatrix &A,
                                       const UT_JobInfo &info)
{
    int start, end;
    info.divideWork(A.getNumRows(), start, end);
    // Compiling A and sizing the block arrays touch state shared by the jobs. The first job in
    // sizes the arrays and later ones find the size right, so the references taken below stay
    // valid. After the unlock each job writes only its own slot.
    info.lock();
    A.compile();
    if ((int)ctx.G.size() != info.numJobs())
    {
        ctx.G.resize(info.numJobs());
        ctx.GT.resize(info.numJobs());
        ctx.lowRange.entries(info.numJobs());
        ctx.highRange.entries(info.numJobs());
    }
    info.unlock();
    UT_SparseMatrix &G = ctx.G[info.job()];
    UT_SparseMatrix &GT = ctx.GT[info.job()];
    // Only the couplings inside the block's rows and columns are kept. With several jobs, the
    // entries linking two blocks drop out of the preconditioner; with one job the block is the
    // whole matrix.
    A.extractSubMatrix(G, start, end - 1, start, end - 1);
    ctx.lowRange(info.job()) = start;
    ctx.highRange(info.job()) = end - 1;
    // A is negative definite: factor -A's block.
    runMatrixJob(G, &UT_SparseMatrix::negateInvokePartial);
    G.incompleteCholeskyFactorization(0.0001);
    // G now holds the factor of -A's block, so G G^T approximates -A. Transposing and negating the
    // copy gives GT = -G^T, which puts the sign back: G times GT approximates A itself.
    GT = G;
    runMatrixJob(GT, &UT_SparseMatrix::transposeInvokePartial);
    runMatrixJob(GT, &UT_SparseMatrix::negateInvokePartial);
}

// out = (-G^T)^-1 G^-1 in, block by block.
void
incompleteCholeskyPreconditionerPartial(sim_PCGContext &ctx, const UT_Vector &in, UT_Vector &out,
                                        const UT_JobInfo &info)
{
    // Blocks are dealt out in strides: with 5 blocks and 2 jobs, job 0 takes 0, 2 and 4, and job 1
    // takes 1 and 3. A single job visits them all, however many jobs did the factoring.
    for (int b = info.job(); b < (int)ctx.G.size(); b += info.numJobs())
    {
        const int lo = ctx.lowRange(b), hi = ctx.highRange(b);
        // A block without rows, as when there are more jobs than rows, has nothing to solve.
        if (hi < lo)
            continue;
        UT_Vector inv, outv, scratchv;
        // Nothing copies outv back, so the solve relies on subvector giving a view onto the
        // block's rows of out.
        inv.subvector(in, lo, hi);
        outv.subvector(out, lo, hi);
        scratchv.subvector(ctx.scratch, lo, hi);
        // The lower solve must come first, since its result in scratch is the right-hand side of
        // the upper solve.
        ctx.G[b].solveLowerTriangular(scratchv, inv, 1e-5);
        ctx.GT[b].solveUpperTriangular(outv, scratchv, 1e-5);
    }
}

// The solver's preconditioning step. It runs as one job on the calling thread, which has to be the
// one whose theContext was set.
void
sim_ASolve(const UT_Vector &in, UT_Vector &out)
{
    sim_PCGContext &ctx = *theContext;
    if (out.length() != ctx.A->getNumRows())
        out.init(0, ctx.A->getNumRows() - 1);
    UT_Lock lock;
    incompleteCholeskyPreconditionerPartial(ctx, in, out, UT_JobInfo(0, 1, &lock));
}

// Compares array resolutions only, not placement in the world. That is what indexing one array
// with another's voxel coordinates requires.
bool
sameRes(const UT_VoxelArrayF &a, const UT_VoxelArrayI &b)
{
    return a.getXRes() == b.getXRes() && a.getYRes() == b.getYRes() && a.getZRes() == b.getZRes();
}
} // namespace

// Voxel x lies between the face samples x and x + 1 of its axis, so each velocity array is read
// one past the voxel's own index. The three components are expected to be face sampled on the same
// cells as this field.
int
SIM_RawField::buildDivergenceFacePartial(const SIM_RawField *const *velocity,
                                         const UT_JobInfo &info)
{
    UT_VoxelArrayIteratorF vit;
    getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    const UT_VoxelArrayF &u = *velocity[0]->field();
    const UT_VoxelArrayF &v = *velocity[1]->field();
    const UT_VoxelArrayF &w = *velocity[2]->field();
    const float dx = myVoxelSize.x(), dy = myVoxelSize.y(), dz = myVoxelSize.z();
    for (; !vit.atEnd(); vit.advance())
    {
        // Stopping here leaves the rest of this job's voxels at their earlier values.
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        vit.setValue((u.getValue(x + 1, y, z) - u.getValue(x, y, z)) * dx +
                     (v.getValue(x, y + 1, z) - v.getValue(x, y, z)) * dy +
                     (w.getValue(x, y, z + 1) - w.getValue(x, y, z)) * dz);
    }
    return 0;
}

// Fills this field in parallel from three face-sampled components. With the array or one of the
// components null, the field is left unchanged.
void
SIM_RawField::buildDivergenceFace(const SIM_RawField *const *velocity)
{
    if (!velocity || !velocity[0] || !velocity[1] || !velocity[2])
        return;
    runPartial(&SIM_RawField::buildDivergenceFaceInvokePartial,
               std::tuple<const SIM_RawField *const *>(velocity));
}

// Relaxes the pressure in place for a fixed 20 sweeps, with no test of the residual. Voxels later
// in the walk already see values written in the same sweep. The divergence is read at this field's
// own indices, so both need the same layout. A null divergence leaves the pressure at zero.
void
SIM_RawField::solvePressure(const SIM_RawField *divergence, const SIM_RawField *collision)
{
    myField->constant(0);
    if (!divergence)
        return;
    const UT_VoxelArrayF &div = *divergence->myField;
    UT_VoxelArrayF &p = *myField;
    for (int sweep = 0; sweep < 20; ++sweep)
    {
        UT_VoxelArrayIteratorF vit(myField);
        vit.setCompressOnExit(true);
        for (; !vit.atEnd(); vit.advance())
        {
            // This leaves the current sweep only; the next sweep polls again at its first tile.
            if (vit.isStartOfTile() && interrupted())
                break;
            const int x = vit.x(), y = vit.y(), z = vit.z();
            // At the edge of the array, indices such as -1 are resolved by the border rule of
            // getValue.
            const float s = p.getValue(x - 1, y, z) + p.getValue(x + 1, y, z) +
                            p.getValue(x, y - 1, z) + p.getValue(x, y + 1, z) +
                            p.getValue(x, y, z - 1) + p.getValue(x, y, z + 1);
            vit.setValue((s + div.getValue(x, y, z)) / 6.0f);
        }
        // Applied after each sweep so that the next one reads values that already respect the
        // boundary and the collision field.
        enforceBoundary(SIM_BOUNDARY_SAME, collision, nullptr);
    }
}

// Builds one sparse system from the row numbers in index, solves it and writes the pressures back.
// Invalid input zeroes the field and returns false. An interrupt while assembling also returns
// false, with the field either untouched or zeroed depending on how far it got. True means the
// solve ran, not that it reached its tolerance.
bool
SIM_RawField::solvePressurePCG(const SIM_RawField &divergence, const SIM_RawIndexField &index,
                               const SIM_RawField *const *velocity,
                               const SIM_RawIndexField *components,
                               const UT_IntArray *componentFlags)
{
    const UT_VoxelArrayI &idx = *index.field();
    const UT_VoxelArrayF &div = *divergence.field();
    const UT_VoxelArrayI *comp = components ? components->field() : nullptr;
    const int res[3] = {myField->getXRes(), myField->getYRes(), myField->getZRes()};

    // Check everything the solve indexes with before anything is written.
    int64 N = index.getMaxIndex() < 0 ? 0 : index.getMaxIndex();
    // Rows are cast to int for the matrix, which bounds N. Components are usable only together
    // with their flags.
    bool valid = sameRes(div, idx) && sameRes(*myField, idx) && (!comp || sameRes(div, *comp)) &&
                 (!comp || componentFlags) && N < 0x7fffffff;
    const int ncomp = componentFlags ? (int)componentFlags->entries() : 0;
    if (valid)
    {
        UT_VoxelArrayIteratorI vit(const_cast<UT_VoxelArrayI *>(&idx));
        for (; valid && !vit.atEnd(); vit.advance())
        {
            if (vit.getValue() >= N)
                valid = false;
            else if (comp && (*comp)(vit.x(), vit.y(), vit.z()) >= ncomp)
                valid = false;
        }
    }
    if (!valid)
    {
        myField->constant(0);
        return false;
    }

    // One row per enclosed component that gets a variable.
    std::vector<int64> R(ncomp, -1);
    // R[c] is -1 until component c is met, -2 once it is settled without a row, and otherwise its
    // row. With N = 100, a component of row voxels, an empty one with flag 0 and an empty one with
    // flag 1 give -2, 100 and -2, and N becomes 101.
    if (comp)
    {
        UT_VoxelArrayIteratorI vit(const_cast<UT_VoxelArrayI *>(comp));
        for (; !vit.atEnd(); vit.advance())
        {
            if (vit.isStartOfTile() && interrupted())
                return false;
            const int64 c = vit.getValue();
            // The first voxel met decides for the whole component, so a component must not mix row
            // voxels with empty ones.
            if (c < 0 || R[c] != -1)
                continue;
            const int64 i = idx(vit.x(), vit.y(), vit.z());
            if (i >= -1)
                R[c] = -2;
            else if ((*componentFlags)(c) == 0)
                R[c] = N++;
            else
                R[c] = -2;
        }
        // The component rows have raised N since the first check, so the int limit is tested
        // again.
        if (N >= 0x7fffffff)
        {
            myField->constant(0);
            return false;
        }
    }
    myField->constant(0);
    if (N == 0)
        return true;

    // Maps a voxel to its matrix row, or -1 if it has none. All voxels of an enclosed component
    // share one row, and isComponent tells the caller which kind it got.
    auto rowOf = [&](int x, int y, int z, bool &isComponent) -> int64 {
        isComponent = false;
        const int64 i = idx(x, y, z);
        if (i >= 0)
            return i;
        if (i == -2 && comp)
        {
            const int64 c = (*comp)(x, y, z);
            if (c >= 0 && R[c] >= 0)
            {
                isComponent = true;
                return R[c];
            }
        }
        return -1;
    };
    bool closed[3];
    // A closed axis has no exchange through the domain's sides. Without velocity fields each axis
    // counts as open.
    for (int a = 0; a < 3; ++a)
        closed[a] = velocity && velocity[a] && velocity[a]->getBoundary(a) != SIM_BOUNDARY_NONE;

    UT_SparseMatrix A((int)N, (int)N);
    UT_Vector b(0, (int)N - 1);
    b.zero();
    {
        UT_VoxelArrayIteratorF vit(const_cast<UT_VoxelArrayF *>(&div));
        for (; !vit.atEnd(); vit.advance())
        {
            if (vit.isStartOfTile() && interrupted())
                return false;
            const int x = vit.x(), y = vit.y(), z = vit.z();
            bool isComponent;
            const int64 r = rowOf(x, y, z, isComponent);
            if (r < 0)
                continue;
            int count = 0;
            for (int n = 0; n < 6; ++n)
            {
                // n runs through the pairs -x, +x, -y, +y, -z, +z: n = 3 gives axis 1 and a step
                // of +1.
                const int axis = n / 2;
                int q[3] = {x, y, z};
                q[axis] += (n & 1) ? 1 : -1;
                if (q[axis] < 0 || q[axis] >= res[axis])
                {
                    // Beyond an open side the pressure is taken as zero: the neighbour adds to the
                    // diagonal but has no matrix entry.
                    if (!closed[axis] && !isComponent)
                        ++count;
                    continue;
                }
                const int64 j = idx(q[0], q[1], q[2]);
                // A component's voxel adds its link to row j here, and voxel j adds the matching
                // link below, which keeps A symmetric as conjugate gradients require.
                if (j >= 0)
                {
                    ++count;
                    A.addToElement((int)r, (int)j, 1.0);
                }
                else if (j == -2 && !isComponent)
                {
                    ++count;
                    if (comp)
                    {
                        const int64 c = (*comp)(q[0], q[1], q[2]);
                        if (c >= 0 && R[c] >= 0)
                            A.addToElement((int)r, (int)R[c], 1.0);
                    }
                }
            }
            // A row voxel with four row neighbours, one empty neighbour without a row and one side
            // against a closed edge gets -5 here and four entries of 1. If no neighbour counts, -1
            // keeps its diagonal from being zero.
            A.addToElement((int)r, (int)r, count ? -count : -1.0);
            // Added rather than assigned, because the voxels of a component sum their divergence
            // into one row.
            b((int)r) += vit.getValue();
        }
    }
    if (interrupted())
        return false;

    sim_PCGContext ctx;
    ctx.A = &A;
    ctx.scratch.init(0, (int)N - 1);
    // Must follow the last addToElement, as the factorization and the products read the finished
    // matrix.
    A.compile();
    {
        UT_Lock lock;
        incompleteCholeskyFactorizationPartial(ctx, A, UT_JobInfo(0, 1, &lock));
    }
    UT_Vector x(0, (int)N - 1);
    x.zero();
    // Saved and put back, so a solve started inside another on the same thread does not lose the
    // outer one's context.
    sim_PCGContext *const outer = theContext;
    theContext = &ctx;
    UT_MatrixIterSolver::PCG(sim_AMult, sim_ASolve, (int)N, x, b, 0.001, 2,
                             3 * (getVoxelRes(0) + getVoxelRes(1) + getVoxelRes(2)));
    theContext = outer;

    // Voxels without a row keep the zero set earlier, and the voxels of a component all receive
    // its single pressure.
    UT_VoxelArrayIteratorF vit(myField);
    vit.setCompressOnExit(true);
    for (; !vit.atEnd(); vit.advance())
    {
        bool isComponent;
        const int64 r = rowOf(vit.x(), vit.y(), vit.z(), isComponent);
        if (r >= 0)
            vit.setValue((float)x((int)r));
    }
    return true;
}
