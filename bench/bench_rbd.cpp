// A pile of unit boxes dropped on a ground plane and left to settle: 100
// and 1000 boxes, 240 steps of 1/30 s, our rigid-body solver with its
// default settings beside Bullet's discrete dynamics world (boxes as convex
// hulls of their 8 corners with the default collision margin, a static
// plane, the default sequential-impulse solver) stepping the same pile at
// the same step with one substep.  Both sides start from the same poses,
// masses (1000) and materials (friction 0.7 and bounce 0.2 on every body,
// multiplied per contact on both sides), and are measured alike from their
// poses and velocities after every step, outside the timing: the deepest
// penetration of a box into the ground or into another box, and the
// kinetic energy after the last step.  One round of each side (ours takes
// minutes); the ratio is ours / Bullet's milliseconds per step.  Our side
// stops early once its steps have taken CORVANE_BENCH_RBD_SECONDS (default
// 600) and reports the steps it ran (ours_steps); its figures are then those
// of the steps run.  Without a rigid-body solver in the library only
// Bullet's side runs.

#include "bench_alternate.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_CacheOptions.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Options.h"
#include "SIM_Position.h"
#include "SIM_PositionSimple.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "UT_DMatrix4.h"
#include "UT_DSO.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
const int theSteps = 240;
const double theStep = 1.0 / 30;
const double theMass = 1000; // a unit box at density 1000
const double theFriction = 0.7;
const double theBounce = 0.2;

// A box's pose: its centre and its three unit axes in world space.
struct Box
{
    double c[3];
    double axis[3][3];
};

struct Pose
{
    double t[3];
    double q[4]; // x, y, z, w
};

// The starting pile: layers of a square grid, each box tilted about a
// random axis by up to 20 degrees and shifted by up to 0.15 (a fixed
// stream, so every run starts alike).
std::vector<Pose>
pile(int n)
{
    const int layers = (int)std::ceil(std::cbrt((double)n));
    const int cols = (int)std::ceil(std::sqrt((double)n / layers));
    uint64_t s = 88172645463325252ull;
    auto next = [&s]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (double)(s >> 11) / 9007199254740992.0;
    };
    std::vector<Pose> out;
    for (int k = 0; (int)out.size() < n; ++k)
    {
        const int layer = k / (cols * cols), i = k % cols, j = (k / cols) % cols;
        Pose p;
        p.t[0] = (i - 0.5 * (cols - 1)) * 1.6 + 0.3 * (next() - 0.5);
        p.t[1] = 1.2 + 1.6 * layer;
        p.t[2] = (j - 0.5 * (cols - 1)) * 1.6 + 0.3 * (next() - 0.5);
        double a[3] = {next() - 0.5, next() - 0.5, next() - 0.5};
        const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) + 1e-12;
        const double half = 0.5 * (20.0 * M_PI / 180.0) * next();
        for (int c = 0; c < 3; ++c)
            p.q[c] = a[c] / len * std::sin(half);
        p.q[3] = std::cos(half);
        out.push_back(p);
    }
    return out;
}

// The overlap of two unit boxes along their separating axes (the smallest
// over the 15 axes, 0 when one separates them).
double
overlap(const Box &a, const Box &b)
{
    double d[3];
    for (int c = 0; c < 3; ++c)
        d[c] = b.c[c] - a.c[c];
    auto dot = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    auto extent = [&](const Box &box, const double *n) {
        double e = 0;
        for (int k = 0; k < 3; ++k)
            e += 0.5 * std::fabs(dot(box.axis[k], n));
        return e;
    };
    double best = 1e30;
    auto test = [&](const double *n) {
        const double len2 = dot(n, n);
        if (len2 < 1e-10)
            return;
        const double len = std::sqrt(len2);
        const double o = (extent(a, n) + extent(b, n) - std::fabs(dot(d, n))) / len;
        best = std::min(best, o);
    };
    for (int k = 0; k < 3; ++k)
    {
        test(a.axis[k]);
        test(b.axis[k]);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const double *u = a.axis[i], *v = b.axis[j];
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
            test(n);
        }
    return std::max(0.0, best);
}

// The deepest penetration among the boxes: below the ground plane y = 0,
// or between two boxes whose centres are close enough to touch.
double
penetration(const std::vector<Box> &boxes)
{
    double deepest = 0;
    std::unordered_map<int64_t, std::vector<int>> cells;
    auto key = [](int x, int y, int z) {
        return ((int64_t)(x + (1 << 20)) << 42) | ((int64_t)(y + (1 << 20)) << 21) |
               (int64_t)(z + (1 << 20));
    };
    auto cell = [](double v) { return (int)std::floor(v / 2.0); };
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const Box &b = boxes[i];
        double lowest = b.c[1];
        for (int k = 0; k < 3; ++k)
            lowest -= 0.5 * std::fabs(b.axis[k][1]);
        deepest = std::max(deepest, -lowest);
        cells[key(cell(b.c[0]), cell(b.c[1]), cell(b.c[2]))].push_back((int)i);
    }
    const double reach2 = 3.0; // (diagonal of a unit box)^2
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const Box &a = boxes[i];
        const int x = cell(a.c[0]), y = cell(a.c[1]), z = cell(a.c[2]);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz)
                {
                    auto it = cells.find(key(x + dx, y + dy, z + dz));
                    if (it == cells.end())
                        continue;
                    for (int j : it->second)
                    {
                        if (j <= (int)i)
                            continue;
                        const Box &b = boxes[(size_t)j];
                        double d2 = 0;
                        for (int c = 0; c < 3; ++c)
                            d2 += (b.c[c] - a.c[c]) * (b.c[c] - a.c[c]);
                        if (d2 < reach2)
                            deepest = std::max(deepest, overlap(a, b));
                    }
                }
    }
    return deepest;
}

// Kinetic energy of a unit box of theMass (its inertia is m/6 about every
// axis through its centre).
double
kinetic(const double v[3], const double w[3])
{
    return 0.5 * theMass * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) +
           0.5 * (theMass / 6) * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
}

struct Result
{
    double ms = 0;      // all steps
    int steps = 0;      // steps run
    double peak = 0;    // deepest penetration after any step
    double energy = 0;  // after the last step
    bool ok = true;
};

// Seconds our side may step before it stops.
double
budget()
{
    const char *v = std::getenv("CORVANE_BENCH_RBD_SECONDS");
    const double s = v ? std::atof(v) : 0;
    return s > 0 ? s : 600;
}

// ---- Bullet ----

Result
runBullet(const std::vector<Pose> &poses)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.80665, 0));

    btStaticPlaneShape groundShape(btVector3(0, 1, 0), 0);
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, &groundShape);
    groundInfo.m_friction = theFriction;
    groundInfo.m_restitution = theBounce;
    btRigidBody ground(groundInfo);
    world.addRigidBody(&ground);

    btConvexHullShape boxShape;
    for (int k = 0; k < 8; ++k)
        boxShape.addPoint(btVector3(k & 1 ? 0.5 : -0.5, k & 2 ? 0.5 : -0.5, k & 4 ? 0.5 : -0.5),
                          k == 7);
    btVector3 inertia;
    boxShape.calculateLocalInertia(theMass, inertia);

    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Pose &p : poses)
    {
        btTransform xf(btQuaternion(p.q[0], p.q[1], p.q[2], p.q[3]),
                       btVector3(p.t[0], p.t[1], p.t[2]));
        motions.emplace_back(new btDefaultMotionState(xf));
        btRigidBody::btRigidBodyConstructionInfo info(theMass, motions.back().get(), &boxShape,
                                                      inertia);
        info.m_friction = theFriction;
        info.m_restitution = theBounce;
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
    }

    Result r;
    std::vector<Box> boxes(poses.size());
    for (int s = 0; s < theSteps; ++s)
    {
        r.ms += bench::timeMs([&] { world.stepSimulation(btScalar(theStep), 1, btScalar(theStep)); });
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const btTransform &xf = bodies[i]->getWorldTransform();
            const btMatrix3x3 &m = xf.getBasis();
            for (int c = 0; c < 3; ++c)
            {
                boxes[i].c[c] = xf.getOrigin()[c];
                for (int k = 0; k < 3; ++k)
                    boxes[i].axis[k][c] = m[c][k]; // column k is local axis k
            }
        }
        r.peak = std::max(r.peak, penetration(boxes));
        ++r.steps;
    }
    for (const std::unique_ptr<btRigidBody> &b : bodies)
    {
        const double v[3] = {b->getLinearVelocity().x(), b->getLinearVelocity().y(),
                             b->getLinearVelocity().z()};
        const double w[3] = {b->getAngularVelocity().x(), b->getAngularVelocity().y(),
                             b->getAngularVelocity().z()};
        r.energy += kinetic(v, w);
    }
    for (const std::unique_ptr<btRigidBody> &b : bodies)
        world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
    return r;
}

// ---- ours ----

// True once the library's rigid-body types are registered.
bool
haveRigidBodies()
{
    static const bool have = [] {
        initializeSIM();
        void *lib = UT_DSO::loadLibrary("libCorvaneSIM.so");
        if (!lib || !UT_DSO::callEntryPoint(lib, "initializeRBD"))
            return false;
        SIM_Engine probe(nullptr);
        return probe.getDataFactory("RBD_Solver") != nullptr &&
               probe.getDataFactory("RBD_State") != nullptr;
    }();
    return have;
}

GU_Detail *
quadMesh(const std::vector<UT_Vector3> &pts, const std::vector<std::vector<int>> &faces)
{
    GU_Detail *gdp = new GU_Detail();
    std::vector<GEO_Point *> made;
    for (const UT_Vector3 &p : pts)
    {
        made.push_back(gdp->insertPoint());
        made.back()->setPos(p);
    }
    for (const std::vector<int> &f : faces)
    {
        GEO_PrimPoly *poly = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        for (int v : f)
            poly->appendVertex(made[(size_t)v]);
        poly->close();
    }
    return gdp;
}

void
setOptions(SIM_Data *data, const SIM_Options &opts)
{
    if (data)
        data->setParameters(opts);
}

SIM_Data *
addGeometry(SIM_Object &o, GU_Detail *gdp, int sdfmode)
{
    SIM_Data *d = o.createNamedSubData("Geometry", "SIM_GeometryCopy", 0);
    SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(d, "SIM_Geometry"));
    GU_DetailHandle gdh;
    gdh.allocateAndSet(gdp, true);
    geo->setOwnGeometry(gdh);
    SIM_Options sdf;
    sdf.setOptionI("mode", sdfmode);
    setOptions(d->createNamedSubData("Volume", "SIM_SDF", 0), sdf);
    return d;
}

void
addMaterial(SIM_Object &o)
{
    SIM_Options phys;
    phys.setOptionF("friction", theFriction);
    phys.setOptionF("bounce", theBounce);
    setOptions(o.createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0), phys);
    SIM_Options label;
    label.setOptionS("colliderlabel", "Volume");
    setOptions(o.createNamedSubData("Colliders", "SIM_ColliderLabel", 0), label);
}

// The engine at time 0 holding the ground and the boxes.
std::unique_ptr<SIM_Engine>
buildOurs(const std::vector<Pose> &poses, std::vector<SIM_Object *> &boxes)
{
    std::unique_ptr<SIM_Engine> engine(new SIM_Engine(nullptr));
    SIM_CacheOptions cache(engine->getCacheOptions());
    cache.setIsCacheEnabled(false);
    engine->setCacheOptions(cache);
    engine->setTimeStep(theStep);
    engine->setSimulationTime(0, false, false);

    SIM_Object *ground = engine->addSimulationObject(false);
    ground->setName("ground");
    ground->createNamedSubData("Solver", "SIM_SolverStatic", 0);
    addGeometry(*ground,
                quadMesh({UT_Vector3(-100, 0, -100), UT_Vector3(100, 0, -100),
                          UT_Vector3(100, 0, 100), UT_Vector3(-100, 0, 100)},
                         {{0, 3, 2, 1}}),
                4);
    addMaterial(*ground);

    std::vector<UT_Vector3> corners;
    for (int k = 0; k < 8; ++k)
        corners.emplace_back(k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f);
    const std::vector<std::vector<int>> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    SIM_Data *solver = nullptr;
    SIM_Data *geometry = nullptr;
    SIM_Data *gravity = nullptr;
    SIM_ObjectArray group;
    boxes.clear();
    for (size_t i = 0; i < poses.size(); ++i)
    {
        SIM_Object *o = engine->addSimulationObject(false);
        o->setName(("box" + std::to_string(i)).c_str());
        // One solver, one geometry and one gravity, shared by every box.
        if (!solver)
            solver = o->createNamedSubData("Solver", "RBD_Solver", 0);
        else
            o->setNamedSubData("Solver", solver, 0);
        if (!geometry)
            geometry = addGeometry(*o, quadMesh(corners, faces), 2);
        else
            o->setNamedSubData("Geometry", geometry, 0);
        if (!gravity)
            gravity = o->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0);
        else
            o->setNamedSubData("Forces/Gravity", gravity, 0);
        addMaterial(*o);
        SIM_Data *state = o->createNamedSubData("Position", "RBD_State", 0);
        SIM_Options opts;
        opts.setOptionV3("t", UT_Vector3((fpreal32)poses[i].t[0], (fpreal32)poses[i].t[1],
                                         (fpreal32)poses[i].t[2]));
        setOptions(state, opts);
        if (SIM_PositionSimple *p = static_cast<SIM_PositionSimple *>(
                SIM_Data::castPointerToType(state, "SIM_PositionSimple")))
            p->getOptions().setOptionQ("orient", UT_Quaternion((fpreal32)poses[i].q[0],
                                                               (fpreal32)poses[i].q[1],
                                                               (fpreal32)poses[i].q[2],
                                                               (fpreal32)poses[i].q[3]));
        boxes.push_back(o);
        group.uniqueSortedInsert(o);
    }
    SIM_Relationship *rel = engine->addRelationship("collide", 0);
    if (rel)
    {
        rel->createNamedSubData("Collide", "SIM_RelationshipCollide", 0);
        SIM_ObjectArray affectors(group);
        affectors.uniqueSortedInsert(ground);
        rel->setGroup(group);
        rel->setAffGroup(affectors);
    }
    return engine;
}

Result
runOurs(const std::vector<Pose> &poses)
{
    std::vector<SIM_Object *> objects;
    std::unique_ptr<SIM_Engine> engine = buildOurs(poses, objects);
    Result r;
    std::vector<Box> boxes(poses.size());
    const double limit = budget() * 1000;
    for (int s = 1; s <= theSteps && r.ok && r.ms < limit; ++s)
    {
        r.ms += bench::timeMs(
            [&] { engine->setSimulationTime(engine->getSimulationTime(s + 1), false, false); });
        r.steps = s;
        r.energy = 0;
        const SIM_ObjectArray &live = engine->getSimulationObjects().getObjects();
        size_t b = 0;
        for (unsigned i = 0; i < live.entries() && b < boxes.size(); ++i)
        {
            const SIM_Object *o = live(i);
            if (std::string(o->getName().nonNullBuffer()) == "ground")
                continue;
            const SIM_Position *pos = o->getPosition();
            if (!pos)
            {
                r.ok = false;
                break;
            }
            // Row vectors: world = local * M.
            UT_DMatrix4 m;
            pos->getTransform(m);
            for (int c = 0; c < 3; ++c)
            {
                boxes[b].c[c] = m(3, c);
                for (int k = 0; k < 3; ++k)
                    boxes[b].axis[k][c] = m(k, c);
            }
            const SIM_Options *opts = pos->getOptionsPointer();
            UT_Vector3 v = opts ? opts->getOptionV3("vel") : UT_Vector3();
            UT_Vector3 w = opts ? opts->getOptionV3("angvel") : UT_Vector3();
            const double vv[3] = {v.x(), v.y(), v.z()};
            const double ww[3] = {w.x() * M_PI / 180, w.y() * M_PI / 180, w.z() * M_PI / 180};
            r.energy += kinetic(vv, ww);
            ++b;
        }
        r.ok = r.ok && b == boxes.size();
        if (r.ok)
            r.peak = std::max(r.peak, penetration(boxes));
    }
    return r;
}

void
BM_BoxPile(benchmark::State &state)
{
    const std::vector<Pose> poses = pile((int)state.range(0));
    const bool ours = haveRigidBodies();
    Result peer, mine;
    if (ours)
        bench::alternate(
            state,
            [&] {
                peer = runBullet(poses);
                return peer.ms;
            },
            [&] {
                mine = runOurs(poses);
                return mine.ms;
            });
    else
    {
        for (auto _ : state)
        {
            peer = runBullet(poses);
            state.SetIterationTime(peer.ms / 1000.0);
        }
        state.SetLabel("no rigid-body solver in this library: Bullet only");
    }
    // The medians of the rounds (the last round when only Bullet runs).
    const double peerms = ours ? state.counters["peer_ms"].value : peer.ms;
    state.counters["peer_ms/step"] = peerms / std::max(1, peer.steps);
    state.counters["peer_peak_pen"] = peer.peak;
    state.counters["peer_final_ke"] = peer.energy;
    if (ours)
    {
        if (!mine.ok)
            state.SkipWithError("our pile lost its boxes' positions");
        state.counters["ours_ms/step"] = state.counters["ours_ms"].value / std::max(1, mine.steps);
        state.counters["ours_steps"] = mine.steps;
        if (mine.steps < theSteps)
            state.SetLabel("ours stopped after " + std::to_string(mine.steps) +
                           " steps: CORVANE_BENCH_RBD_SECONDS");
        state.counters["ratio"] = state.counters["ours_ms/step"].value /
                                  std::max(1e-9, state.counters["peer_ms/step"].value);
        state.counters["ours_peak_pen"] = mine.peak;
        state.counters["ours_final_ke"] = mine.energy;
    }
    state.counters.erase("ours_ms");
    state.counters.erase("peer_ms");
}
} // namespace

BENCHMARK(BM_BoxPile)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxPile)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
