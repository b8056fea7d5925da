/*
 * Checks the pressure solve against an independent model of the same system. Grid holds
 * velocities, divergence, pressure and cell numbering; a test fills the velocities or divergence,
 * builds the index, solves, and then reads the pressure. The random test also solves the matrix
 * directly with Eigen and subtracts the pressure gradient to see that the divergence goes away.
 * Smaller tests use systems that can be solved by hand, enclosed bubbles, and inputs that do not
 * fit together.
 */
#include "SIM_FieldTestUtil.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "UT_IntArray.h"

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
struct Grid
{
    int n[3];
    float h;
    SIM_RawField vel[3];
    // The form the solver takes its velocities in. The pointers refer to this object's own vel, so
    // a Grid is meant to be used in place and not copied.
    const SIM_RawField *velp[3];
    SIM_RawField div, pressure;
    SIM_RawIndexField index;

    Grid(int nx, int ny, int nz, float h_) : n{nx, ny, nz}, h(h_)
    {
        // The size follows from the resolution, so every voxel is a cube of side h and one spacing
        // serves all axes.
        const UT_Vector3 size(nx * h, ny * h, nz * h);
        for (int a = 0; a < 3; ++a)
        {
            vel[a].init(SIM_FieldSample(1 << a), UT_Vector3(0, 0, 0), size, nx, ny, nz);
            velp[a] = &vel[a];
        }
        div.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), size, nx, ny, nz);
        pressure.match(div);
        index.match(div);
    }

    // Values from 0 up number the unknowns; -1 is a wall and -2 an empty cell with pressure 0. The
    // matrix and the projection both rely on these codes.
    long long idx(int x, int y, int z) const { return (*index.field())(x, y, z); }
    bool inside(int x, int y, int z) const
    {
        return x >= 0 && y >= 0 && z >= 0 && x < n[0] && y < n[1] && z < n[2];
    }
    // The boundary set on a component along its own axis decides for both ends of the grid: any
    // kind other than SIM_BOUNDARY_NONE acts as a wall.
    bool closed(int axis) const { return vel[axis].getBoundary(axis) != SIM_BOUNDARY_NONE; }

    // The system the solve builds, written out plainly (no components):
    // -count on the diagonal (-1 for none), 1 per numbered neighbour.
    Eigen::SparseMatrix<double> matrix(int N, std::vector<int> &counts) const
    {
        std::vector<Eigen::Triplet<double>> t;
        counts.assign(N, 0);
        for (int z = 0; z < n[2]; ++z)
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x)
                {
                    const long long r = idx(x, y, z);
                    if (r < 0)
                        continue;
                    int count = 0;
                    for (int k = 0; k < 6; ++k)
                    {
                        int q[3] = {x, y, z};
                        // k / 2 is the axis and the low bit the direction: k = 3 steps by +1 along
                        // y.
                        q[k / 2] += (k & 1) ? 1 : -1;
                        if (!inside(q[0], q[1], q[2]))
                        {
                            // Beyond an open side the pressure is 0, so the side adds to the
                            // diagonal but has no entry of its own; a closed side adds nothing.
                            // The same holds for cells marked -2 and -1 below.
                            count += closed(k / 2) ? 0 : 1;
                            continue;
                        }
                        const long long j = idx(q[0], q[1], q[2]);
                        if (j >= 0)
                        {
                            ++count;
                            t.emplace_back((int)r, (int)j, 1.0);
                        }
                        else if (j == -2)
                            ++count;
                    }
                    counts[r] = count;
                    // A cell with walls on all six sides would have an empty row and make the
                    // matrix singular; -1 gives it the solution p = -b.
                    t.emplace_back((int)r, (int)r, count ? -count : -1.0);
                }
        Eigen::SparseMatrix<double> A(N, N);
        A.setFromTriplets(t.begin(), t.end());
        return A;
    }

    // Pressure of the cell beside a face, or nothing for a wall.
    bool sidePressure(int x, int y, int z, int axis, float &p) const
    {
        if (!inside(x, y, z))
        {
            p = 0;
            return !closed(axis);
        }
        const long long j = idx(x, y, z);
        if (j == -1)
            return false;
        p = j >= 0 ? (*pressure.field())(x, y, z) : 0.0f;
        return true;
    }

    // u -= grad p on every face between two non-wall sides, one of them
    // a variable.
    void project()
    {
        for (int a = 0; a < 3; ++a)
        {
            UT_VoxelArrayF &u = *vel[a].fieldNC();
            for (int z = 0; z < u.getZRes(); ++z)
                for (int y = 0; y < u.getYRes(); ++y)
                    for (int x = 0; x < u.getXRes(); ++x)
                    {
                        int lo[3] = {x, y, z};
                        // Face (x, y, z) of component a lies between cell (x, y, z) and the one
                        // before it along a. On the first and last faces one of the two is outside
                        // the grid, which sidePressure handles.
                        lo[a] -= 1;
                        float pl, pr;
                        if (!sidePressure(lo[0], lo[1], lo[2], a, pl) ||
                            !sidePressure(x, y, z, a, pr))
                            continue;
                        const bool lvar = inside(lo[0], lo[1], lo[2]) && idx(lo[0], lo[1], lo[2]) >= 0;
                        const bool rvar = inside(x, y, z) && idx(x, y, z) >= 0;
                        // Only pressures are read to form the change, so the order of faces does
                        // not matter. With pl = 1, pr = 3 and h = 0.1 the velocity falls by 20.
                        if (lvar || rvar)
                            u.setValue(x, y, z, u(x, y, z) - (pr - pl) / h);
                    }
        }
    }
};

double
fluidNorm(const Grid &g, const SIM_RawField &d, const std::vector<int> &counts)
{
    double s = 0;
    for (int z = 0; z < g.n[2]; ++z)
        for (int y = 0; y < g.n[1]; ++y)
            for (int x = 0; x < g.n[0]; ++x)
            {
                const long long r = g.idx(x, y, z);
                // Cells with count 0 are left out: all their faces are walls, which project never
                // changes, so their divergence cannot be removed.
                if (r >= 0 && counts[r] > 0)
                    s += (double)(*d.field())(x, y, z) * (*d.field())(x, y, z);
            }
    return std::sqrt(s);
}
} // namespace

TEST_F(SIM_FieldJobsTest, PCGMatchesADirectSolveAndLeavesNoDivergence)
{
    UT_ThreadedAlgorithm::setMaxJobs(3);
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
        Grid g(18, 11, 9, 0.1f);
        for (int a = 0; a < 3; ++a)
        {
            g.vel[a].setBoundary(a, (rng() % 2) ? SIM_BOUNDARY_SAME : SIM_BOUNDARY_NONE);
            simFill(g.vel[a], [&](const UT_Vector3 &) { return uni(rng); });
        }
        // A random mask: about 70% fluid, 15% empty, 15% solid.
        SIM_RawField surface, collision;
        surface.match(g.div);
        collision.match(g.div);
        // The surface is positive with chance 0.3 and the collision with chance 0.5. Collision
        // matters only where the surface is positive, which splits that 0.3 into two parts of
        // 0.15.
        simFill(surface, [&](const UT_Vector3 &) { return uni(rng) > 0.4f ? 1.0f : -1.0f; });
        simFill(collision, [&](const UT_Vector3 &) { return uni(rng) > 0.0f ? 1.0f : -1.0f; });
        const int N = (int)g.index.buildIndex(&surface, &collision);
        // Of 18 * 11 * 9 = 1782 cells about 1250 should be unknowns; far fewer would mean that the
        // mask is not read as intended and the comparison proves little.
        ASSERT_GT(N, 100);

        // Built before project changes the velocities, since it serves as the right side of both
        // solves and as the measure of the divergence at the start.
        g.div.buildDivergenceFace(g.velp);
        ASSERT_TRUE(g.pressure.solvePressurePCG(g.div, g.index, g.velp, nullptr, nullptr));

        std::vector<int> counts;
        const Eigen::SparseMatrix<double> A = g.matrix(N, counts);
        Eigen::VectorXd b(N);
        for (int z = 0; z < g.n[2]; ++z)
            for (int y = 0; y < g.n[1]; ++y)
                for (int x = 0; x < g.n[0]; ++x)
                    if (g.idx(x, y, z) >= 0)
                        b[g.idx(x, y, z)] = (*g.div.field())(x, y, z);
        // The diagonal of A is negative, so both sides are negated to give the factorisation a
        // positive diagonal; the solution is the same.
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(-A);
        ASSERT_EQ(ldlt.info(), Eigen::Success);
        const Eigen::VectorXd ref = ldlt.solve(-b);
        Eigen::VectorXd ours(N);
        for (int z = 0; z < g.n[2]; ++z)
            for (int y = 0; y < g.n[1]; ++y)
                for (int x = 0; x < g.n[0]; ++x)
                {
                    const long long r = g.idx(x, y, z);
                    if (r >= 0)
                        ours[r] = (*g.pressure.field())(x, y, z);
                    else
                        EXPECT_EQ((*g.pressure.field())(x, y, z), 0.0f);
                }
        EXPECT_LT((ours - ref).norm(), 5e-3 * ref.norm()) << "seed " << seed;

        const double before = fluidNorm(g, g.div, counts);
        // Changes the velocities in place, so the divergence has to be rebuilt from them before it
        // is measured again.
        g.project();
        SIM_RawField after;
        after.match(g.div);
        after.buildDivergenceFace(g.velp);
        EXPECT_LT(fluidNorm(g, after, counts), 2e-3 * before) << "seed " << seed;
    }
}

TEST(SIM_RawFieldPressure, SmallSystems)
{
    // No variables: pressure 0.
    {
        Grid g(4, 4, 4, 1.0f);
        g.index.fieldNC()->constant(-1);
        // A start value other than 0 shows that the solve overwrites the pressure even when there
        // is nothing to solve.
        g.pressure.fieldNC()->constant(3.0f);
        g.div.fieldNC()->constant(1.0f);
        EXPECT_TRUE(g.pressure.solvePressurePCG(g.div, g.index, g.velp, nullptr, nullptr));
        EXPECT_EQ((*g.pressure.field())(1, 2, 3), 0.0f);
    }
    // One variable: -div when walled in; open sides count as zero pressure.
    struct Case
    {
        bool closedX;
        float expect;
    } cases[] = {{true, -2.0f}, {false, -1.0f}};
    for (const Case &c : cases)
    {
        Grid g(1, 1, 1, 1.0f);
        // With x closed no side is open and the diagonal is -1, so p = -2. With x open two sides
        // count, -2 * p = 2, and p = -1.
        g.vel[0].setBoundary(0, c.closedX ? SIM_BOUNDARY_SAME : SIM_BOUNDARY_NONE);
        // Two different kinds of boundary, both of which must act as walls.
        g.vel[1].setBoundary(1, SIM_BOUNDARY_CONSTANT);
        g.vel[2].setBoundary(2, SIM_BOUNDARY_NEGATE);
        g.index.buildIndex(nullptr, nullptr);
        g.div.fieldNC()->constant(2.0f);
        EXPECT_TRUE(g.pressure.solvePressurePCG(g.div, g.index, g.velp, nullptr, nullptr));
        EXPECT_NEAR((*g.pressure.field())(0, 0, 0), c.expect, 1e-6f) << c.closedX;
    }
    // Gauss-Seidel with no divergence stays 0.
    Grid g(5, 5, 5, 1.0f);
    g.pressure.fieldNC()->constant(4.0f);
    g.pressure.solvePressure(&g.div, nullptr);
    EXPECT_EQ((*g.pressure.field())(2, 2, 2), 0.0f);
}

TEST(SIM_RawFieldPressure, EnclosedRegionsBecomeOneVariable)
{
    // A 6 x 5 slab of fluid, open along x, with a bubble of two empty cells.
    for (int flag : {0, 1})
    {
        Grid g(6, 5, 1, 1.0f);
        g.vel[1].setBoundary(1, SIM_BOUNDARY_SAME);
        g.vel[2].setBoundary(2, SIM_BOUNDARY_SAME);
        SIM_RawField surface;
        surface.match(g.div);
        surface.fieldNC()->constant(-1.0f);
        surface.fieldNC()->setValue(2, 2, 0, 1.0f);
        surface.fieldNC()->setValue(3, 2, 0, 1.0f);
        g.index.buildIndex(&surface, nullptr);
        SIM_RawIndexField comp;
        // The fluid is one component and the pair of empty cells the other.
        ASSERT_EQ(comp.computeConnectedComponents(g.index), 2);
        UT_IntArray flags;
        flags.append(0);
        // With 0 the bubble is solved as one unknown with a shared pressure; with 1 it is held at
        // pressure 0.
        flags.append(flag);
        // Deliberately uneven. The bubble lies symmetrically about x = 3, so values of 1 and -1
        // would cancel and give it pressure 0 even as an unknown.
        simFill(g.div, [](const UT_Vector3 &p) { return p.x() < 3 ? 1.0f : -0.5f; });
        ASSERT_TRUE(g.pressure.solvePressurePCG(g.div, g.index, g.velp, &comp, &flags));
        const float b0 = (*g.pressure.field())(2, 2, 0), b1 = (*g.pressure.field())(3, 2, 0);
        EXPECT_EQ(b0, b1);
        if (flag)
        {
            EXPECT_EQ(b0, 0.0f);
        }
        else
        {
            EXPECT_NE(b0, 0.0f);
        }
        // The bubble's neighbours see its pressure, not zero.
        if (!flag)
        {
            EXPECT_NE((*g.pressure.field())(2, 1, 0), (*g.pressure.field())(0, 0, 0));
        }
    }
}

TEST(SIM_RawFieldPressure, InconsistentInputsAreRefusedBeforeWriting)
{
    Grid g(4, 4, 4, 1.0f);
    g.index.buildIndex(nullptr, nullptr);
    g.div.fieldNC()->constant(1.0f);
    SIM_RawIndexField comp;
    comp.computeConnectedComponents(g.index);
    UT_IntArray flags;
    flags.append(0);

    SIM_RawField smallDiv;
    smallDiv.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 3, 4, 4);
    SIM_RawIndexField badIndex(g.index);
    // All 64 cells are unknowns, numbered 0 to 63, so 64 is the first number out of range.
    badIndex.fieldNC()->setValue(3, 3, 3, 64); // past the count
    SIM_RawIndexField badComp(comp);
    badComp.fieldNC()->setValue(1, 1, 1, 1); // no flag for component 1

    struct Case
    {
        const char *what;
        const SIM_RawField *div;
        const SIM_RawIndexField *index;
        const SIM_RawIndexField *comp;
        const UT_IntArray *flags;
    } cases[] = {
        {"resolution", &smallDiv, &g.index, nullptr, nullptr},
        {"index range", &g.div, &badIndex, nullptr, nullptr},
        {"no flags", &g.div, &g.index, &comp, nullptr},
        {"component range", &g.div, &g.index, &badComp, &flags},
    };
    for (const Case &c : cases)
    {
        // Reset for each case, so the 0 expected below shows that a refused solve clears old
        // pressure instead of leaving it.
        g.pressure.fieldNC()->constant(5.0f);
        EXPECT_FALSE(g.pressure.solvePressurePCG(*c.div, *c.index, g.velp, c.comp, c.flags))
            << c.what;
        EXPECT_EQ((*g.pressure.field())(2, 2, 2), 0.0f) << c.what;
    }
    // The same inputs without the damage are accepted, so each refusal above comes from the one
    // input that was changed.
    EXPECT_TRUE(g.pressure.solvePressurePCG(g.div, g.index, g.velp, &comp, &flags));
}
