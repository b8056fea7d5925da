// A rope of 1000 segments (1001 points, 2 m long, 2 cm wide, density 1000,
// so 1.2566 kg in all as each segment gives both its ends its mass) hung
// between two pins 1.6 m apart at height 2, starting as a V of its length,
// 240 frames of 1/24 s under gravity, beside Bullet's soft-body rope
// (btSoftBodyHelpers::CreateRope with 1001 nodes, the same total mass and
// starting shape, links at full stiffness, kDP = 0.01) at settings where it
// ends within 1 cm of the catenary: 250 substeps a frame at 8 position
// iterations and 400 at 5 (at one step a frame it stretches without bound,
// even at 1000 iterations).  Ours runs the wire solver at its defaults
// (tolerance 1e-4) through the engine, one step a frame, with a drag of 0.2
// per unit speed.  Each side prints its ms per frame and its sag error: the
// largest distance in metres of a point from the catenary of the rope's
// length (2 a sinh(S / 2a) = L).  ratio = ours / the faster Bullet run
// within 1 cm.  Ours stops once its frames have taken
// CORVANE_BENCH_WIRE_SECONDS (default 300) and reports the frames it ran.

#include "bench_alternate.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "SIM_CacheOptions.h"
#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_Constraint.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_OptionsUser.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "UT_DSO.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int theSegments = 1000;
const int theFrames = 240;
const double theStep = 1.0 / 24;
const double theLength = 2, theSpan = 1.6, theHeight = 2;
const double theMass = 2 * 3.141592653589793 * theLength * 0.01 * 0.01 * 1000;

double
budget()
{
    const char *s = std::getenv("CORVANE_BENCH_WIRE_SECONDS");
    return s ? std::atof(s) : 300;
}

// The V of the rope's length between the pins.
std::vector<UT_Vector3>
startShape()
{
    const double depth = std::sqrt(theLength * theLength / 4 - theSpan * theSpan / 4);
    std::vector<UT_Vector3> p;
    for (int i = 0; i <= theSegments; ++i)
    {
        const double t = double(i) / theSegments;
        p.emplace_back(fpreal32(-theSpan / 2 + theSpan * t),
                       fpreal32(theHeight - depth * (1 - std::fabs(2 * t - 1))), 0.0f);
    }
    return p;
}

double
sagError(const std::vector<UT_Vector3> &pts)
{
    double lo = 1e-3, hi = 1e3;
    for (int i = 0; i < 200; ++i)
    {
        const double a = std::sqrt(lo * hi);
        (2 * a * std::sinh(theSpan / (2 * a)) > theLength ? lo : hi) = a;
    }
    const double a = std::sqrt(lo * hi);
    double worst = 0;
    for (const UT_Vector3 &q : pts)
    {
        // the nearest point of the curve, by a fine search near q's x
        double best = 1e30;
        for (int k = -200; k <= 200; ++k)
        {
            const double x = std::max(-theSpan / 2, std::min(theSpan / 2, q.x() + k * 1e-4));
            const double y = theHeight + a * std::cosh(x / a) - a * std::cosh(theSpan / (2 * a));
            best = std::min(best, std::hypot(q.x() - x, q.y() - y));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

struct Result
{
    double ms = 0;
    int frames = 0;
    double sag = -1;
};

// ---- Bullet ----

Result
runBullet(int iterations, int substeps)
{
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.80665f, 0));
    btSoftBodyWorldInfo &info = world.getWorldInfo();
    info.m_gravity = btVector3(0, -9.80665f, 0);
    info.m_sparsesdf.Initialize();
    btSoftBody *rope = btSoftBodyHelpers::CreateRope(
        info, btVector3(-1, btScalar(theHeight), 0), btVector3(1, btScalar(theHeight), 0),
        theSegments - 1, 1);
    rope->setTotalMass(btScalar(theMass));
    rope->m_cfg.piterations = iterations;
    rope->m_cfg.kDP = 0.01f;
    rope->m_materials[0]->m_kLST = 1;
    const std::vector<UT_Vector3> start = startShape();
    for (int i = 0; i <= theSegments; ++i)
    {
        const btVector3 p(start[size_t(i)].x(), start[size_t(i)].y(), start[size_t(i)].z());
        rope->m_nodes[i].m_x = p;
        rope->m_nodes[i].m_q = p;
    }
    rope->setMass(theSegments, 0);
    world.addSoftBody(rope);
    Result r;
    for (int f = 0; f < theFrames; ++f)
        r.ms += bench::timeMs([&] {
            world.stepSimulation(btScalar(theStep), substeps, btScalar(theStep / substeps));
        });
    r.frames = theFrames;
    std::vector<UT_Vector3> pts;
    for (int i = 0; i <= theSegments; ++i)
    {
        const btVector3 &x = rope->m_nodes[i].m_x;
        pts.emplace_back(x.x(), x.y(), x.z());
    }
    r.sag = sagError(pts);
    world.removeSoftBody(rope);
    delete rope;
    return r;
}

// ---- ours ----

bool
haveWires()
{
    static const bool have = [] {
        initializeSIM();
        void *lib = UT_DSO::loadLibrary("libCorvaneSIM.so");
        if (!lib || !UT_DSO::callEntryPoint(lib, "initializeWIRE"))
            return false;
        SIM_Engine probe(nullptr);
        return probe.getDataFactory("WIRE_Solver") != nullptr;
    }();
    return have;
}

GU_Detail *
polyline(const std::vector<UT_Vector3> &pts)
{
    GU_Detail *gdp = new GU_Detail();
    GEO_PrimPoly *prim = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
    for (const UT_Vector3 &p : pts)
    {
        GEO_Point *pt = gdp->insertPoint();
        pt->setPos(p);
        prim->appendVertex(pt);
    }
    prim->open();
    return gdp;
}

void
setOption(SIM_Data *d, const char *name, fpreal64 v)
{
    if (SIM_OptionsUser *o = dynamic_cast<SIM_OptionsUser *>(d))
        o->getOptions().setOptionF(name, v);
}

std::vector<UT_Vector3>
ropePoints(const SIM_Object &o)
{
    std::vector<UT_Vector3> out;
    const SIM_Geometry *geo = static_cast<const SIM_Geometry *>(
        SIM_Data::castConstPointerToType(o.getConstNamedSubData("Geometry"), "SIM_Geometry"));
    if (!geo)
        return out;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    for (int i = 0; gdp && i < gdp->points().entries(); ++i)
    {
        const UT_Vector4 &p = gdp->points()(i)->getPos();
        out.emplace_back(p.x(), p.y(), p.z());
    }
    gdh.unlock(gdp);
    return out;
}

// Builds the scene in the reset step, so that the solver sets the objects
// up as new at time 0.
class BenchEngine : public SIM_Engine
{
public:
    BenchEngine() : SIM_Engine(nullptr) {}
    std::function<void()> myBuild;

protected:
    void preSimulationStep() override
    {
        SIM_Engine::preSimulationStep();
        std::function<void()> build;
        build.swap(myBuild);
        if (build)
            build();
    }
};

void
buildRope(SIM_Engine &engine)
{
    SIM_Object *o = engine.addSimulationObject(false);
    o->setName("rope");
    o->createNamedSubData("Solver", "WIRE_Solver", 0);
    std::vector<UT_Vector3> straight;
    for (int i = 0; i <= theSegments; ++i)
        straight.emplace_back(fpreal32(-1 + 2.0 * i / theSegments), fpreal32(theHeight), 0.0f);
    const struct
    {
        const char *name;
        GU_Detail *gdp;
    } geos[] = {{"InputGeometry", polyline(straight)}, {"Geometry", polyline(startShape())}};
    for (const auto &g : geos)
        static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
                                        o->createNamedSubData(g.name, "SIM_GeometryCopy", 0),
                                        "SIM_Geometry"))
            ->setOwnGeometry(g.gdp);
    setOption(o->createNamedSubData("PhysicalParms", "WIRE_PhysicalParms", 0), "width", 0.02);
    SIM_Data *model = o->createNamedSubData("ForceModel", "WIRE_ForceModel", 0);
    setOption(model, "klinear", 1000);
    setOption(model, "damplinear", 1);
    setOption(model, "kangular", 0.0005);
    setOption(model, "dampangular", 0.0001);
    o->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0);
    SIM_Data *drag = o->createNamedSubData("Forces/Drag", "SIM_ForceDrag", 0);
    setOption(drag, "forcescale", 0.2);
    setOption(drag, "torquescale", 0);
    for (int end = 0; end < 2; ++end)
    {
        SIM_Relationship *rel =
            engine.addRelationship(end ? "pin1" : "pin0", 0);
        SIM_Data *c = rel->createNamedSubData("Constraint", "SIM_Constraint", 0);
        c->createNamedSubData("Rel", "SIM_ConRelHard", 0)->initializeFromParmDefaults();
        SIM_Data *cur = c->createNamedSubData("CurrentAnchor", "SIM_ConAnchorObjPointNumPos", 0);
        SIM_Data *goal = c->createNamedSubData("GoalAnchor", "SIM_ConAnchorWorldSpacePos", 0);
        cur->initializeFromParmDefaults();
        goal->initializeFromParmDefaults();
        SIM_OptionsUser *co = dynamic_cast<SIM_OptionsUser *>(cur);
        co->getOptions().setOptionS("object", "rope");
        co->getOptions().setOptionI("pointnum", end ? theSegments : 0);
        dynamic_cast<SIM_OptionsUser *>(goal)->getOptions().setOptionV3(
            "t", UT_Vector3(fpreal32(end ? theSpan / 2 : -theSpan / 2), fpreal32(theHeight), 0));
        rel->addGroup(o);
    }
}

Result
runOurs()
{
    BenchEngine engine;
    SIM_CacheOptions cache(engine.getCacheOptions());
    cache.setIsCacheEnabled(false);
    engine.setCacheOptions(cache);
    engine.setTimeStep(theStep);
    engine.myBuild = [&engine] { buildRope(engine); };
    engine.setSimulationTime(0, false, false);
    Result r;
    const double limit = budget() * 1000;
    for (int f = 1; f <= theFrames && r.ms < limit; ++f)
    {
        r.ms += bench::timeMs(
            [&] { engine.setSimulationTime(engine.getSimulationTime(f + 1), false, false); });
        r.frames = f;
    }
    const SIM_ObjectArray &live = engine.getSimulationObjects().getObjects();
    if (live.entries() > 0)
        r.sag = sagError(ropePoints(*live(0)));
    return r;
}

void
BM_Rope(benchmark::State &state)
{
    Result ours, fast, fine;
    for (auto _ : state)
    {
        fast = runBullet(8, 250);
        fine = runBullet(5, 400);
        if (haveWires())
            ours = runOurs();
        state.SetIterationTime((ours.frames ? ours.ms : fast.ms) / 1000);
    }
    state.counters["peer250x8_ms/frame"] = fast.ms / fast.frames;
    state.counters["peer250x8_sag_m"] = fast.sag;
    state.counters["peer400x5_ms/frame"] = fine.ms / fine.frames;
    state.counters["peer400x5_sag_m"] = fine.sag;
    double peer = 0;
    for (const Result *r : {&fast, &fine})
        if (r->sag <= 0.01 && (peer == 0 || r->ms / r->frames < peer))
            peer = r->ms / r->frames;
    if (ours.frames > 0)
    {
        const double ms = ours.ms / ours.frames;
        state.counters["ours_ms/frame"] = ms;
        state.counters["ours_sag_m"] = ours.sag;
        state.counters["ours_frames"] = ours.frames;
        if (peer > 0)
            state.counters["ratio"] = ms / peer;
    }
}
} // namespace

BENCHMARK(BM_Rope)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
