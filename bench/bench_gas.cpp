// One smoke step through the gas microsolvers beside the same step built
// from peer libraries, in one run: density, temperature and the face
// velocity advected (the velocity through itself), buoyancy from the
// temperature, and the pressure projection in a closed box.  Ours is a
// GAS_Solver list of GAS_Advect, GAS_Buoyancy and GAS_ProjectNonDivergent
// on one object; the peer advects with OpenVDB's tools::VolumeAdvection
// (semi-Lagrangian, trilinear) and solves the same seven-point Poisson
// matrix with Eigen's ConjugateGradient and IncompleteCholesky (tolerance
// 0.001, as ours).  64^3 and 128^3, one thread and every hardware thread
// (CORVANE_MAXTHREADS where set, on both sides); the counters give the
// medians ours_ms and peer_ms and ratio ours / peer.
//
// Beside it, at 128^3: a step of GAS_ExternalForces (gravity and drag on
// the face velocity) and of GAS_VorticleForces (1000 vorticles), timed on
// their own (ours_ms), and 20 iterations of GAS_ReinitializeSDF on a sphere
// level set of twice the distance beside OpenVDB's tools::LevelSetTracker
// renormalising the same level set (its narrow band, 20 iterations,
// fifth-order WENO and second-order TVD Runge-Kutta, as ours).  The
// particle transfers are timed in bench_particles.
#include "GAS_Initialize.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_OptionsUser.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_Solver.h"
#include "SIM_VectorField.h"
#include "UT_ThreadedAlgorithm.h"
#include "bench_alternate.h"
#include "bench_peer_projection.h"

#include <Eigen/Core>
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <benchmark/benchmark.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/LevelSetTracker.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeAdvect.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Turns a benchmark argument into a thread count: a positive number is taken as it is, and 0 means
// all threads. Both sides of a comparison get their limit from this one result.
int
threadsFor(int which)
{
    if (which > 0)
        return which;
    // "All threads": CORVANE_MAXTHREADS where set, else every processor.
    const char *limit = std::getenv("CORVANE_MAXTHREADS");
    // atoi gives 0 for text that is not a number, so such a setting, like zero or a negative one,
    // falls through to the processor count.
    if (limit && std::atoi(limit) > 0)
        return std::atoi(limit);
    // hardware_concurrency may return 0 when the count is unknown; that becomes 1, so the result
    // is at least one thread.
    const int hw = (int)std::thread::hardware_concurrency();
    return hw < 1 ? 1 : hw;
}

// Holds one thread limit over TBB, the UT threaded algorithms and Eigen for the length of a scope.
// Each benchmark creates it before its grids and solvers, so setup and timed work run under the
// same limit.
struct ThreadLimit
{
    // TBB honours the limit only while this object lives, so a ThreadLimit has to be a named local
    // that outlasts the timed work, not a temporary.
    tbb::global_control tbbLimit;
    explicit ThreadLimit(int threads)
        : tbbLimit(tbb::global_control::max_allowed_parallelism, threads)
    {
        UT_ThreadedAlgorithm::setMaxJobs(threads);
        Eigen::setNbThreads(threads);
    }
    // The TBB limit ends with its member and the UT job limit goes back to 0. Eigen keeps the last
    // count until the next ThreadLimit sets another.
    ~ThreadLimit() { UT_ThreadedAlgorithm::setMaxJobs(0); }
};

// Shared by our buoyancy operator and PeerSmoke::buoyancy, so that both sides add the same lift; a
// change here reaches both.
const float theLift = 2.0f;

// Starting velocity: a turn about the vertical line through the middle of the xy square plus a
// drift along z, both faded to about zero at the x and y sides by the product of sines. The field
// is not divergence-free, so the projection has real work from the first step.
UT_Vector3
swirl(const UT_Vector3 &p)
{
    const float s = std::sin(3.14159265f * p.x()) * std::sin(3.14159265f * p.y());
    return UT_Vector3(-(p.y() - 0.5f) * s, (p.x() - 0.5f) * s, 0.3f * s);
}

// Starting value for density and temperature alike: a Gaussian blob with peak 1 at (0.5, 0.3,
// 0.5), below the middle in y. At a distance of 0.2 it has dropped to exp(-1.2), about 0.30.
float
warmth(const UT_Vector3 &p)
{
    const UT_Vector3 d = p - UT_Vector3(0.5f, 0.3f, 0.5f);
    return std::exp(-30.0f * d.length2());
}

// A move of at most 0.8 voxels per step.
double
stepOf(int n)
{
    // The two factors of 0.8 cancel, leaving 1 / n: 0.015625 at n = 64. A speed of 1 thus crosses
    // one voxel per step at either resolution, and the components of swirl() stay at or below 0.5.
    return 0.8 / n / 0.8;
}

// Samples component a of swirl() at the face with index (x, y, z). Both sides fill their velocity
// through this function, so they start from equal values.
float
face(int n, int a, int x, int y, int z)
{
    const int i[3] = {x, y, z};
    // Faces on the two walls across axis a carry no flow, which closes the box. This matters for
    // z, where swirl() itself does not fade out.
    if (i[a] == 0 || i[a] == n)
        return 0.0f;
    const float h = 1.0f / n;
    UT_Vector3 p((x + 0.5f) * h, (y + 0.5f) * h, (z + 0.5f) * h);
    // The point starts at a cell centre and is moved to the face along axis a only. With n = 64, a
    // = 0 and x = 32, its x goes from 0.5078125 to 0.5, while y and z stay at the cell's middle.
    p[a] = i[a] * h;
    return swirl(p)[a];
}

// Samples warmth() at a cell centre, the counterpart of face() for the scalar fields of both
// sides.
float
centre(int n, int x, int y, int z)
{
    const float h = 1.0f / n;
    return warmth(UT_Vector3((x + 0.5f) * h, (y + 0.5f) * h, (z + 0.5f) * h));
}

// Ours: one object with the three fields and a solver list.
struct OurSmoke
{
    SIM_Engine *engine;
    SIM_Object *obj;
    SIM_Solver *solver;

    // The data passed in must also be a SIM_OptionsUser, because the result of the cast is used
    // without a test.
    static SIM_Options &opts(SIM_Data *d) { return dynamic_cast<SIM_OptionsUser *>(d)->getOptions(); }

    explicit OurSmoke(int n)
    {
        // A function-local static runs the registration once however many OurSmoke objects are
        // made. OurOperator has a static of its own, so a process that uses both calls the
        // initialisers twice.
        static bool once = (initializeSIM(), initializeGAS(), true);
        (void)once;
        engine = new SIM_Engine(nullptr);
        obj = engine->addSimulationObject(false);
        for (const char *name : {"density", "temperature"})
        {
            SIM_Data *d = obj->createNamedSubData(name, "SIM_ScalarField", 0);
            SIM_Options &o = opts(d);
            o.setOptionI("uniformvoxels", 0);
            // Size 1 with t at 0.5 is meant to cover 0 to 1 on each axis, the same span that
            // centre() and face() sample and that the peer's transform covers.
            o.setOptionV3("size", UT_Vector3(1, 1, 1));
            o.setOptionV3("t", UT_Vector3(0.5f, 0.5f, 0.5f));
            o.setOptionV3("div", UT_Vector3(n, n, n));
            // Fetched after the options are set, since the loops below write n values along each
            // axis and need the array to have that resolution.
            UT_VoxelArrayF &a = *static_cast<SIM_ScalarField *>(d)->getField()->fieldNC();
            for (int z = 0; z < n; ++z)
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        a.setValue(x, y, z, centre(n, x, y, z));
        }
        SIM_VectorField *v = static_cast<SIM_VectorField *>(
            obj->createNamedSubData("vel", "SIM_VectorField", 0));
        SIM_Options &o = v->getOptions();
        o.setOptionI("uniformvoxels", 0);
        o.setOptionV3("size", UT_Vector3(1, 1, 1));
        o.setOptionV3("t", UT_Vector3(0.5f, 0.5f, 0.5f));
        // Selects the face layout for the velocity: the values written below come from face(),
        // which expects index n to be the far wall along the component's own axis.
        o.setOptionI("voxelsample", 1);
        o.setOptionV3("div", UT_Vector3(n, n, n));
        for (int a = 0; a < 3; ++a)
        {
            UT_VoxelArrayF &u = *v->getField(a)->fieldNC();
            // The bounds come from each component's array, because its resolution differs by axis:
            // one more sample along its own axis than across it.
            for (int z = 0; z < u.getZRes(); ++z)
                for (int y = 0; y < u.getYRes(); ++y)
                    for (int x = 0; x < u.getXRes(); ++x)
                        u.setValue(x, y, z, face(n, a, x, y, z));
        }
        // The step depends on the order advect, buoyancy, project: the lift needs the moved
        // temperature, and the projection has to come last to remove the divergence the others
        // leave. Creation order and the A_, B_, C_ prefixes agree on it, and PeerSmoke::step
        // follows the same order.
        SIM_Data *list = obj->createNamedSubData("Solver", "GAS_Solver", 0);
        SIM_Data *advect = list->createNamedSubData("A_Advect", "GAS_Advect", 0);
        opts(advect).setOptionS("field", "density temperature vel");
        opts(advect).setOptionS("velocity", "vel");
        SIM_Data *lift = list->createNamedSubData("B_Buoyancy", "GAS_Buoyancy", 0);
        opts(lift).setOptionS("temperature", "temperature");
        opts(lift).setOptionS("velocity", "vel");
        opts(lift).setOptionF("lift", theLift);
        SIM_Data *project = list->createNamedSubData("C_Project", "GAS_ProjectNonDivergent", 0);
        opts(project).setOptionS("velocity", "vel");
        solver = static_cast<SIM_Solver *>(SIM_Data::castPointerToType(list, "SIM_Solver"));
    }
    ~OurSmoke() { delete engine; }

    void step(double dt)
    {
        // The solver list is called directly on the one object, so the timing covers the
        // microsolvers and not an engine loop. Fields keep their results, and the next call
        // continues from them.
        SIM_ObjectArray objs, none;
        objs.uniqueSortedInsert(obj);
        solver->solveObjects(*engine, objs, none, none, dt);
    }
};

// The peer's smoke: OpenVDB grids (the staggered velocity holds the faces
// at each voxel's lower sides) and the projection around Eigen's solver.
struct PeerSmoke
{
    int n;
    openvdb::FloatGrid::Ptr density, temperature;
    openvdb::Vec3SGrid::Ptr vel;
    // Handed to peerProject at each step and reported by the benchmark after the loop, so the
    // counter shows the value from the last step.
    double residual = 0;

    explicit PeerSmoke(int n_) : n(n_)
    {
        openvdb::initialize();
        const double h = 1.0 / n;
        auto xform = openvdb::math::Transform::createLinearTransform(h);
        // The half-voxel shift puts index i at (i + 0.5) * h, the position centre() uses. A
        // staggered component sits half a voxel lower, at i * h, which matches face(): for n = 64,
        // index 0 has its centre at 0.0078125 and its lower face at 0.
        xform->postTranslate(openvdb::Vec3d(0.5 * h));
        vel = openvdb::Vec3SGrid::create(openvdb::Vec3s(0.0f));
        vel->setTransform(xform);
        vel->setGridClass(openvdb::GRID_STAGGERED);
        auto acc = vel->getAccessor();
        // Runs to n inclusive because a voxel stores only its lower faces, so the far wall's faces
        // belong to the extra layer at index n. In that layer the components that lie outside the
        // box along another axis are set to 0.
        for (int z = 0; z <= n; ++z)
            for (int y = 0; y <= n; ++y)
                for (int x = 0; x <= n; ++x)
                    acc.setValue(openvdb::Coord(x, y, z),
                                 openvdb::Vec3s(y < n && z < n ? face(n, 0, x, y, z) : 0,
                                                x < n && z < n ? face(n, 1, x, y, z) : 0,
                                                x < n && y < n ? face(n, 2, x, y, z) : 0));
        for (openvdb::FloatGrid::Ptr *g : {&density, &temperature})
        {
            *g = openvdb::FloatGrid::create(0.0f);
            (*g)->setTransform(xform->copy());
            auto a = (*g)->getAccessor();
            for (int z = 0; z < n; ++z)
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        a.setValue(openvdb::Coord(x, y, z), centre(n, x, y, z));
        }
    }

    void step(double dt)
    {
        // The second template argument tells the advection to read the velocity as staggered. The
        // object refers to the grid that vel points to now and does not copy it.
        openvdb::tools::VolumeAdvection<openvdb::Vec3SGrid, true> advect(*vel);
        advect.setIntegrator(openvdb::tools::Scheme::SEMI);
        advect.setLimiter(openvdb::tools::Scheme::NO_LIMITER);
        // One substep traces the whole dt in a single backward move.
        advect.setSubSteps(1);
        density = advect.advect<openvdb::FloatGrid, openvdb::tools::BoxSampler>(*density, dt);
        temperature =
            advect.advect<openvdb::FloatGrid, openvdb::tools::BoxSampler>(*temperature, dt);
        // Velocity goes last: density and temperature must be carried by the old velocity, and
        // this assignment lets go of the grid that advect refers to, so advect must not be used
        // after it. The staggered sampler reads each component at its own face position.
        vel = advect.advect<openvdb::Vec3SGrid, openvdb::tools::StaggeredBoxSampler>(*vel, dt);
        buoyancy(dt);
        project();
    }

    // Lift on the y faces from the temperature above its mean.
    void buoyancy(double dt)
    {
        auto tacc = temperature->getConstAccessor();
        // Summed in double because 128^3 is over two million values, enough for a float total to
        // lose small terms.
        double sum = 0;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    sum += tacc.getValue(openvdb::Coord(x, y, z));
        const float mean = (float)(sum / ((double)n * n * n));
        auto acc = vel->getAccessor();
        for (int z = 0; z < n; ++z)
            for (int y = 0; y <= n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const openvdb::Coord c(x, y, z);
                    // A y face averages the cells on its two sides. The clamps make the wall faces
                    // use their one inner cell twice: y = 0 reads cell 0 for both, y = n reads
                    // cell n - 1.
                    const float below = tacc.getValue(openvdb::Coord(x, std::max(y - 1, 0), z));
                    const float above = tacc.getValue(openvdb::Coord(x, std::min(y, n - 1), z));
                    openvdb::Vec3s u = acc.getValue(c);
                    // With cells at 0.8 and 0.6, a mean of 0.2 and dt = 1/64, the face gains (0.7
                    // - 0.2) * 2 / 64 = 0.015625. Air colder than the mean is pushed down, and a
                    // uniform temperature gives no lift.
                    u[1] += (0.5f * (below + above) - mean) * theLift * (float)dt;
                    acc.setValue(c, u);
                }
    }

    void project()
    {
        // Row-major storage is what lets Eigen spread the sparse matrix-vector product over
        // threads when it is built with OpenMP; with column-major storage the thread setting would
        // not help that product.
        peerProject<Eigen::SparseMatrix<double, Eigen::RowMajor>>(*vel, n, residual);
    }
};

void
BM_GasSmokeStep(benchmark::State &state)
{
    const int n = (int)state.range(0), threads = threadsFor((int)state.range(1));
    ThreadLimit limit(threads);
    PeerSmoke peer(n);
    OurSmoke ours(n);
    state.counters["threads"] = threads;
    // Both sides start from the same fields and are never reset, so each timed step continues from
    // the previous one and the two sides advance by the same dt.
    bench::alternate(
        state, [&] { return bench::timeMs([&] { peer.step(stepOf(n)); }); },
        [&] { return bench::timeMs([&] { ours.step(stepOf(n)); }); });
    state.counters["peer_rel_residual"] = peer.residual;
    state.SetLabel("ratio ours/peer: one smoke step (advection, buoyancy, closed-box "
                   "projection), GAS microsolvers vs OpenVDB advection and Eigen IC-PCG");
}

// One operator of ours on one object, over a face velocity and a scalar.
struct OurOperator
{
    SIM_Engine *engine;
    SIM_Object *obj;
    SIM_Solver *solver;

    static SIM_Options &opts(SIM_Data *d) { return OurSmoke::opts(d); }

    OurOperator(int n, const char *type)
    {
        static bool once = (initializeSIM(), initializeGAS(), true);
        (void)once;
        engine = new SIM_Engine(nullptr);
        obj = engine->addSimulationObject(false);
        for (const char *name : {"vel", "phi"})
        {
            // The first letter picks the kind of field: "vel" becomes a face-sampled vector field
            // and "phi" a scalar field. A new name in this list has to respect that test.
            const bool vector = name[0] == 'v';
            SIM_Data *d = obj->createNamedSubData(name, vector ? "SIM_VectorField" : "SIM_ScalarField", 0);
            SIM_Options &o = opts(d);
            o.setOptionI("uniformvoxels", 0);
            o.setOptionV3("size", UT_Vector3(1, 1, 1));
            o.setOptionV3("t", UT_Vector3(0.5f, 0.5f, 0.5f));
            if (vector)
                o.setOptionI("voxelsample", 1);
            o.setOptionV3("div", UT_Vector3(n, n, n));
        }
        // Only the velocity is filled here. The values of phi are left to the benchmark that needs
        // them, BM_GasReinitializeSDF.
        SIM_VectorField *v = static_cast<SIM_VectorField *>(obj->getNamedSubData("vel"));
        for (int a = 0; a < 3; ++a)
        {
            UT_VoxelArrayF &u = *v->getField(a)->fieldNC();
            for (int z = 0; z < u.getZRes(); ++z)
                for (int y = 0; y < u.getYRes(); ++y)
                    for (int x = 0; x < u.getXRes(); ++x)
                        u.setValue(x, y, z, face(n, a, x, y, z));
        }
        // Created by type name, so one setup serves the three operator benchmarks; each sets its
        // own options through options() before the first step.
        SIM_Data *op = obj->createNamedSubData("Op", type, 0);
        solver = static_cast<SIM_Solver *>(SIM_Data::castPointerToType(op, "SIM_Solver"));
    }
    ~OurOperator() { delete engine; }
    SIM_Options &options() { return opts(solver); }
    void step(double dt)
    {
        SIM_ObjectArray objs, none;
        objs.uniqueSortedInsert(obj);
        solver->solveObjects(*engine, objs, none, none, dt);
    }
};

void
BM_GasExternalForces(benchmark::State &state)
{
    const int n = (int)state.range(0), threads = threadsFor((int)state.range(1));
    ThreadLimit limit(threads);
    OurOperator ours(n, "GAS_ExternalForces");
    // The forces are attached to the object beside the velocity, not to the operator.
    ours.obj->createNamedSubData("Gravity", "SIM_ForceGravity", 0);
    ours.opts(ours.obj->createNamedSubData("Drag", "SIM_ForceDrag", 0)).setOptionF("forcescale", 0.5);
    ours.options().setOptionS("velocity", "vel");
    std::vector<double> ms;
    for (auto _ : state)
    {
        const double t = bench::timeMs([&] { ours.step(stepOf(n)); });
        ms.push_back(t);
        // Google Benchmark expects manual time in seconds, while timeMs measures milliseconds. The
        // median below is taken over the same samples.
        state.SetIterationTime(t / 1000);
    }
    state.counters["threads"] = threads;
    state.counters["ours_ms"] = bench::median(ms);
}

void
BM_GasVorticleForces(benchmark::State &state)
{
    const int n = (int)state.range(0), threads = threadsFor((int)state.range(1));
    ThreadLimit limit(threads);
    OurOperator ours(n, "GAS_VorticleForces");
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        ours.obj->createNamedSubData("Vorticles", "SIM_GeometryCopy", 0));
    GU_Detail *gdp = new GU_Detail;
    const float zero[3] = {0, 0, 0};
    // Sizes are in bytes: 4 for one float, 12 for the three of a vector. The three zeros serve as
    // the default value for each attribute, and the attributes must exist before the handles are
    // fetched.
    gdp->pointAttribs().append("pscale", 4, GB_ATTRIB_FLOAT, zero);
    gdp->pointAttribs().append("mag", 4, GB_ATTRIB_FLOAT, zero);
    gdp->pointAttribs().append("up", 12, GB_ATTRIB_VECTOR, zero);
    // The fixed seed gives the same vorticles on each call within one build, so the single-thread
    // and all-thread runs do equal work.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1), side(-1, 1);
    for (int i = 0; i < 1000; ++i)
        gdp->insertPoint()->setPos(UT_Vector3(unit(random), unit(random), unit(random)));
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale"),
                        mag = gdp->getPointAttribute("mag"), up = gdp->getPointAttribute("up");
    for (int i = 0; i < 1000; ++i)
    {
        const GEO_Point *pt = gdp->points()(i);
        // A handle reads and writes the element it was last set to, so setElement has to come
        // before the write for each point.
        pscale.setElement(pt);
        // Radii run from 0.05 to 0.10, which is 6.4 to 12.8 voxels at n = 128. Magnitudes run from
        // -1 to 1, so the vorticles spin both ways.
        pscale.setF(0.05f + 0.05f * unit(random));
        mag.setElement(pt);
        mag.setF(side(random));
        up.setElement(pt);
        up.setV3(UT_Vector3(side(random), side(random), side(random)));
    }
    // The detail is handed over to the geometry data and is not deleted here.
    geo->setOwnGeometry(gdp);
    ours.options().setOptionS("velocity", "vel");
    ours.options().setOptionS("geo", "Vorticles");
    std::vector<double> ms;
    for (auto _ : state)
    {
        const double t = bench::timeMs([&] { ours.step(stepOf(n)); });
        ms.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    state.counters["threads"] = threads;
    state.counters["ours_ms"] = bench::median(ms);
}

// Twice the distance to a sphere of radius 0.3 about the box centre.
float
stretchedSphere(const UT_Vector3 &p)
{
    // The factor 2 leaves the zero surface at radius 0.3 but makes the gradient length 2 instead
    // of 1, which is what reinitialisation has to correct. At 0.4 from the centre the value is
    // 0.2, where the true distance is 0.1.
    return 2.0f * ((p - UT_Vector3(0.5f, 0.5f, 0.5f)).length() - 0.3f);
}

void
BM_GasReinitializeSDF(benchmark::State &state)
{
    const int n = (int)state.range(0), threads = threadsFor((int)state.range(1));
    ThreadLimit limit(threads);
    const int iterations = 20;
    const float h = 1.0f / n, band = 3 * h;
    OurOperator ours(n, "GAS_ReinitializeSDF");
    ours.options().setOptionS("field", "phi");
    ours.options().setOptionI("reinitializeiter", iterations);
    SIM_RawField *phi = static_cast<SIM_ScalarField *>(ours.obj->getNamedSubData("phi"))->getField();
    // Writes the whole grid, not just a band, and is called before each round because the previous
    // step has already reshaped phi towards a true distance.
    auto fillOurs = [&] {
        UT_VoxelArrayF &a = *phi->fieldNC();
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    a.setValue(x, y, z, stretchedSphere(UT_Vector3((x + 0.5f) * h, (y + 0.5f) * h, (z + 0.5f) * h)));
    };
    // The peer's level set: the same values within its narrow band.
    openvdb::initialize();
    auto makePeer = [&] {
        // The background value is the band's half width, 3 voxels, from which the tracker takes
        // the width it maintains.
        openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(band);
        auto xform = openvdb::math::Transform::createLinearTransform(h);
        xform->postTranslate(openvdb::Vec3d(0.5 * h));
        grid->setTransform(xform);
        // The tracker's constructor rejects a grid that is not marked as a level set.
        grid->setGridClass(openvdb::GRID_LEVEL_SET);
        auto acc = grid->getAccessor();
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const float v = stretchedSphere(UT_Vector3((x + 0.5f) * h, (y + 0.5f) * h, (z + 0.5f) * h));
                    // The values are twice the distance, so a limit of 3 * h keeps cells within
                    // 1.5 voxels of the surface: at n = 128, |v| below 0.0234 means a true
                    // distance below 0.0117.
                    if (std::fabs(v) < band)
                        acc.setValue(openvdb::Coord(x, y, z), v);
                }
        // Cells that were not set hold +band everywhere, inside the sphere too. The flood fill
        // carries the sign inward from the band, so the interior becomes -band.
        openvdb::tools::signedFloodFill(grid->tree());
        return grid;
    };
    std::vector<double> oursMs, peerMs;
    int round = 0;
    for (auto _ : state)
    {
        // Both inputs are rebuilt outside the timed parts, so each round starts from the stretched
        // sphere and neither side pays for its setup.
        openvdb::FloatGrid::Ptr grid = makePeer();
        fillOurs();
        auto runPeer = [&] {
            peerMs.push_back(bench::timeMs([&] {
                // Building the tracker counts towards the peer's time.
                openvdb::tools::LevelSetTracker<openvdb::FloatGrid> tracker(*grid);
                tracker.setSpatialScheme(openvdb::math::HJWENO5_BIAS);
                tracker.setTemporalScheme(openvdb::math::TVD_RK2);
                // Has to match the operator's reinitializeiter, hence the shared constant;
                // different counts would make the ratio meaningless.
                tracker.setNormCount(iterations);
                tracker.normalize();
            }));
        };
        auto runOurs = [&] { oursMs.push_back(bench::timeMs([&] { ours.step(stepOf(n)); })); };
        // Rounds alternate which side goes first.
        if (round++ & 1)
        {
            // With the counter starting at 0, even rounds run the peer first and odd rounds run
            // ours first, which spreads cache and warm-up effects over both.
            runOurs();
            runPeer();
        }
        else
        {
            runPeer();
            runOurs();
        }
        state.SetIterationTime((oursMs.back() + peerMs.back()) / 1000);
    }
    state.counters["threads"] = threads;
    state.counters["ours_ms"] = bench::median(oursMs);
    state.counters["peer_ms"] = bench::median(peerMs);
    // A ratio of the two medians, not a median of per-round ratios; below 1 means ours was faster.
    state.counters["ratio"] = bench::median(oursMs) / bench::median(peerMs);
    state.SetLabel("ratio ours/peer: 20 reinitialisation iterations of a sphere level set, "
                   "GAS_ReinitializeSDF over the whole grid vs OpenVDB LevelSetTracker "
                   "(WENO5, TVD-RK2) on its narrow band");
}

// Registers four runs, 64 and 128 cells per axis with 1 thread and with 0, which threadsFor()
// turns into all threads. Manual timing means the benchmark loop has to report a time for each
// iteration.
void
sizes(benchmark::internal::Benchmark *b)
{
    for (int n : {64, 128})
        for (int t : {1, 0})
            b->Args({n, t});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

// The same pairing of one thread and all threads, at 128 cells only.
void
operatorSizes(benchmark::internal::Benchmark *b)
{
    for (int t : {1, 0})
        b->Args({128, t});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}
} // namespace

// The fixed count sets how many steps the smoke evolves, so runs stay comparable; a count chosen
// by elapsed time would let faster machines move further into the simulation.
BENCHMARK(BM_GasSmokeStep)->Apply(sizes)->Iterations(4);

BENCHMARK(BM_GasExternalForces)->Apply(operatorSizes)->Iterations(3);
BENCHMARK(BM_GasVorticleForces)->Apply(operatorSizes)->Iterations(3);
BENCHMARK(BM_GasReinitializeSDF)->Apply(operatorSizes)->Iterations(3);

BENCHMARK_MAIN();
