// Raw field numerics beside peer libraries, in one run:
//   advection of a density by a rotating velocity: our advectSelf beside
//   OpenVDB's tools::VolumeAdvection (semi-Lagrangian, trilinear);
//   pressure projections in a closed box (one vent voxel pins the level),
//   open and with solid baffles that make a long path through the box:
//   our solvePressurePCG beside Eigen's ConjugateGradient with
//   IncompleteCholesky on the same row-major matrix, Eigen on as many
//   OpenMP threads as we run jobs;
//   the smoke step of a face velocity in a closed box (self-advection and
//   projectToNonDivergent) beside OpenVDB advection and the same Eigen solve.
// Each case runs ours and the peer's alternately, several rounds, at 128^3
// with one thread and with every hardware thread, or CORVANE_MAXTHREADS
// threads where that is set, on both sides (256^3 too when
// CORVANE_BENCH_FIELDS_LARGE is set; CORVANE_BENCH_FIELDS_SCALING=1 runs
// 64^3, 128^3 and 256^3 at 1, 2, 4 and 8 threads; pressure solves at
// 256^3 take one round).  The time column is
// ours; the counters give the medians ours_ms and peer_ms and their ratio
// ours / peer.
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "UT_ThreadedAlgorithm.h"
#include "bench_alternate.h"
#include "bench_peer_projection.h"

#include <Eigen/Core>
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <benchmark/benchmark.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/VolumeAdvect.h>
#include <tbb/global_control.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
int
threadsFor(int which)
{
    if (which > 0)
        return which;
    // "All threads": CORVANE_MAXTHREADS where set, else every processor.
    const char *limit = std::getenv("CORVANE_MAXTHREADS");
    if (limit && std::atoi(limit) > 0)
        return std::atoi(limit);
    const int hw = (int)std::thread::hardware_concurrency();
    return hw < 1 ? 1 : hw;
}

UT_Vector3
flow(const UT_Vector3 &p)
{
    return UT_Vector3(-(p.y() - 0.5f), p.x() - 0.5f, 0.2f);
}

float
blob(const UT_Vector3 &p)
{
    const UT_Vector3 d = p - UT_Vector3(0.5f, 0.7f, 0.5f);
    return std::exp(-40.0f * d.length2());
}

// A step moving material at most 0.8 voxels.
double
advectStep(int n)
{
    return 0.8 / n / 0.75;
}

void
fill(SIM_RawField &f, float (*fn)(const UT_Vector3 &))
{
    UT_VoxelArrayF &a = *f.fieldNC();
    UT_Vector3 p;
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
            {
                f.indexToPos(x, y, z, p);
                a.setValue(x, y, z, fn(p));
            }
}

// ---- advection

struct OurAdvection
{
    SIM_RawField density, v[3];
    explicit OurAdvection(int n)
    {
        density.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), n, n, n);
        fill(density, blob);
        for (int a = 0; a < 3; ++a)
            v[a].match(density);
        fill(v[0], [](const UT_Vector3 &p) { return flow(p).x(); });
        fill(v[1], [](const UT_Vector3 &p) { return flow(p).y(); });
        fill(v[2], [](const UT_Vector3 &p) { return flow(p).z(); });
    }
};

struct VdbAdvection
{
    openvdb::FloatGrid::Ptr density;
    openvdb::Vec3SGrid::Ptr velocity;
    explicit VdbAdvection(int n)
    {
        openvdb::initialize();
        const double h = 1.0 / n;
        auto xform = openvdb::math::Transform::createLinearTransform(h);
        // Voxel centres at (i + 0.5) h, as ours.
        xform->postTranslate(openvdb::Vec3d(0.5 * h));
        density = openvdb::FloatGrid::create(0.0f);
        velocity = openvdb::Vec3SGrid::create(openvdb::Vec3s(0.0f));
        density->setTransform(xform);
        velocity->setTransform(xform->copy());
        auto dacc = density->getAccessor();
        auto vacc = velocity->getAccessor();
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const UT_Vector3 p((x + 0.5f) / n, (y + 0.5f) / n, (z + 0.5f) / n);
                    const openvdb::Coord c(x, y, z);
                    dacc.setValue(c, blob(p)); // every voxel active, as ours
                    const UT_Vector3 v = flow(p);
                    vacc.setValue(c, openvdb::Vec3s(v.x(), v.y(), v.z()));
                }
    }
};

int
sizeArg(const benchmark::State &state)
{
    return (int)state.range(0);
}

// Our jobs and the peers' threads: oneTBB (ours and OpenVDB) and OpenMP
// (Eigen) limited to the same count.
struct ThreadLimit
{
    tbb::global_control tbbLimit;
    explicit ThreadLimit(int threads)
        : tbbLimit(tbb::global_control::max_allowed_parallelism, threads)
    {
        UT_ThreadedAlgorithm::setMaxJobs(threads);
        Eigen::setNbThreads(threads);
    }
    ~ThreadLimit() { UT_ThreadedAlgorithm::setMaxJobs(0); }
};

void
BM_Advect(benchmark::State &state)
{
    const int n = sizeArg(state), threads = threadsFor((int)state.range(1));
    ThreadLimit limit(threads);
    VdbAdvection vdb(n);
    openvdb::tools::VolumeAdvection<openvdb::Vec3SGrid, false> advect(*vdb.velocity);
    advect.setIntegrator(openvdb::tools::Scheme::SEMI);
    advect.setLimiter(openvdb::tools::Scheme::NO_LIMITER);
    advect.setSubSteps(1);
    openvdb::FloatGrid::Ptr grid = vdb.density;
    OurAdvection ours(n);
    state.counters["threads"] = threads;
    bench::alternate(
        state,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            grid = advect.advect<openvdb::FloatGrid, openvdb::tools::BoxSampler>(*grid,
                                                                                 advectStep(n));
            benchmark::DoNotOptimize(grid.get());
            return bench::msSince(t0);
        },
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            ours.density.advectSelf(&ours.v[0], &ours.v[1], &ours.v[2], (float)-advectStep(n),
                                    nullptr);
            return bench::msSince(t0);
        });
}

// ---- pressure

// A baffle: a solid layer across the box at z = n (k + 1) / 8, k = 0 .. 6,
// with one 2 x 2 hole at alternating corners, so that the pressure has to
// travel the whole length of the box and back (hundreds of iterations).
bool
solidBaffle(int n, int x, int y, int z)
{
    const int gap = n / 8;
    if (gap < 2 || z % gap != 0 || z == 0 || z / gap >= 8)
        return false;
    const bool left = (z / gap) & 1;
    const int hx = left ? 0 : n - 2;
    return !(x >= hx && x < hx + 2 && y >= hx && y < hx + 2);
}

typedef Eigen::SparseMatrix<double, Eigen::RowMajor> EigenMatrix;

struct Projection
{
    int n;
    SIM_RawField vel[3];
    const SIM_RawField *velp[3];
    SIM_RawField div, pressure;
    SIM_RawIndexField index;
    int N = 0;

    Projection(int n_, bool baffles) : n(n_)
    {
        const UT_Vector3 size(1, 1, 1);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
        for (int a = 0; a < 3; ++a)
        {
            vel[a].init(SIM_FieldSample(1 << a), UT_Vector3(0, 0, 0), size, n, n, n);
            vel[a].setBoundary(a, SIM_BOUNDARY_SAME); // closed walls
            UT_VoxelArrayF &u = *vel[a].fieldNC();
            for (int z = 0; z < u.getZRes(); ++z)
                for (int y = 0; y < u.getYRes(); ++y)
                    for (int x = 0; x < u.getXRes(); ++x)
                    {
                        const int i[3] = {x, y, z};
                        const bool wall = i[a] == 0 || i[a] == u.getRes(a) - 1;
                        u.setValue(x, y, z, wall ? 0.0f : uni(rng));
                    }
            velp[a] = &vel[a];
        }
        div.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), size, n, n, n);
        div.buildDivergenceFace(velp);
        pressure.match(div);
        // Fluid everywhere but one vent voxel in a top corner and the
        // baffles (inside the surface and the collision: no part).
        SIM_RawField surface, collision;
        surface.match(div);
        collision.match(div);
        surface.fieldNC()->constant(-1.0f);
        collision.fieldNC()->constant(-1.0f);
        surface.fieldNC()->setValue(n - 1, n - 1, n - 1, 1.0f);
        if (baffles)
            for (int z = 0; z < n; ++z)
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        if (solidBaffle(n, x, y, z))
                        {
                            surface.fieldNC()->setValue(x, y, z, 1.0f);
                            collision.fieldNC()->setValue(x, y, z, 1.0f);
                        }
        index.match(div);
        N = (int)index.buildIndex(&surface, &collision);
    }

    // The same seven-point system, negated to be positive definite: a solid
    // neighbour (index -1) or a closed wall adds nothing, an empty one
    // (-2) counts on the diagonal only.
    void eigenSystem(EigenMatrix &A, Eigen::VectorXd &b) const
    {
        const UT_VoxelArrayI &idx = *index.field();
        std::vector<Eigen::Triplet<double>> t;
        t.reserve((size_t)N * 7);
        b.resize(N);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const long long r = idx(x, y, z);
                    if (r < 0)
                        continue;
                    int count = 0;
                    for (int k = 0; k < 6; ++k)
                    {
                        int q[3] = {x, y, z};
                        q[k / 2] += (k & 1) ? 1 : -1;
                        if (q[k / 2] < 0 || q[k / 2] >= n)
                            continue; // closed walls
                        const long long j = idx(q[0], q[1], q[2]);
                        if (j == -1)
                            continue;
                        ++count;
                        if (j >= 0)
                            t.emplace_back((int)r, (int)j, -1.0);
                    }
                    t.emplace_back((int)r, (int)r, count ? count : 1.0);
                    b[r] = -(*div.field())(x, y, z);
                }
        A.resize(N, N);
        A.setFromTriplets(t.begin(), t.end());
    }

    // Relative residual of our pressure on the Eigen copy of the system.
    double ourResidual() const
    {
        EigenMatrix A;
        Eigen::VectorXd b, x(N);
        eigenSystem(A, b);
        const UT_VoxelArrayI &idx = *index.field();
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int xx = 0; xx < n; ++xx)
                    if (idx(xx, y, z) >= 0)
                        x[idx(xx, y, z)] = (*pressure.field())(xx, y, z);
        return (A * x - b).norm() / b.norm();
    }
};

std::map<std::pair<int, bool>, std::unique_ptr<Projection>> theProjections;

Projection &
projection(int n, bool baffles)
{
    std::unique_ptr<Projection> &p = theProjections[{n, baffles}];
    if (!p)
        p.reset(new Projection(n, baffles));
    return *p;
}

void
pressureCase(benchmark::State &state, bool baffles)
{
    const int n = sizeArg(state), threads = threadsFor((int)state.range(1));
    ThreadLimit limit(threads);
    Projection &p = projection(n, baffles);
    int iterations = 0;
    double error = 0;
    bool ok = true;
    state.counters["threads"] = threads;
    bench::alternate(
        state,
        [&] {
            // The peer builds its matrix from our index, as a caller would.
            const auto t0 = std::chrono::steady_clock::now();
            EigenMatrix A;
            Eigen::VectorXd b;
            p.eigenSystem(A, b);
            Eigen::ConjugateGradient<EigenMatrix, Eigen::Lower | Eigen::Upper,
                                     Eigen::IncompleteCholesky<double, Eigen::Lower,
                                                               Eigen::NaturalOrdering<int>>>
                cg;
            cg.setTolerance(1e-3);
            cg.setMaxIterations(3 * 3 * n);
            cg.compute(A);
            Eigen::VectorXd x = cg.solve(b);
            const double ms = bench::msSince(t0);
            iterations = (int)cg.iterations();
            error = cg.error();
            benchmark::DoNotOptimize(x.data());
            return ms;
        },
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            ok = p.pressure.solvePressurePCG(p.div, p.index, p.velp, nullptr, nullptr) && ok;
            return bench::msSince(t0);
        });
    if (!ok)
        state.SkipWithError("solve refused its inputs");
    state.counters["rows"] = p.N;
    state.counters["peer_cg_iterations"] = iterations;
    state.counters["peer_rel_residual"] = error;
    state.counters["rel_residual"] = p.ourResidual();
}

void
BM_PressureOpen(benchmark::State &state)
{
    pressureCase(state, false);
}

void
BM_PressureBaffles(benchmark::State &state)
{
    pressureCase(state, true);
}

// Sizes and thread counts; large: only 256^3 (which takes one round for
// the pressure solves), else the rest.
void
sizesOf(benchmark::internal::Benchmark *b, bool large)
{
    std::vector<int> ns;
    std::vector<int> threads = {1, 0};
    if (std::getenv("CORVANE_BENCH_FIELDS_SCALING"))
    {
        ns = {64, 128, 256};
        threads = {1, 2, 4, 8};
    }
    else
    {
        ns = {128};
        if (std::getenv("CORVANE_BENCH_FIELDS_LARGE"))
            ns.push_back(256);
    }
    for (int n : ns)
        if ((n >= 256) == large)
            for (int t : threads)
                b->Args({n, t});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

void
sizes(benchmark::internal::Benchmark *b)
{
    sizesOf(b, false);
    sizesOf(b, true);
}

void
smallSizes(benchmark::internal::Benchmark *b)
{
    sizesOf(b, false);
}

void
largeSizes(benchmark::internal::Benchmark *b)
{
    sizesOf(b, true);
}
} // namespace

BENCHMARK(BM_Advect)->Apply(sizes)->Iterations(5);

namespace
{
const bool theRegistered = [] {
    const bool large =
        std::getenv("CORVANE_BENCH_FIELDS_SCALING") || std::getenv("CORVANE_BENCH_FIELDS_LARGE");
    benchmark::RegisterBenchmark("BM_PressureOpen", BM_PressureOpen)
        ->Apply(smallSizes)
        ->Iterations(3);
    if (large)
        benchmark::RegisterBenchmark("BM_PressureOpen", BM_PressureOpen)
            ->Apply(largeSizes)
            ->Iterations(1);
    benchmark::RegisterBenchmark("BM_PressureBaffles", BM_PressureBaffles)
        ->Apply(smallSizes)
        ->Iterations(3);
    if (large)
        benchmark::RegisterBenchmark("BM_PressureBaffles", BM_PressureBaffles)
            ->Apply(largeSizes)
            ->Iterations(1);
    return true;
}();
} // namespace


// ---- smoke step: a staggered velocity in a closed box advected through
// itself and made divergence free, against OpenVDB advection and Eigen's
// conjugate gradient with incomplete Cholesky on the same seven-point matrix.

#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_Options.h"
#include "SIM_VectorField.h"

#include <openvdb/tools/Interpolation.h>

namespace
{
UT_Vector3
smokeFlow(const UT_Vector3 &p)
{
    const float s = std::sin(3.14159265f * p.x()) * std::sin(3.14159265f * p.y());
    return UT_Vector3(-(p.y() - 0.5f) * s, (p.x() - 0.5f) * s, 0.3f * s);
}

// A move of at most 0.8 voxels per step.
double
smokeStep(int n)
{
    return 0.8 / n / 0.8;
}

// Face value of component a at face (x, y, z): 0 on the box's walls.
float
smokeFace(int n, int a, int x, int y, int z)
{
    const int i[3] = {x, y, z};
    if (i[a] == 0 || i[a] == n)
        return 0.0f;
    const float h = 1.0f / n;
    UT_Vector3 p((x + 0.5f) * h, (y + 0.5f) * h, (z + 0.5f) * h);
    p[a] = i[a] * h;
    return smokeFlow(p)[a];
}

SIM_VectorField *
ourSmokeField(int n)
{
    static SIM_Engine *theEngine = [] {
        initializeSIM();
        return new SIM_Engine(nullptr);
    }();
    SIM_VectorField *v = static_cast<SIM_VectorField *>(
        SIM_Data::castPointerToType(theEngine->newData("SIM_VectorField"), "SIM_VectorField"));
    SIM_Options &o = v->getOptions();
    o.setOptionI("uniformvoxels", 0);
    o.setOptionV3("size", UT_Vector3(1, 1, 1));
    o.setOptionV3("t", UT_Vector3(0.5f, 0.5f, 0.5f));
    o.setOptionI("voxelsample", 1);
    o.setOptionV3("div", UT_Vector3(n, n, n));
    for (int a = 0; a < 3; ++a)
    {
        UT_VoxelArrayF &u = *v->getField(a)->fieldNC();
        for (int z = 0; z < u.getZRes(); ++z)
            for (int y = 0; y < u.getYRes(); ++y)
                for (int x = 0; x < u.getXRes(); ++x)
                    u.setValue(x, y, z, smokeFace(n, a, x, y, z));
    }
    return v;
}

// The peer's smoke: a staggered OpenVDB grid (voxel (i, j, k) holds the
// faces at its lower sides) and the projection around Eigen's solver.
struct VdbSmoke
{
    int n;
    openvdb::Vec3SGrid::Ptr vel;
    int rows = 0;
    double residual = 0;

    explicit VdbSmoke(int n_) : n(n_)
    {
        openvdb::initialize();
        const double h = 1.0 / n;
        auto xform = openvdb::math::Transform::createLinearTransform(h);
        xform->postTranslate(openvdb::Vec3d(0.5 * h));
        vel = openvdb::Vec3SGrid::create(openvdb::Vec3s(0.0f));
        vel->setTransform(xform);
        vel->setGridClass(openvdb::GRID_STAGGERED);
        auto acc = vel->getAccessor();
        for (int z = 0; z <= n; ++z)
            for (int y = 0; y <= n; ++y)
                for (int x = 0; x <= n; ++x)
                    acc.setValue(openvdb::Coord(x, y, z),
                                 openvdb::Vec3s(x <= n && y < n && z < n ? smokeFace(n, 0, x, y, z) : 0,
                                                x < n && y <= n && z < n ? smokeFace(n, 1, x, y, z) : 0,
                                                x < n && y < n && z <= n ? smokeFace(n, 2, x, y, z) : 0));
    }

    void step(double dt)
    {
        openvdb::tools::VolumeAdvection<openvdb::Vec3SGrid, true> advect(*vel);
        advect.setIntegrator(openvdb::tools::Scheme::SEMI);
        advect.setLimiter(openvdb::tools::Scheme::NO_LIMITER);
        advect.setSubSteps(1);
        vel = advect.advect<openvdb::Vec3SGrid, openvdb::tools::StaggeredBoxSampler>(*vel, dt);
        project();
    }

    void project() { rows = peerProject<Eigen::SparseMatrix<double>>(*vel, n, residual); }
};

void
BM_SmokeStep(benchmark::State &state)
{
    const int n = sizeArg(state), threads = threadsFor((int)state.range(1));
    ThreadLimit limit(threads);
    VdbSmoke smoke(n);
    SIM_VectorField *vel = ourSmokeField(n);
    state.counters["threads"] = threads;
    bench::alternate(
        state,
        [&] { return bench::timeMs([&] { smoke.step(smokeStep(n)); }); },
        [&] {
            return bench::timeMs([&] {
                vel->advect(vel, (float)-smokeStep(n), nullptr);
                vel->projectToNonDivergent(nullptr, nullptr, nullptr, false, nullptr, nullptr);
            });
        });
    // What divergence is left.
    SIM_RawField div;
    div.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), n, n, n);
    const SIM_RawField *velp[3] = {vel->getField(0), vel->getField(1), vel->getField(2)};
    div.buildDivergenceFace(velp);
    state.counters["peer_rel_residual"] = smoke.residual;
    state.counters["max_div_flux"] = std::max(std::fabs(div.field()->getValue(n / 2, n / 2, n / 2)),
                                              std::fabs(div.field()->getValue(1, 1, 1)));
    vel->getEngine().deleteData(vel);
}
} // namespace

BENCHMARK(BM_SmokeStep)->Apply(sizes)->Iterations(4);

BENCHMARK_MAIN();
