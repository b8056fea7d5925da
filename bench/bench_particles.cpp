// One SPH step of a particle fluid through the gas particle operators
// beside the neighbour-search floor, in one run: ours is a GAS_Integrator
// (symplectic Euler, no collisions) running GAS_SPHDensity, GAS_SPHForces
// and a gravity operator over 97336 particles on a lattice with a support
// of two spacings (about 33 neighbours); the peer is nanoflann's k-d tree
// built over the same points and one radius search of the support around
// every point. Our step makes one neighbour search, which its three sums
// (density, pressure and viscosity) share, so ratio is ours / peer. One
// thread and every hardware thread. A grain case times one GAS_ParticleForces step of 20000
// grains.
//
// And 100k particles of radius two voxels at 128^3: GAS_ParticleToField
// gathering an attribute to a scalar field, GAS_FieldToParticle sampling
// it back (to_field_ms, to_particle_ms), and GAS_ParticleToSDF beside
// OpenVDB's tools::ParticlesToLevelSet rasterising the same spheres (its
// narrow band of three voxels).
#include "GAS_Initialize.h"
#include "GAS_SubSolver.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DataUtils.h"
#include "SIM_Engine.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_OptionsUser.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_Solver.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_VoxelArray.h"
#include "bench_alternate.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>
#include <openvdb/openvdb.h>
#include <openvdb/tools/ParticlesToLevelSet.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

// Adds density x g to every particle's "force".
class BenchGravity : public GAS_SubSolver
{
protected:
    explicit BenchGravity(const SIM_DataFactory *f) : GAS_SubSolver(f) {}
    ~BenchGravity() override {}
    bool solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time) override
    {
        SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
        if (!geo)
            return true;
        GU_DetailHandle gdh = geo->lockGeometry();
        GU_Detail *gdp = gdh.writeLock();
        GEO_AttributeHandle f = gdp->getPointAttribute("force");
        GEO_AttributeHandle d = gdp->getPointAttribute("density");
        for (int i = 0; i < (int)gdp->points().entries(); ++i)
        {
            f.setElement(gdp->points()(i));
            d.setElement(gdp->points()(i));
            f.setV3(f.getV3() + UT_Vector3(0, -9.8f, 0) * d.getF());
        }
        geo->releaseGeometry();
        gdh.unlock(gdp);
        return true;
    }
    SIM_DECLARE_DATATYPE(BenchGravity)
};
SIM_IMPLEMENT_DATATYPE(BenchGravity, GAS_SubSolver, "Bench Gravity",
                       SIM_Data::getEmptyDopDescription())

namespace
{
// The cores this process may run on (taskset, cgroups): the benchmark
// pins its one-thread runs to the first of them and gives the all-thread
// runs all of them, never a core it was not given.
std::vector<int>
givenCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cores.push_back(c);
    if (cores.empty())
        cores.push_back(0);
    return cores;
}

int
threadsFor(int which)
{
    if (which > 0)
        return which;
    return (int)givenCores().size();
}

const float theSpacing = 0.01f;

struct Cloud
{
    std::vector<UT_Vector3> pts;
    size_t kdtree_get_point_count() const { return pts.size(); }
    float kdtree_get_pt(size_t i, size_t d) const { return pts[i][(int)d]; }
    template <class B> bool kdtree_get_bbox(B &) const { return false; }
};
typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>
    Tree;

template <typename T>
T *
addData(SIM_Data *parent, const char *path, const char *type)
{
    return static_cast<T *>(
        SIM_Data::castPointerToType(parent->createNamedSubData(path, type, 0), type));
}

void
addAttrib(GU_Detail *gdp, const char *name, int floats, float value)
{
    std::vector<float> def((size_t)floats, value);
    gdp->pointAttribs().append(name, 4 * floats, floats == 3 ? GB_ATTRIB_VECTOR : GB_ATTRIB_FLOAT,
                               def.data());
}

// A lattice fluid (or grain pile) on one object.
struct Scene
{
    SIM_Engine *engine;
    SIM_Object *obj;
    SIM_Solver *solver;
    Cloud cloud;

    Scene(int n, bool grains)
    {
        static bool once = [] {
            initializeSIM();
            initializeGAS();
            static SIM_DataFactoryCreator gravity(BenchGravity::createDataFactory);
            return true;
        }();
        (void)once;
        engine = new SIM_Engine(nullptr);
        obj = engine->addSimulationObject(false);
        SIM_GeometryCopy *geo = addData<SIM_GeometryCopy>(obj, "Geometry", "SIM_GeometryCopy");
        GU_Detail *gdp = new GU_Detail;
        // Grains overlap their neighbours and the floor at y = 0 by 1 % of
        // their size: every grain is in contact from the first step, and in
        // the whole-process runs the block rests on the floor under its
        // weight.
        const float s = grains ? 1.98f * theSpacing : theSpacing;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    const UT_Vector3 p((i + 0.5f) * s, (j + 0.5f) * s, (k + 0.5f) * s);
                    gdp->insertPoint()->setPos(p);
                    cloud.pts.push_back(p);
                }
        for (const char *v : {"v", "force", "w", "torque"})
            addAttrib(gdp, v, 3, 0);
        const float q[4] = {0, 0, 0, 1};
        gdp->pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, q);
        addAttrib(gdp, "mass", 1, 1000 * s * s * s);
        addAttrib(gdp, "pscale", 1, grains ? theSpacing : 2 * theSpacing);
        addAttrib(gdp, "density", 1, 1000);
        addAttrib(gdp, "restdensity", 1, 1000);
        addAttrib(gdp, "pressure", 1, 0);
        addAttrib(gdp, "viscosity", 1, 1);
        geo->setOwnGeometry(gdp);

        SIM_Data *integ = obj->createNamedSubData("Integrator", "GAS_Integrator", 0);
        solver = static_cast<SIM_Solver *>(SIM_Data::castPointerToType(integ, "SIM_Solver"));
        SIM_OptionsUser *io = static_cast<SIM_OptionsUser *>(
            static_cast<GAS_SubSolver *>(SIM_Data::castPointerToType(integ, "GAS_SubSolver")));
        io->getOptions().setOptionS("geo", "Geometry");
        io->getOptions().setOptionB("docollision", false);
        io->getOptions().setOptionI("scaletype", grains ? 0 : 1);
        const char *const fluid[] = {"GAS_SPHDensity", "GAS_SPHForces", "BenchGravity"};
        const char *const pile[] = {"BenchGravity", "GAS_ParticleForces"};
        const int count = grains ? 2 : 3;
        for (int i = 0; i < count; ++i)
        {
            const char *type = grains ? pile[i] : fluid[i];
            GAS_SubSolver *op = static_cast<GAS_SubSolver *>(SIM_Data::castPointerToType(
                integ->createNamedSubData(type, type, 0), "GAS_SubSolver"));
            op->getOptions().setOptionS("geo", "Geometry");
            op->getOptions().setOptionB("computev", false);
            op->getOptions().setOptionF("gasconstant", 1e6);
            op->getOptions().setOptionF("repulsionstrength", 1e5);
        }
    }
    ~Scene() { delete engine; }

    double step()
    {
        return bench::timeMs([&] {
            SIM_ObjectArray objs, none;
            objs.uniqueSortedInsert(obj);
            solver->solveObjects(*engine, objs, none, none, 0.0004);
        });
    }
};

// A k-d tree over the points and a radius search around each, split over
// the threads.
double
radiusPass(const Cloud &cloud, float radius, int threads)
{
    return bench::timeMs([&] {
        Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        const size_t n = cloud.pts.size();
        std::vector<size_t> found((size_t)threads, 0);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                std::vector<std::pair<uint32_t, float>> matches;
                nanoflann::SearchParams params;
                params.sorted = false;
                for (size_t i = n * t / threads; i < n * (t + 1) / threads; ++i)
                {
                    const float q[3] = {cloud.pts[i].x(), cloud.pts[i].y(), cloud.pts[i].z()};
                    found[(size_t)t] += tree.radiusSearch(q, radius * radius, matches, params);
                }
            });
        for (std::thread &th : pool)
            th.join();
        benchmark::DoNotOptimize(found.data());
    });
}

void
BM_SPHStep(benchmark::State &state)
{
    const int threads = threadsFor((int)state.range(0));
    UT_ThreadedAlgorithm::setMaxJobs(threads);
    Scene scene(46, false);
    const float support = 2 * theSpacing;
    bench::alternate(
        state, [&] { return radiusPass(scene.cloud, support, threads); },
        [&] { return scene.step(); });
    state.counters["threads"] = threads;
    UT_ThreadedAlgorithm::setMaxJobs(0);
}

void
BM_GrainStep(benchmark::State &state)
{
    const int threads = threadsFor((int)state.range(0));
    UT_ThreadedAlgorithm::setMaxJobs(threads);
    Scene scene(27, true);
    std::vector<double> ms;
    for (auto _ : state)
    {
        ms.push_back(scene.step());
        state.SetIterationTime(ms.back() / 1000);
    }
    state.counters["ours_ms"] = bench::median(ms);
    state.counters["grains"] = 27 * 27 * 27;
    state.counters["threads"] = threads;
    UT_ThreadedAlgorithm::setMaxJobs(0);
}
// One object with a scalar field "phi" over the unit box at n^3 and one
// operator of ours on it.
struct FieldObject
{
    SIM_Engine *engine;
    SIM_Object *obj;
    SIM_Solver *solver;

    static SIM_Options &opts(SIM_Data *d) { return dynamic_cast<SIM_OptionsUser *>(d)->getOptions(); }

    FieldObject(int n, const char *type)
    {
        static bool once = (initializeSIM(), initializeGAS(), true);
        (void)once;
        engine = new SIM_Engine(nullptr);
        obj = engine->addSimulationObject(false);
        SIM_Options &o = opts(obj->createNamedSubData("phi", "SIM_ScalarField", 0));
        o.setOptionI("uniformvoxels", 0);
        o.setOptionV3("size", UT_Vector3(1, 1, 1));
        o.setOptionV3("t", UT_Vector3(0.5f, 0.5f, 0.5f));
        o.setOptionV3("div", UT_Vector3(n, n, n));
        SIM_Data *op = obj->createNamedSubData("Op", type, 0);
        solver = static_cast<SIM_Solver *>(SIM_Data::castPointerToType(op, "SIM_Solver"));
    }
    ~FieldObject() { delete engine; }
    SIM_Options &options() { return opts(solver); }
    void step(double dt)
    {
        SIM_ObjectArray objs, none;
        objs.uniqueSortedInsert(obj);
        solver->solveObjects(*engine, objs, none, none, dt);
    }
};

// The peer's view of the particles.
struct PeerParticles
{
    using PosType = openvdb::Vec3R;
    std::vector<openvdb::Vec3R> pos;
    double radius;
    size_t size() const { return pos.size(); }
    void getPos(size_t n, openvdb::Vec3R &xyz) const { xyz = pos[n]; }
    void getPosRad(size_t n, openvdb::Vec3R &xyz, openvdb::Real &rad) const
    {
        xyz = pos[n];
        rad = radius;
    }
};

void
BM_ParticleTransfers(benchmark::State &state)
{
    const int n = (int)state.range(0), threads = threadsFor((int)state.range(1));
    tbb::global_control tbbLimit(tbb::global_control::max_allowed_parallelism, threads);
    UT_ThreadedAlgorithm::setMaxJobs(threads);
    const int count = 100000;
    const float h = 1.0f / n, radius = 2 * h;
    FieldObject ours(n, "GAS_ParticleToField");
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        ours.obj->createNamedSubData("Parts", "SIM_GeometryCopy", 0));
    GU_Detail *gdp = new GU_Detail;
    const float zero = 0;
    gdp->pointAttribs().append("pscale", 4, GB_ATTRIB_FLOAT, &zero);
    gdp->pointAttribs().append("temp", 4, GB_ATTRIB_FLOAT, &zero);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.05f, 0.95f);
    PeerParticles peer;
    peer.radius = radius;
    for (int i = 0; i < count; ++i)
    {
        const UT_Vector3 p(unit(random), unit(random), unit(random));
        gdp->insertPoint()->setPos(p);
        peer.pos.emplace_back(p.x(), p.y(), p.z());
    }
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale"),
                        temp = gdp->getPointAttribute("temp");
    for (int i = 0; i < count; ++i)
    {
        const GEO_Point *pt = gdp->points()(i);
        pscale.setElement(pt);
        pscale.setF(radius);
        temp.setElement(pt);
        temp.setF(unit(random));
    }
    geo->setOwnGeometry(gdp);
    ours.options().setOptionS("field", "phi");
    ours.options().setOptionS("geo", "Parts");
    ours.options().setOptionS("attrib", "temp");
    auto other = [&](const char *name, const char *type) {
        SIM_Data *d = ours.obj->createNamedSubData(name, type, 0);
        return static_cast<SIM_Solver *>(SIM_Data::castPointerToType(d, "SIM_Solver"));
    };
    SIM_Solver *back = other("Back", "GAS_FieldToParticle");
    ours.opts(back).setOptionS("field", "phi");
    ours.opts(back).setOptionS("geo", "Parts");
    ours.opts(back).setOptionS("attrib", "temp");
    SIM_Solver *sdf = other("Sdf", "GAS_ParticleToSDF");
    ours.opts(sdf).setOptionS("surface", "phi");
    ours.opts(sdf).setOptionS("geo", "Parts");
    auto run = [&](SIM_Solver *solver) {
        SIM_ObjectArray objs, none;
        objs.uniqueSortedInsert(ours.obj);
        solver->solveObjects(*ours.engine, objs, none, none, 1.0 / n);
    };
    // What each side made: a hash of our field's values after each
    // operator, our voxels inside the surface, the peer's inside voxels.
    SIM_ScalarField *phi = static_cast<SIM_ScalarField *>(
        SIM_Data::castPointerToType(ours.obj->getNamedSubData("phi"), "SIM_ScalarField"));
    auto fieldHash = [&] {
        const UT_VoxelArrayF &a = *phi->getField()->field();
        uint64_t hash = 1469598103934665603ull;
        int64_t inside = 0;
        for (int z = 0; z < a.getZRes(); ++z)
            for (int y = 0; y < a.getYRes(); ++y)
                for (int x = 0; x < a.getXRes(); ++x)
                {
                    const float v = a(x, y, z);
                    uint32_t bits;
                    std::memcpy(&bits, &v, 4);
                    hash = (hash ^ bits) * 1099511628211ull;
                    inside += v < 0;
                }
        return std::make_pair(hash, inside);
    };
    uint64_t fieldBits = 0, sdfBits = 0;
    int64_t oursInside = 0, peerInside = 0;
    openvdb::initialize();
    std::vector<double> toField, toParticle, oursSdf, peerSdf;
    for (auto _ : state)
    {
        toField.push_back(bench::timeMs([&] { ours.step(1.0 / n); }));
        fieldBits = fieldHash().first;
        toParticle.push_back(bench::timeMs([&] { run(back); }));
        oursSdf.push_back(bench::timeMs([&] { run(sdf); }));
        const auto made = fieldHash();
        sdfBits = made.first;
        oursInside = made.second;
        openvdb::FloatGrid::Ptr ls;
        peerSdf.push_back(bench::timeMs([&] {
            ls = openvdb::createLevelSet<openvdb::FloatGrid>(h, 3);
            openvdb::tools::ParticlesToLevelSet<openvdb::FloatGrid> raster(*ls);
            raster.setRmin(1);
            raster.rasterizeSpheres(peer);
            raster.finalize();
        }));
        peerInside = 0;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    peerInside += ls->tree().getValue(openvdb::Coord(x, y, z)) < 0;
        state.SetIterationTime(
            (toField.back() + toParticle.back() + oursSdf.back() + peerSdf.back()) / 1000);
    }
    state.counters["threads"] = threads;
    state.counters["to_field_ms"] = bench::median(toField);
    state.counters["to_particle_ms"] = bench::median(toParticle);
    state.counters["ours_ms"] = bench::median(oursSdf);
    state.counters["peer_ms"] = bench::median(peerSdf);
    state.counters["ratio"] = bench::median(oursSdf) / bench::median(peerSdf);
    state.counters["inside_voxels"] = (double)oursInside;
    state.counters["peer_inside_voxels"] = (double)peerInside;
    std::printf("particle transfers, %d threads: to field %016llx, to SDF %016llx "
                "(%lld voxels inside; the peer %lld)\n",
                threads, (unsigned long long)fieldBits, (unsigned long long)sdfBits,
                (long long)oursInside, (long long)peerInside);
    UT_ThreadedAlgorithm::setMaxJobs(0);
}


// Whole processes: ours is simhost on a scene of the same fluid or grains,
// the peers PySPH and LIGGGHTS on theirs; each is timed at `steps` steps
// and at none, and the difference over the steps gives ms per step. The
// fluid's sides print what their steps did beside their times. One
// thread runs each side pinned to one core (taskset); all threads leave
// them the whole machine.
struct Timed
{
    bool ok = true;
    double ms = 0;
    // CPU time of the process and its children.
    double cpu = 0;
};

// out, when given, receives the process's standard output.
Timed
runProcess(const std::vector<std::string> &args, int threads, const std::string &out = "")
{
    std::vector<std::string> full;
    if (threads == 1)
        full = {"/usr/bin/taskset", "-c", std::to_string(givenCores().front())};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (const std::string &a : full)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Timed t;
    std::fflush(stdout);
    const double c0 = bench::childCpu();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return Timed{false, 0};
    if (pid == 0)
    {
        if (!freopen(out.empty() ? "/dev/null" : out.c_str(), "w", stdout) ||
            !freopen("/dev/null", "w", stderr))
            _exit(126);
        const std::string omp = std::to_string(threads);
        setenv("OMP_NUM_THREADS", omp.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return Timed{false, 0};
    t.ms = bench::msSince(t0);
    t.cpu = 1000 * (bench::childCpu() - c0);
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return t;
}

bool
haveProgram(const char *path)
{
    return access(path, X_OK) == 0;
}

// A scratch folder for the scene files, removed at the end.
struct ScratchDir
{
    std::string path;
    ScratchDir()
    {
        char tmpl[] = "/tmp/bench_particles.XXXXXX";
        if (mkdtemp(tmpl))
            path = tmpl;
    }
    ~ScratchDir()
    {
        // CORVANE_BENCH_KEEP leaves the scenes for profiling.
        if (std::getenv("CORVANE_BENCH_KEEP"))
            std::fprintf(stderr, "scenes kept in %s\n", path.c_str());
        else if (!path.empty())
        {
            const std::string rm = "/bin/rm";
            runProcess({rm, "-rf", path}, 0);
        }
    }
};

// Our scenes of the benchmark's fluid or grains: frame 2 is `steps`
// substeps of 0.0004 through GAS_Integrator under GAS_SubStep, frame 1 (the
// zero-step run) is not solved.
bool
writeScene(const std::string &dir, Scene &scene, bool grains, int steps)
{
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        SIM_Data::castPointerToType(scene.obj->getNamedSubData("Geometry"), "SIM_GeometryCopy"));
    if (!geo)
        return false;
    GU_DetailHandle h = geo->getGeometry();
    const GU_Detail *gdp = h.readLock();
    const bool saved = gdp && gdp->save((dir + "/points.bgeo").c_str(), 1) == 0;
    h.unlock(gdp);
    if (!saved)
        return false;
    if (grains)
    {
        // The floor: one quad facing +y whose implicit plane is its volume.
        std::ofstream floor(dir + "/floor.geo");
        floor << "CorvaneGeometry 2 ascii\ncounts 4 1\nattributes point 0\nattributes vertex 0\n"
                 "attributes primitive 0\nattributes detail 0\ndetail\npoints\n"
                 "-3 0 -3 1\n-3 0 3 1\n3 0 3 1\n3 0 -3 1\nprimitives\n1 1 4\n0 1 2 3\n"
                 "pointgroups 0\nprimitivegroups 0\nend\n";
        if (!floor)
            return false;
    }
    const std::string ops = grains
        ? R"({"type": "GAS_ParticleForces", "path": "Contacts",
              "options": {"geo": "Geometry", "repulsionstrength": 100000, "computev": false}},
             {"type": "GAS_ExternalForces", "path": "Gravity",
              "options": {"geo": "Geometry", "computev": false, "scaletype": 0}})"
        : R"({"type": "GAS_SPHDensity", "path": "Density", "options": {"geo": "Geometry"}},
             {"type": "GAS_SPHForces", "path": "Forces",
              "options": {"geo": "Geometry", "gasconstant": 1000000, "computev": false}},
             {"type": "GAS_ExternalForces", "path": "Gravity",
              "options": {"geo": "Geometry", "computev": false, "scaletype": 1}})";
    std::ofstream out(dir + "/scene.json");
    out << R"({"timestep": )" << 0.0004 * steps
        << R"(, "objects": [{"name": "bench", "solvefirstframe": false,
  "solver": {"type": "GAS_SubStep",
    "options": {"geo": "Geometry", "minimumsubsteps": )"
        << steps << R"(, "substeps": )" << steps << R"(},
    "data": [{"type": "GAS_Integrator", "path": "Integrator",
      "options": {"geo": "Geometry", "integratetype": 0, "docollision": false, "scaletype": )"
        << (grains ? 0 : 1) << R"(},
      "data": [)" << ops << R"(]}]},
  "data": [{"type": "SIM_GeometryCopy", "path": "Geometry", "file": "points.bgeo"},
           {"type": "SIM_ForceGravity"}]})"
        << (grains ? R"(,
  {"name": "floor", "solver": {"type": "SIM_SolverStatic"},
   "data": [{"type": "SIM_GeometryCopy", "file": "floor.geo",
             "data": [{"type": "SIM_SDF", "options": {"mode": 4}}]}]}],
  "relationships": [{"name": "rests", "type": "SIM_RelationshipCollide", "group": ["bench"],
                     "affectors": ["floor"]}]}
)"
                   : R"(]}
)");
    return bool(out);
}

// ms per step of a whole-process run: (steps - none) / steps, medians of
// the rounds, ours and the peer's in turn, the peer first in odd rounds.
// With CORVANE_BENCH_BEFORE naming a folder that holds an earlier simhost
// and its libCorvaneSIM.so, that build runs too, in the same rounds
// (before_ms, ratio_before).
std::string
beforeFolder()
{
    const char *dir = std::getenv("CORVANE_BENCH_BEFORE");
    return dir && *dir ? dir : "";
}

template <typename Ours, typename Peer>
void
perStep(benchmark::State &state, int steps, const Ours &ours, const Peer &peer)
{
    std::vector<double> o, p, b, oc, pc, bc;
    bool ok = true;
    const std::string before = beforeFolder();
    int round = 0;
    for (auto _ : state)
    {
        // Odd rounds run the peer first.
        Timed o1, o0, p1, p0;
        if (round++ & 1)
        {
            p1 = peer(steps);
            p0 = peer(0);
        }
        o1 = ours(steps, "");
        o0 = ours(0, "");
        if (round & 1)
        {
            p1 = peer(steps);
            p0 = peer(0);
        }
        ok = ok && o1.ok && o0.ok && p1.ok && p0.ok;
        o.push_back((o1.ms - o0.ms) / steps);
        p.push_back((p1.ms - p0.ms) / steps);
        oc.push_back((o1.cpu - o0.cpu) / steps);
        pc.push_back((p1.cpu - p0.cpu) / steps);
        double ms = o1.ms + o0.ms + p1.ms + p0.ms;
        if (!before.empty())
        {
            const Timed b1 = ours(steps, before), b0 = ours(0, before);
            ok = ok && b1.ok && b0.ok;
            b.push_back((b1.ms - b0.ms) / steps);
            bc.push_back((b1.cpu - b0.cpu) / steps);
            ms += b1.ms + b0.ms;
        }
        state.SetIterationTime(ms / 1000);
    }
    if (!ok)
        state.SkipWithError("a run failed");
    state.counters["ours_ms"] = bench::median(o);
    state.counters["peer_ms"] = bench::median(p);
    state.counters["ratio"] = bench::median(o) / bench::median(p);
    state.counters["ours_cpu_ms"] = bench::median(oc);
    state.counters["peer_cpu_ms"] = bench::median(pc);
    state.counters["cpu_ratio"] = bench::median(oc) / bench::median(pc);
    if (!b.empty())
    {
        state.counters["before_ms"] = bench::median(b);
        state.counters["ratio_before"] = bench::median(b) / bench::median(p);
        state.counters["before_cpu_ms"] = bench::median(bc);
        state.counters["cpu_ratio_before"] = bench::median(bc) / bench::median(pc);
    }
}

// simhost on a scene, or the earlier build's from its folder.
std::vector<std::string>
simhostArgs(const std::string &before, int steps, const std::string &scene)
{
    std::vector<std::string> args;
    if (!before.empty())
        args = {"/usr/bin/env", "LD_LIBRARY_PATH=" + before, before + "/simhost"};
    else
        args = {SIMHOST_BIN};
    for (const std::string &a : {std::string("-f"), std::string("1"),
                                 std::string(steps ? "2" : "1"), scene})
        args.push_back(a);
    return args;
}

// What the fluid's steps did: the mean downward velocity (gravity alone
// gives g t = 0.0392 m/s after 10 steps), the speeds' spread about it (the
// flow the pressure makes) and the mean density.
struct FluidResult
{
    bool ok = false;
    double vy = 0, spread = 0, density = 0;
};

FluidResult
fluidResultOf(const std::string &bgeo)
{
    FluidResult r;
    GU_Detail gdp;
    if (gdp.load(bgeo.c_str()) != 0)
        return r;
    GEO_AttributeHandle v = gdp.getPointAttribute("v"), d = gdp.getPointAttribute("density");
    const int n = (int)gdp.points().entries();
    if (!v.isAttributeValid() || !d.isAttributeValid() || n == 0)
        return r;
    double vy = 0, density = 0;
    for (int i = 0; i < n; ++i)
    {
        v.setElement(gdp.points()(i));
        d.setElement(gdp.points()(i));
        vy += v.getV3().y();
        density += d.getF();
    }
    vy /= n;
    double s2 = 0;
    for (int i = 0; i < n; ++i)
    {
        v.setElement(gdp.points()(i));
        const UT_Vector3 u = v.getV3();
        s2 += (double)u.x() * u.x() + (u.y() - vy) * (u.y() - vy) + (double)u.z() * u.z();
    }
    r.ok = true;
    r.vy = vy;
    r.spread = std::sqrt(s2 / n);
    r.density = density / n;
    return r;
}

// The peer prints "result mean_vy V v_spread S mean_density D".
FluidResult
peerResultOf(const std::string &text)
{
    FluidResult r;
    std::ifstream in(text);
    std::string word;
    while (in >> word)
        if (word == "result")
        {
            std::string a, b, c;
            r.ok = bool(in >> a >> r.vy >> b >> r.spread >> c >> r.density);
        }
    return r;
}

const char *const thePython = "/usr/bin/python3";
const char *const theLiggghts = "/usr/bin/liggghts";

void
BM_SPHProcesses(benchmark::State &state)
{
    const int threads = threadsFor((int)state.range(0));
    if (!haveProgram(thePython) || !haveProgram(theLiggghts))
    {
        state.SkipWithError("no PySPH or LIGGGHTS: make bench installs them");
        return;
    }
    ScratchDir dir;
    Scene scene(46, false);
    const int steps = 10;
    if (dir.path.empty() || !writeScene(dir.path, scene, false, steps))
    {
        state.SkipWithError("cannot write the scene");
        return;
    }
    const std::string peer = std::string(BENCH_PEER_DIR) + "/peer_wcsph.py";
    auto peerArgs = [&](int steps) {
        std::vector<std::string> args = {thePython, peer, "--n", "46", "--steps",
                                         std::to_string(steps), "--disable-output",
                                         "-q", "-d", dir.path + "/pysph"};
        if (threads > 1)
            args.push_back("--openmp");
        return args;
    };
    // Each side's result, from one untimed run (and the earlier build's).
    auto oursResult = [&](const std::string &before, const std::string &name) {
        std::vector<std::string> args = simhostArgs(before, steps, dir.path + "/scene.json");
        const std::string out = dir.path + "/" + name + "$F.bgeo";
        args.insert(args.end() - 1, {"-g", out});
        if (!runProcess(args, threads).ok)
            return FluidResult();
        return fluidResultOf(dir.path + "/" + name + "2.bgeo");
    };
    const FluidResult ours = oursResult("", "ours");
    const FluidResult before = beforeFolder().empty() ? FluidResult()
                                                      : oursResult(beforeFolder(), "before");
    const bool peerRan = runProcess(peerArgs(steps), threads, dir.path + "/peer.txt").ok;
    const FluidResult theirs = peerRan ? peerResultOf(dir.path + "/peer.txt") : FluidResult();
    perStep(
        state, steps,
        [&](int steps, const std::string &before) {
            return runProcess(simhostArgs(before, steps, dir.path + "/scene.json"), threads);
        },
        [&](int steps) { return runProcess(peerArgs(steps), threads); });
    state.counters["threads"] = threads;
    state.counters["particles"] = 46 * 46 * 46;
    state.counters["steps"] = steps;
    if (!ours.ok || !theirs.ok)
        state.SkipWithError("no result from one of the sides");
    state.counters["ours_mean_vy"] = ours.vy;
    state.counters["ours_v_spread"] = ours.spread;
    state.counters["ours_density"] = ours.density;
    state.counters["peer_mean_vy"] = theirs.vy;
    state.counters["peer_v_spread"] = theirs.spread;
    state.counters["peer_density"] = theirs.density;
    if (before.ok)
    {
        state.counters["before_mean_vy"] = before.vy;
        state.counters["before_v_spread"] = before.spread;
        state.counters["before_density"] = before.density;
    }
    state.SetLabel("46^3 particles of spacing 0.01 m, 10 steps of 0.4 ms, support 0.02 m "
                   "(ours: summed density, pressure and viscosity; PySPH: WCSPH, continuity "
                   "density); results after the steps: mean_vy (m/s), v_spread (m/s), "
                   "density (kg/m^3)");
}

// What a grain run left: the mean and lowest sphere centre height and the
// fastest sphere.
struct GrainResult
{
    bool ok = false;
    int count = 0;
    double meany = 0, miny = 0, maxspeed = 0;
    void add(double y, double speed)
    {
        miny = count ? std::min(miny, y) : y;
        meany += y;
        maxspeed = std::max(maxspeed, speed);
        ++count;
    }
    void finish()
    {
        ok = count > 0;
        if (ok)
            meany /= count;
    }
};

GrainResult
oursResult(const std::string &path)
{
    GrainResult r;
    GU_Detail gdp;
    if (gdp.load(path.c_str()) != 0)
        return r;
    // The floor's points are its quad's; the grains are loose points.
    std::vector<char> floor(gdp.points().entries(), 0);
    for (int i = 0; i < (int)gdp.primitives().entries(); ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        for (int k = 0; k < (int)prim->getVertexCount(); ++k)
            if (const GEO_Point *pt = prim->getVertex(k).getPt())
                floor[(size_t)pt->getNum()] = 1;
    }
    GEO_AttributeHandle v = gdp.getPointAttribute("v");
    for (int i = 0; i < (int)gdp.points().entries(); ++i)
    {
        const GEO_Point *pt = gdp.points()(i);
        if (floor[(size_t)i])
            continue;
        v.setElement(pt);
        r.add(pt->getPos().y(), v.isAttributeValid() ? v.getV3().length() : 0.0);
    }
    r.finish();
    return r;
}

// A LIGGGHTS custom dump of id x y z vx vy vz.
GrainResult
peerResult(const std::string &path)
{
    GrainResult r;
    std::ifstream in(path);
    std::string line;
    bool atoms = false;
    while (std::getline(in, line))
    {
        if (line.rfind("ITEM: ATOMS", 0) == 0)
        {
            atoms = true;
            continue;
        }
        double id, x, y, z, vx, vy, vz;
        if (atoms && std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &id, &x, &y, &z,
                                 &vx, &vy, &vz) == 7)
            r.add(y, std::sqrt(vx * vx + vy * vy + vz * vz));
    }
    r.finish();
    return r;
}

// The resting block of 19,683 spheres on a floor, 50 steps, ours through
// simhost beside LIGGGHTS (bench/peer_grains.in): per-step times, and what
// each side did (spheres, steps) and left (mean and lowest centre height,
// fastest sphere).
void
BM_GrainProcesses(benchmark::State &state)
{
    const int threads = threadsFor((int)state.range(0));
    if (!haveProgram(theLiggghts))
    {
        state.SkipWithError("no LIGGGHTS: make bench installs it");
        return;
    }
    ScratchDir dir;
    Scene scene(27, true);
    const int steps = 50;
    if (dir.path.empty() || !writeScene(dir.path, scene, true, steps))
    {
        state.SkipWithError("cannot write the scene");
        return;
    }
    const std::string input = std::string(BENCH_PEER_DIR) + "/peer_grains.in";
    perStep(
        state, steps,
        [&](int steps, const std::string &before) {
            return runProcess(simhostArgs(before, steps, dir.path + "/scene.json"), threads);
        },
        [&](int steps) {
            std::vector<std::string> args;
            if (threads > 1)
                args = {"/usr/bin/mpirun", "--allow-run-as-root", "--oversubscribe", "-np",
                        std::to_string(threads)};
            for (const std::string &a :
                 {std::string(theLiggghts), std::string("-in"), input, std::string("-var"),
                  std::string("steps"), std::to_string(steps), std::string("-log"),
                  std::string("none")})
                args.push_back(a);
            return runProcess(args, threads);
        });
    // The result of each side after the same steps, outside the timed
    // rounds: both blocks rest where they started.
    std::vector<std::string> args = simhostArgs("", steps, dir.path + "/scene.json");
    args.insert(args.end() - 1, {"-g", dir.path + "/ours$F.bgeo"});
    const bool ran = runProcess(args, 1).ok;
    const GrainResult o = ran ? oursResult(dir.path + "/ours2.bgeo") : GrainResult();
    std::ofstream dumped(dir.path + "/peer_dump.in");
    dumped << std::ifstream(input).rdbuf()
           << "write_dump all custom " << dir.path << "/peer.dump id x y z vx vy vz\n";
    dumped.close();
    const bool peerran =
        runProcess({theLiggghts, "-in", dir.path + "/peer_dump.in", "-var", "steps",
                    std::to_string(steps), "-log", "none"},
                   1)
            .ok;
    const GrainResult pr = peerran ? peerResult(dir.path + "/peer.dump") : GrainResult();
    if (!o.ok || !pr.ok)
        state.SkipWithError("no result of a side");
    state.counters["spheres"] = o.count;
    state.counters["peer_spheres"] = pr.count;
    state.counters["steps"] = steps;
    state.counters["ours_mean_y"] = o.meany;
    state.counters["peer_mean_y"] = pr.meany;
    state.counters["ours_min_y"] = o.miny;
    state.counters["peer_min_y"] = pr.miny;
    state.counters["ours_max_speed"] = o.maxspeed;
    state.counters["peer_max_speed"] = pr.maxspeed;
    state.counters["threads"] = threads;
}
} // namespace

BENCHMARK(BM_SPHStep)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrainStep)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SPHProcesses)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrainProcesses)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleTransfers)->Args({128, 1})->Args({128, 0})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
