// Unit cubes of 1 kg (their 8 corners) falling into columns: a 10 x 1 x 10
// layer (100 cubes), a single column of 10, 3 x 10 x 3 columns and the
// 10 x 10 x 10 lattice (1000), 1.5 m apart, each shifted by up to 0.1 m (a
// fixed stream), the lowest 0.5 m above a ground whose top is y = 0;
// frames of 1/30 s, gravity 9.80665, friction 0.5 and bounce 0.2 at every
// contact (the square roots on each body, multiplied per contact on both
// sides).  Bullet's discrete dynamics world runs the same scene with its
// box-box detector (a box shape for every cube and for the ground), its
// sequential-impulse solver at 10 iterations, one thread and steps of
// 1/300 s.  Ours runs at its defaults (one substep a frame), at 10
// substeps, with face contacts averaged (contact grouping 2), with contact
// grouping 2 and 2 sub-passes to each contact pass ("light") or 1 ("light1":
// what a layer on the ground needs) and with the sphere edge tree, contact
// grouping 2, 14 contact and 6 shock passes ("edges": what stands tall
// columns of offset cubes), and the same with 3 sub-passes ("edges3").
// Every side prints its ms per frame, the frame after which the
// kinetic energy stays below 1 J (settled, -1 when it never does), the
// deepest contact (a cube below the ground or into another, over all
// frames) and the cubes not standing at the end (more than 2 cm from a rest
// height or 5 degrees from upright); ratio_* is ours / Bullet's ms per
// frame, ratio_equal_step that of 10 substeps (Bullet's step),
// ratio_equal_settling that of the fastest side of ours that stands every
// cube, settles no later than Bullet (when Bullet settles) and goes no
// deeper than Bullet's deepest contact or 1 cm (for the columns, 1 and 3
// cubes wide, only when Bullet stands them all too); each line printed also
// says what each side did.
// A side of ours stops once its frames have taken CORVANE_BENCH_RBD_SECONDS
// (default 300) and reports the frames it ran; CORVANE_BENCH_RBD_SIDES, when
// set, names the sides of ours that run (e.g. "default,edges");
// CORVANE_BENCH_RBD_OPTIONS ("name=value,...") adds a side "custom" with
// those solver options (and the sphere edge tree when CORVANE_BENCH_RBD_EDGES
// is set);
// CORVANE_BENCH_RBD_TRACE prints every frame's deepest contact, kinetic
// energy and lowest and highest centre to standard error, and
// CORVANE_BENCH_RBD_HASH a hash of every frame's transforms and velocities
// of each side (equal hashes: the same results bit for bit);
// CORVANE_BENCH_RBD_FRAMES runs that many frames in place of 120.  Without a
// rigid-body solver in the library only Bullet's side runs.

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
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <time.h>

namespace
{
// Frames of every side: CORVANE_BENCH_RBD_FRAMES, default 120.
const int theFrames = [] {
    const char *v = std::getenv("CORVANE_BENCH_RBD_FRAMES");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 120;
}();
const double theFrame = 1.0 / 30;
const double theMass = 1; // a unit cube of 1 kg
const double theFriction = 0.5;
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

// The lattice: layers of n x n cubes 1.5 m apart, upright, each shifted by
// up to 0.1 m on every axis.
std::vector<Pose>
lattice(int n, int layers)
{
    uint64_t s = 88172645463325252ull;
    auto next = [&s]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return 0.2 * ((double)(s >> 11) / 9007199254740992.0 - 0.5);
    };
    std::vector<Pose> out;
    for (int j = 0; j < layers; ++j)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
            {
                Pose p;
                p.t[0] = 1.5 * i + next();
                p.t[1] = 1.0 + 1.5 * j + next();
                p.t[2] = 1.5 * k + next();
                p.q[0] = p.q[1] = p.q[2] = 0;
                p.q[3] = 1;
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
    double ms = 0;     // all frames
    int frames = 0;    // frames run
    double peak = 0;   // deepest contact after any frame
    int lastAbove = 0; // the last frame whose kinetic energy was 1 J or more
    int fallen = 0;    // cubes not standing after the last frame
    bool ok = true;
    uint64_t hash = 1469598103934665603ull; // FNV-1a of every frame's poses and motions

    void mix(const void *data, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            hash ^= static_cast<const unsigned char *>(data)[i];
            hash *= 1099511628211ull;
        }
    }

    int settled() const { return lastAbove < frames ? lastAbove + 1 : -1; }
    // One frame's poses and kinetic energy.
    void add(int frame, const std::vector<Box> &boxes, double energy)
    {
        frames = frame;
        const double pen = penetration(boxes);
        peak = std::max(peak, pen);
        if (energy >= 1)
            lastAbove = frame;
        fallen = 0;
        for (const Box &b : boxes)
        {
            const double rest = std::floor(b.c[1]) + 0.5;
            double up = 0;
            for (int k = 0; k < 3; ++k)
                up = std::max(up, std::fabs(b.axis[k][1]));
            if (std::fabs(b.c[1] - rest) > 0.02 || up < std::cos(5 * M_PI / 180))
                ++fallen;
        }
        if (std::getenv("CORVANE_BENCH_RBD_TRACE"))
        {
            double lo = 1e9, hi = -1e9;
            for (const Box &b : boxes)
            {
                lo = std::min(lo, b.c[1]);
                hi = std::max(hi, b.c[1]);
            }
            std::fprintf(stderr,
                         "frame %d deepest %.3f energy %.2f lowest %.3f highest %.3f "
                         "not standing %d\n",
                         frame, pen, energy, lo, hi, fallen);
        }
    }
};

// CPU milliseconds of the process during one call of f (both sides run on
// one thread, so a loaded machine does not count against either).
template <typename F>
double
cpuMs(const F &f)
{
    return bench::clockMs(CLOCK_PROCESS_CPUTIME_ID, f);
}

// Seconds a side of ours may step before it stops.
double
budget()
{
    const char *v = std::getenv("CORVANE_BENCH_RBD_SECONDS");
    const double s = v ? std::atof(v) : 0;
    return s > 0 ? s : 300;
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
    world.getSolverInfo().m_numIterations = 10;
    const btScalar friction = std::sqrt(theFriction), bounce = std::sqrt(theBounce);
    btBoxShape groundShape(btVector3(200, 1, 200));
    btDefaultMotionState groundMotion(btTransform(btQuaternion(0, 0, 0, 1), btVector3(0, -1, 0)));
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0, &groundMotion, &groundShape);
    groundInfo.m_friction = friction;
    groundInfo.m_restitution = bounce;
    btRigidBody ground(groundInfo);
    world.addRigidBody(&ground);
    btBoxShape boxShape(btVector3(0.5, 0.5, 0.5));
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
        info.m_friction = friction;
        info.m_restitution = bounce;
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
    }
    Result r;
    std::vector<Box> boxes(poses.size());
    for (int f = 1; f <= theFrames; ++f)
    {
        r.ms += cpuMs(
            [&] { world.stepSimulation(btScalar(theFrame), 10, btScalar(theFrame / 10)); });
        double energy = 0;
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
            const btVector3 &lv = bodies[i]->getLinearVelocity();
            const btVector3 &av = bodies[i]->getAngularVelocity();
            const double v[3] = {lv.x(), lv.y(), lv.z()};
            const double w[3] = {av.x(), av.y(), av.z()};
            energy += kinetic(v, w);
        }
        r.add(f, boxes, energy);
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
    phys.setOptionF("friction", std::sqrt(theFriction));
    phys.setOptionF("bounce", std::sqrt(theBounce));
    setOptions(o.createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0), phys);
    SIM_Options label;
    label.setOptionS("colliderlabel", "Volume");
    setOptions(o.createNamedSubData("Colliders", "SIM_ColliderLabel", 0), label);
}

// Solver options of one side of ours.
typedef std::vector<std::pair<const char *, int>> SolverOptions;

// The engine at time 0 holding the ground and the boxes.
std::unique_ptr<SIM_Engine>
buildOurs(const std::vector<Pose> &poses, const SolverOptions &options, bool edges)
{
    std::unique_ptr<SIM_Engine> engine(new SIM_Engine(nullptr));
    SIM_CacheOptions cache(engine->getCacheOptions());
    cache.setIsCacheEnabled(false);
    engine->setCacheOptions(cache);
    engine->setTimeStep(theFrame);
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
    for (size_t i = 0; i < poses.size(); ++i)
    {
        SIM_Object *o = engine->addSimulationObject(false);
        o->setName(("box" + std::to_string(i)).c_str());
        // One solver, one geometry and one gravity, shared by every box.
        if (!solver)
        {
            solver = o->createNamedSubData("Solver", "RBD_Solver", 0);
            SIM_Options so;
            for (const auto &opt : options)
                so.setOptionI(opt.first, opt.second);
            setOptions(solver, so);
        }
        else
            o->setNamedSubData("Solver", solver, 0);
        if (!geometry)
        {
            geometry = addGeometry(*o, quadMesh(corners, faces), 2);
            if (edges)
                geometry->createNamedSubData("SphereTree", "RBD_SphereEdgeTree", 0);
        }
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
        opts.setOptionF("density", 1);
        setOptions(state, opts);
        if (SIM_PositionSimple *p = static_cast<SIM_PositionSimple *>(
                SIM_Data::castPointerToType(state, "SIM_PositionSimple")))
            p->getOptions().setOptionQ("orient", UT_Quaternion((fpreal32)poses[i].q[0],
                                                               (fpreal32)poses[i].q[1],
                                                               (fpreal32)poses[i].q[2],
                                                               (fpreal32)poses[i].q[3]));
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
runOurs(const std::vector<Pose> &poses, const SolverOptions &options, bool edges)
{
    std::unique_ptr<SIM_Engine> engine = buildOurs(poses, options, edges);
    Result r;
    std::vector<Box> boxes(poses.size());
    const double limit = budget() * 1000;
    for (int f = 1; f <= theFrames && r.ok && r.ms < limit; ++f)
    {
        r.ms += cpuMs(
            [&] { engine->setSimulationTime(engine->getSimulationTime(f + 1), false, false); });
        double energy = 0;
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
            energy += kinetic(vv, ww);
            r.mix(&m, sizeof(m));
            r.mix(&v, sizeof(v));
            r.mix(&w, sizeof(w));
            ++b;
        }
        r.ok = r.ok && b == boxes.size();
        if (r.ok)
            r.add(f, boxes, energy);
    }
    return r;
}

// Every cube standing at the end and the energy settled.
bool
stands(const Result &r)
{
    return r.ok && r.fallen == 0 && r.settled() > 0;
}

// Standing, settled as soon as Bullet (when Bullet settles at all) and no
// deeper into the ground or another cube than Bullet went, or 1 cm.
bool
settlesAsWell(const Result &mine, const Result &peer)
{
    if (!stands(mine) || mine.frames != theFrames)
        return false;
    if (peer.settled() > 0 && mine.settled() > peer.settled())
        return false;
    return mine.peak <= std::max(peer.peak, 0.01);
}

std::string
describe(const Result &r)
{
    char settled[32] = "never settled";
    if (r.settled() > 0)
        std::snprintf(settled, sizeof(settled), "settled by frame %d", r.settled());
    char text[256];
    std::snprintf(text, sizeof(text), "%d frames, %s, deepest contact %.1f mm, %d cubes not standing",
                  r.frames, settled, r.peak * 1000, r.fallen);
    return text;
}

void
report(benchmark::State &state, const char *side, const Result &r, double peerMsPerFrame)
{
    const std::string n(side);
    const double ms = r.ms / std::max(1, r.frames);
    state.counters[n + "_ms/frame"] = ms;
    state.counters[n + "_settled"] = r.settled();
    state.counters[n + "_deepest"] = r.peak;
    state.counters[n + "_fallen"] = r.fallen;
    if (r.frames < theFrames)
        state.counters[n + "_frames"] = r.frames;
    if (peerMsPerFrame > 0)
        state.counters["ratio_" + n] = ms / peerMsPerFrame;
}

void
BM_Cubes(benchmark::State &state)
{
    const std::vector<Pose> poses = lattice((int)state.range(0), (int)state.range(1));
    const bool ours = haveRigidBodies();
    Result peer;
    for (auto _ : state)
    {
        peer = runBullet(poses);
        state.SetIterationTime(peer.ms / 1000.0);
    }
    const double peerms = peer.ms / std::max(1, peer.frames);
    report(state, "bullet", peer, 0);
    if (!ours)
    {
        state.SetLabel("no rigid-body solver in this library: Bullet only");
        return;
    }
    const struct
    {
        const char *name;
        SolverOptions options;
        bool edges;
    } sides[] = {{"default", {}, false},
                 {"sub10", {{"minimumsubsteps", 10}, {"maximumsubsteps", 10}}, false},
                 {"grouped", {{"contactgroupmethod", 2}}, false},
                 {"light", {{"contactgroupmethod", 2}, {"subcontactiterations", 2}}, false},
                 {"light1", {{"contactgroupmethod", 2}, {"subcontactiterations", 1}}, false},
                 {"edges",
                  {{"contactgroupmethod", 2}, {"contactiterations", 14}, {"shockpropagation", 6}},
                  true},
                 {"edges3",
                  {{"contactgroupmethod", 2},
                   {"contactiterations", 14},
                   {"shockpropagation", 6},
                   {"subcontactiterations", 3}},
                  true}};
    const char *only = std::getenv("CORVANE_BENCH_RBD_SIDES");
    const int n = (int)state.range(0), layers = (int)state.range(1);
    std::printf("%dx%dx%d: bullet (h = 1/300, 10 iterations) %.3f ms/frame, %s\n", n, layers,
                n, peerms, describe(peer).c_str());
    // equal settling: the fastest side of ours that settles as soon and as
    // shallow as Bullet with every cube standing, against Bullet when Bullet
    // stands them too
    const char *settlingSide = nullptr;
    double settlingMs = 0;
    for (const auto &side : sides)
    {
        if (only && *only && !std::strstr(only, side.name))
            continue;
        const Result mine = runOurs(poses, side.options, side.edges);
        if (!mine.ok)
            state.SkipWithError("our cubes lost their positions");
        report(state, side.name, mine, peerms);
        const double ms = mine.ms / std::max(1, mine.frames);
        std::printf("  ours %-8s %.3f ms/frame (ours/peer %.2f), %s\n", side.name, ms,
                    ms / peerms, describe(mine).c_str());
        if (std::strcmp(side.name, "sub10") == 0)
        {
            std::printf("  equal step (h = 1/300): ours/peer %.2f\n", ms / peerms);
            state.counters["ratio_equal_step"] = ms / peerms;
        }
        if (settlesAsWell(mine, peer) && (!settlingSide || ms < settlingMs))
        {
            settlingSide = side.name;
            settlingMs = ms;
        }
        if (std::getenv("CORVANE_BENCH_RBD_HASH"))
            std::fprintf(stderr, "%s %dx%d: %d frames, hash %016llx\n", side.name,
                         (int)state.range(0), (int)state.range(1), mine.frames,
                         (unsigned long long)mine.hash);
    }
    // The columns are compared only where both sides stand them; the layer
    // and the lattice always, with what Bullet did beside the ratio.
    const bool columns = n < 10;
    if (settlingSide && (stands(peer) || !columns))
    {
        std::printf("  equal settling: ours (%s) / peer %.2f%s\n", settlingSide,
                    settlingMs / peerms,
                    stands(peer) ? "" : " (Bullet leaves cubes not standing or unsettled)");
        state.counters["ratio_equal_settling"] = settlingMs / peerms;
    }
    else
        std::printf("  equal settling: no ratio (%s)\n",
                    !settlingSide ? "no side of ours stands them all as soon and as shallow"
                                  : "Bullet does not stand them all");
    std::fflush(stdout);
    // CORVANE_BENCH_RBD_OPTIONS ("name=value,...") adds a side "custom".
    if (const char *custom = std::getenv("CORVANE_BENCH_RBD_OPTIONS"))
    {
        static std::vector<std::string> names;
        SolverOptions options;
        std::string list(custom);
        size_t at = 0;
        while (at < list.size())
        {
            size_t end = list.find(',', at);
            if (end == std::string::npos)
                end = list.size();
            const std::string item = list.substr(at, end - at);
            const size_t eq = item.find('=');
            if (eq != std::string::npos)
            {
                names.push_back(item.substr(0, eq));
                options.emplace_back(names.back().c_str(), std::atoi(item.c_str() + eq + 1));
            }
            at = end + 1;
        }
        for (size_t i = 0; i < options.size(); ++i)
            options[i].first = names[names.size() - options.size() + i].c_str();
        const Result mine = runOurs(poses, options, std::getenv("CORVANE_BENCH_RBD_EDGES") != nullptr);
        report(state, "custom", mine, peerms);
    }
}
} // namespace

// Arguments: cubes a side of a layer, layers.
BENCHMARK(BM_Cubes)->Args({10, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cubes)->Args({1, 10})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cubes)->Args({3, 10})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cubes)->Args({10, 10})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
