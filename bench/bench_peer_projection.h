#ifndef BENCH_PEER_PROJECTION_H
#define BENCH_PEER_PROJECTION_H

// The peer's pressure projection for the smoke benchmarks: an n^3 staggered
// OpenVDB velocity grid in a closed box, the seven-point Laplacian solved by
// Eigen's conjugate gradient with an incomplete-Cholesky preconditioner.
#include <Eigen/Core>
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <openvdb/openvdb.h>

#include <vector>

// Closed walls, divergence in flux units, the seven-point Laplacian with
// walls left out, then the gradient taken off the inner faces.  Returns the
// number of rows; residual is the solver's relative one.
template <class Matrix>
int
peerProject(openvdb::Vec3SGrid &vel, int n, double &residual)
{
    auto acc = vel.getAccessor();
    const float h = 1.0f / n;
    for (int z = 0; z <= n; ++z)
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
            {
                const openvdb::Coord c(x, y, z);
                openvdb::Vec3s u = acc.getValue(c);
                if (x == 0 || x == n)
                    u[0] = 0;
                if (y == 0 || y == n)
                    u[1] = 0;
                if (z == 0 || z == n)
                    u[2] = 0;
                acc.setValue(c, u);
            }
    auto cell = [&](int x, int y, int z) { return (z * n + y) * n + x; };
    const int rows = n * n * n;
    Eigen::VectorXd b(rows);
    std::vector<Eigen::Triplet<double>> t;
    t.reserve((size_t)rows * 7);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const openvdb::Vec3s lo = acc.getValue(openvdb::Coord(x, y, z));
                const double d = (acc.getValue(openvdb::Coord(x + 1, y, z))[0] - lo[0] +
                                  acc.getValue(openvdb::Coord(x, y + 1, z))[1] - lo[1] +
                                  acc.getValue(openvdb::Coord(x, y, z + 1))[2] - lo[2]) * h;
                const int r = cell(x, y, z);
                int count = 0;
                for (int k = 0; k < 6; ++k)
                {
                    int q[3] = {x, y, z};
                    q[k / 2] += (k & 1) ? 1 : -1;
                    if (q[k / 2] < 0 || q[k / 2] >= n)
                        continue;
                    ++count;
                    t.emplace_back(r, cell(q[0], q[1], q[2]), -1.0);
                }
                t.emplace_back(r, r, (double)count);
                b[r] = -d;
            }
    b.array() -= b.mean(); // a closed box takes no net inflow
    Matrix A(rows, rows);
    A.setFromTriplets(t.begin(), t.end());
    Eigen::ConjugateGradient<Matrix, Eigen::Lower | Eigen::Upper,
                             Eigen::IncompleteCholesky<double, Eigen::Lower,
                                                       Eigen::NaturalOrdering<int>>>
        cg;
    cg.setTolerance(1e-3);
    cg.setMaxIterations(3 * 3 * n);
    cg.compute(A);
    const Eigen::VectorXd p = cg.solve(b);
    residual = cg.error();
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const openvdb::Coord c(x, y, z);
                openvdb::Vec3s u = acc.getValue(c);
                const double here = p[cell(x, y, z)];
                if (x > 0)
                    u[0] -= float((here - p[cell(x - 1, y, z)]) / h);
                if (y > 0)
                    u[1] -= float((here - p[cell(x, y - 1, z)]) / h);
                if (z > 0)
                    u[2] -= float((here - p[cell(x, y, z - 1)]) / h);
                acc.setValue(c, u);
            }
    return rows;
}

#endif
