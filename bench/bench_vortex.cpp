// The vortex force over a set of points: 10^6 points against one open
// polyline of 100 vertices (a helix with orbit radius, speed, lift and
// maximum distance on every vertex), evaluated as threaded jobs on 1, 2
// and all hardware threads; the counter points_per_s gives the rate.  The
// peer is the callers' fallback, evaluating the same force point by point
// on one thread (10^4 points, the same rate counter); the one-thread set
// case alternates with it round by round and reports ours / peer.

#include "bench_alternate.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_Force.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"
#include "UT_ThreadedAlgorithm.h"

#include <cmath>
#include <random>
#include <thread>

namespace
{
struct Scene
{
    Scene()
    {
        initializeSIM();
        myEngine = new SIM_Engine(nullptr);
        myObject = myEngine->getSimulationObjects().newObject(false, -1);
        myData = myEngine->newData("SIM_ForceVortex");
        myData->incrementReferenceCount();
        myForce = static_cast<SIM_Force *>(SIM_Data::castPointerToType(myData, "SIM_Force"));

        GU_Detail *gdp = new GU_Detail();
        const fpreal32 def = 0;
        GB_AttributeDict &dict = gdp->pointAttribs();
        const int rad = dict.append("orbitrad", 4, GB_ATTRIB_FLOAT, &def);
        const int vel = dict.append("orbitvel", 4, GB_ATTRIB_FLOAT, &def);
        const int lift = dict.append("orbitlift", 4, GB_ATTRIB_FLOAT, &def);
        const int maxd = dict.append("orbitmaxd", 4, GB_ATTRIB_FLOAT, &def);
        GU_PrimPoly *poly = GU_PrimPoly::build(gdp, 0, 1, 0);
        for (int i = 0; i < 100; ++i)
        {
            GEO_Point *pt = gdp->insertPoint();
            const fpreal32 a = 0.1f * i;
            pt->setPos(UT_Vector3(2 * std::cos(a), 0.1f * i, 2 * std::sin(a)));
            *pt->castAttribData<fpreal32>(rad) = 0.5f + 0.005f * i;
            *pt->castAttribData<fpreal32>(vel) = 2;
            *pt->castAttribData<fpreal32>(lift) = 1;
            *pt->castAttribData<fpreal32>(maxd) = 4;
            poly->appendVertex(pt);
        }
        SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            myData->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        geo->setOwnGeometry(gdp);

        std::mt19937 gen(3);
        std::uniform_real_distribution<float> box(-4, 4), height(-1, 11), speed(-1, 1);
        for (int i = 0; i < 1000000; ++i)
        {
            myPos.append(UT_Vector3(box(gen), height(gen), box(gen)));
            myVel.append(UT_Vector3(speed(gen), speed(gen), speed(gen)));
            myAng.append(UT_Vector3(0, 0, 0));
            myMass.append(1);
        }
    }

    double setMs(int jobs)
    {
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        const double ms = bench::timeMs([&] {
            myForce->getForceSet(*myObject, myPos, myVel, myAng, myMass, myForces, myTorques);
        });
        UT_ThreadedAlgorithm::setMaxJobs(0);
        return ms;
    }
    double pointwiseMs(int n)
    {
        return bench::timeMs([&] {
            UT_Vector3 f, t;
            for (int i = 0; i < n; ++i)
                myForce->getForce(*myObject, myPos(i), myVel(i), myAng(i), myMass(i), f, t);
        });
    }

    SIM_Engine *myEngine;
    SIM_Object *myObject;
    SIM_Data *myData;
    SIM_Force *myForce;
    UT_Vector3Array myPos, myVel, myAng, myForces, myTorques;
    UT_FloatArray myMass;
};

Scene &
scene()
{
    static Scene *theScene = new Scene();
    return *theScene;
}

const int thePointwise = 10000;

int
allThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 1;
}

void
BM_VortexSet(benchmark::State &state)
{
    Scene &s = scene();
    const int jobs = state.range(0) > 0 ? int(state.range(0)) : allThreads();
    const double points = double(s.myPos.entries());
    for (auto _ : state)
        state.SetIterationTime(s.setMs(jobs) / 1000.0);
    state.counters["jobs"] = jobs;
    state.counters["points_per_s"] =
        benchmark::Counter(points * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One thread: the set (10^6 points) against point-by-point calls (10^4),
// each as milliseconds per 10^6 points.
void
BM_VortexSetVsPointwise(benchmark::State &state)
{
    Scene &s = scene();
    const double scale = double(s.myPos.entries()) / thePointwise;
    bench::alternate(
        state, [&] { return s.pointwiseMs(thePointwise) * scale; }, [&] { return s.setMs(1); },
        "set_over_pointwise");
}
} // namespace

BENCHMARK(BM_VortexSet)->Arg(1)->Arg(2)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VortexSetVsPointwise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
