// One SPH step of a particle fluid through the gas particle operators
// beside the neighbour-search floor, in one run: ours is a GAS_Integrator
// (symplectic Euler, no collisions) running GAS_SPHDensity, GAS_SPHForces
// and a gravity operator over 97336 particles on a lattice with a support
// of two spacings (about 33 neighbours); the peer is nanoflann's k-d tree
// built over the same points and one radius search of the support around
// every point. Our step makes three neighbour passes (density, pressure and
// viscosity), so ratio_per_pass is ours / (3 x peer). One thread and every
// hardware thread. A grain case times one GAS_ParticleForces step of 20000
// grains (alone: no grain peer is installed).
#include "GAS_Initialize.h"
#include "GAS_SubSolver.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DataUtils.h"
#include "SIM_Engine.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"
#include "UT_ThreadedAlgorithm.h"
#include "bench_alternate.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <cmath>
#include <thread>
#include <vector>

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
int
threadsFor(int which)
{
    if (which > 0)
        return which;
    const int hw = (int)std::thread::hardware_concurrency();
    return hw < 1 ? 1 : hw;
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
        const float s = grains ? 2.1f * theSpacing : theSpacing;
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
    state.counters["ratio_per_pass"] =
        state.counters["ours_ms"] / (3 * state.counters["peer_ms"]);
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
} // namespace

BENCHMARK(BM_SPHStep)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrainStep)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
