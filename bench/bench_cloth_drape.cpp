// A 2 m sheet of 100 x 100 points pinned at the two corners of one edge
// drapes over a sphere of radius 0.4 m: 48 frames at 24 fps.  Ours: the
// cloth solver (its default options, or a looser conjugate-gradient
// tolerance), one thread.  Bullet: the same mesh, mass and pins through
// btSoftBodyHelpers::CreatePatch, the sphere a static rigid body, either
// its classic soft body (position-based links, vertices against the
// sphere's sparse distance field) or its deformable multibody world (mass
// springs, linearised backward Euler).
// BM_Bullet sweeps the deformable world's settings, BM_Classic the classic
// soft body's (substeps, position iterations), BM_Ours our tolerance;
// BM_Drape times ours and one classic setting in alternating rounds and
// says whether each side is sound and reaches the other's accuracy.  Each
// side prints CPU ms per frame, its work and its errors: the largest edge
// stretch (any frame, last frame), the mean edge stretch at the end, the
// deepest point inside the sphere (negative: the closest stays outside),
// the points resting within 20 mm of it and the lowest point at the end;
// ours also the frame whose solve aborted, when one did; and a hash of the
// last frame's coordinates, equal when two builds' runs end bit for bit
// alike.

#include "bench_alternate.h"

#include "CLO_Initialize.h"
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
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletSoftBody/btDeformableBodySolver.h>
#include <BulletSoftBody/btDeformableGravityForce.h>
#include <BulletSoftBody/btDeformableMassSpringForce.h>
#include <BulletSoftBody/btDeformableMultiBodyConstraintSolver.h>
#include <BulletSoftBody/btDeformableMultiBodyDynamicsWorld.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int theSide = 100;
const float theSize = 2.0f;
const float theHeight = 1.6f;
const double theFrame = 1.0 / 24;
const int theFrames = 48;
const float theRadius = 0.4f;
const float theCentre[3] = {0, 1.05f, 0.45f};
const float theMass = 0.4f; // density 0.1 over 4 m^2
const float theGravity = 9.80665f;

struct Result
{
    double ms = 0;      // CPU time of the stepping, all frames
    double wallMs = 0;
    float deepest = -1; // deepest point inside the sphere, any frame
    float stretch = 0;  // largest edge stretch, any frame
    float endStretch = 0;  // largest edge stretch, last frame
    float meanStretch = 0; // mean |stretch| of the edges, last frame
    int resting = 0;    // points within 20 mm of the sphere, last frame
    float lowest = 0;   // lowest point of the sheet, last frame
    int substeps = 0;   // per frame
    int64 iterations = 0; // all frames: ours CG, classic position iterations
    bool finite = true;
    int abortedAt = 0;    // ours: the frame whose solve was aborted, 0 none
    uint64_t hash = 0;    // FNV-1a of the last frame's coordinates' bits
};

double
nowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double
cpuMs()
{
    return bench::clockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// Point (i, j) of the grid: i along x, j along z, row j = 99 at z = +1.
void
gridPoint(int i, int j, float p[3])
{
    const float s = theSize / (float)(theSide - 1);
    p[0] = -1 + s * (float)i;
    p[1] = theHeight;
    p[2] = -1 + s * (float)j;
}

void
measure(Result &r, const std::vector<float> &xyz)
{
    const float rest = theSize / (float)(theSide - 1);
    auto at = [&](int i, int j) { return &xyz[(size_t)(3 * (j * theSide + i))]; };
    double sum = 0;
    int edges = 0;
    r.endStretch = 0;
    r.resting = 0;
    r.lowest = 1e30f;
    for (int j = 0; j < theSide; ++j)
        for (int i = 0; i < theSide; ++i)
        {
            const float *a = at(i, j);
            if (!std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(a[2]))
                r.finite = false;
            const float d = std::sqrt((a[0] - theCentre[0]) * (a[0] - theCentre[0]) +
                                      (a[1] - theCentre[1]) * (a[1] - theCentre[1]) +
                                      (a[2] - theCentre[2]) * (a[2] - theCentre[2]));
            r.deepest = std::max(r.deepest, theRadius - d);
            if (d < theRadius + 0.02f)
                ++r.resting;
            r.lowest = std::min(r.lowest, a[1]);
            for (int k = 0; k < 2; ++k)
            {
                if ((k == 0 && i + 1 >= theSide) || (k == 1 && j + 1 >= theSide))
                    continue;
                const float *b = k == 0 ? at(i + 1, j) : at(i, j + 1);
                const float l = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) +
                                          (a[1] - b[1]) * (a[1] - b[1]) +
                                          (a[2] - b[2]) * (a[2] - b[2]));
                r.endStretch = std::max(r.endStretch, l / rest - 1);
                sum += std::fabs(l / rest - 1);
                ++edges;
            }
        }
    r.stretch = std::max(r.stretch, r.endStretch);
    r.hash = 14695981039346656037ull;
    for (const float c : xyz)
    {
        uint32_t bits;
        std::memcpy(&bits, &c, sizeof bits);
        for (int k = 0; k < 4; ++k)
            r.hash = (r.hash ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
    }
    r.meanStretch = (float)(sum / std::max(1, edges));
    if (!r.finite)
        r.stretch = r.endStretch = r.meanStretch = r.deepest = 1e30f;
}

// ---- ours --------------------------------------------------------------------

SIM_Options &
optionsOf(SIM_Data *d)
{
    return const_cast<SIM_Options &>(*d->getOptionsPointer());
}

GU_Detail *
sheetDetail()
{
    GU_Detail *gdp = new GU_Detail();
    std::vector<GEO_Point *> pts;
    for (int j = 0; j < theSide; ++j)
        for (int i = 0; i < theSide; ++i)
        {
            float p[3];
            gridPoint(i, j, p);
            GEO_Point *pt = gdp->insertPoint();
            pt->setPos(UT_Vector3(p[0], p[1], p[2]));
            pts.push_back(pt);
        }
    auto tri = [&](int a, int b, int c) {
        GEO_PrimPoly *poly = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        poly->appendVertex(pts[(size_t)a]);
        poly->appendVertex(pts[(size_t)b]);
        poly->appendVertex(pts[(size_t)c]);
        poly->close();
    };
    for (int j = 0; j + 1 < theSide; ++j)
        for (int i = 0; i + 1 < theSide; ++i)
        {
            const int a = j * theSide + i, b = a + 1, d = a + theSide, e = d + 1;
            tri(a, e, b);
            tri(a, d, e);
        }
    return gdp;
}

GU_Detail *
sphereDetail()
{
    // the poles and a ring: the volume is a sphere about the box centre
    // through the farthest point
    GU_Detail *gdp = new GU_Detail();
    std::vector<GEO_Point *> pts;
    const float r = theRadius;
    const float v[6][3] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
    for (const auto &p : v)
    {
        GEO_Point *pt = gdp->insertPoint();
        pt->setPos(UT_Vector3(p[0], p[1], p[2]));
        pts.push_back(pt);
    }
    const int f[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0},
                         {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5}};
    for (const auto &t : f)
    {
        GEO_PrimPoly *poly = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        for (int k : t)
            poly->appendVertex(pts[(size_t)k]);
        poly->close();
    }
    return gdp;
}

void
pin(SIM_Engine &engine, SIM_Object &sheet, int p, int n)
{
    SIM_Relationship *rel = engine.addRelationship(("pin" + std::to_string(n)).c_str(), 0);
    SIM_Data *c = rel->createNamedSubData("Constraint", "SIM_Constraint", 0);
    c->createNamedSubData("Rel", "SIM_ConRelHard", 0);
    SIM_Data *cur = c->createNamedSubData("CurrentAnchor", "SIM_ConAnchorObjPointNumPos", 0);
    cur->initializeFromParmDefaults();
    optionsOf(cur).setOptionS("object", "sheet");
    optionsOf(cur).setOptionI("pointnum", p);
    SIM_Data *goal = c->createNamedSubData("GoalAnchor", "SIM_ConAnchorWorldSpacePos", 0);
    goal->initializeFromParmDefaults();
    float at[3];
    gridPoint(p % theSide, p / theSide, at);
    optionsOf(goal).setOptionV3("t", UT_Vector3(at[0], at[1], at[2]));
    rel->addGroup(&sheet);
}

// tolerance: the conjugate-gradient tolerance (0: the default, 0.005)
Result
runOurs(double tolerance = 0)
{
    initializeSIM();
    initializeCLO();
    std::unique_ptr<SIM_Engine> engine(new SIM_Engine(nullptr));
    SIM_CacheOptions cache(engine->getCacheOptions());
    cache.setIsCacheEnabled(false);
    engine->setCacheOptions(cache);
    engine->setTimeStep(theFrame);
    engine->setSimulationTime(0, false, false);

    SIM_Object *ball = engine->addSimulationObject(false);
    ball->setName("ball");
    ball->createNamedSubData("Solver", "SIM_SolverStatic", 0);
    SIM_Geometry *bg = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        ball->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
    bg->setOwnGeometry(sphereDetail());
    optionsOf(bg->getOrCreateAlternateRepresentation("Volume", "SIM_SDF")).setOptionI("mode", 3);
    SIM_Data *pos = ball->createNamedSubData("Position", "SIM_PositionSimple", 0);
    optionsOf(pos).setOptionV3("t", UT_Vector3(theCentre[0], theCentre[1], theCentre[2]));
    SIM_Data *label = ball->createNamedSubData("Colliders", "SIM_ColliderLabel", 0);
    optionsOf(label).setOptionS("colliderlabel", "Volume");

    SIM_Object *sheet = engine->addSimulationObject(true);
    sheet->setName("sheet");
    SIM_Data *solver = sheet->createNamedSubData("Solver", "CLO_Solver", 0);
    if (tolerance > 0)
    {
        SIM_Data *integ = solver->createNamedSubData("ClothIntegrator", "CLO_Integrator_BW", 0);
        integ->initializeFromParmDefaults();
        optionsOf(integ).setOptionF("tolerance", tolerance);
    }
    SIM_Geometry *sg = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        sheet->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
    sg->setOwnGeometry(sheetDetail());
    SIM_Data *pp = sheet->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0);
    pp->initializeFromParmDefaults();
    optionsOf(pp).setOptionF("density", 0.1);
    sheet->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0);
    pin(*engine, *sheet, (theSide - 1) * theSide, 0);
    pin(*engine, *sheet, theSide * theSide - 1, 1);
    SIM_Relationship *rel = engine->addRelationship("drape", 0);
    rel->createNamedSubData("Collide", "SIM_RelationshipCollide", 0);
    rel->setGroup(sheet);
    rel->setAffGroup(ball);

    Result r;
    std::vector<float> xyz((size_t)(3 * theSide * theSide));
    int64 substeps = 0;
    for (int f = 1; f <= theFrames; ++f)
    {
        const double t0 = nowMs(), c0 = cpuMs();
        engine->setSimulationTime(engine->getSimulationTime(f + 1), false, false);
        r.ms += cpuMs() - c0;
        r.wallMs += nowMs() - t0;
        const SIM_ObjectArray &live = engine->getSimulationObjects().getObjects();
        for (unsigned k = 0; k < live.entries(); ++k)
        {
            const SIM_Object *o = live(k);
            if (!(o->getName() == "sheet") || !o->getGeometry())
                continue;
            GU_DetailHandle gdh = o->getGeometry()->getGeometry();
            const GU_Detail *gdp = gdh.readLock();
            for (int i = 0; gdp && i < theSide * theSide; ++i)
            {
                const UT_Vector4 &p = gdp->points()(i)->getPos();
                xyz[(size_t)(3 * i)] = p.x();
                xyz[(size_t)(3 * i + 1)] = p.y();
                xyz[(size_t)(3 * i + 2)] = p.z();
            }
            gdh.unlock(gdp);
            if (const SIM_Data *st = o->getConstNamedSubData("State"))
            {
                substeps = st->getOptionsPointer()->getOptionI("totalsubsteps");
                r.iterations = st->getOptionsPointer()->getOptionI("totaliter");
                if (!r.abortedAt && st->getOptionsPointer()->getOptionB("failed"))
                    r.abortedAt = f;
            }
        }
        measure(r, xyz);
    }
    r.substeps = (int)std::max<int64>(1, (substeps + theFrames - 1) / theFrames);
    return r;
}

// ---- Bullet ------------------------------------------------------------------

// Every frame of a Bullet side stepped and timed, its sheet measured after
// each.  CreatePatch numbers node (ix, iy) as iy * rx + ix, ix from corner00
// toward corner10 (x) and iy toward corner01 (z): the grid's order.
void
stepBulletFrames(btDynamicsWorld &world, const btSoftBody &psb, int substeps, Result &r)
{
    std::vector<float> xyz((size_t)(3 * theSide * theSide));
    for (int f = 1; f <= theFrames; ++f)
    {
        const double t0 = nowMs(), c0 = cpuMs();
        world.stepSimulation(theFrame, substeps, theFrame / substeps);
        r.ms += cpuMs() - c0;
        r.wallMs += nowMs() - t0;
        for (int i = 0; i < theSide * theSide; ++i)
        {
            const btVector3 &x = psb.m_nodes[i].m_x;
            xyz[(size_t)(3 * i)] = (float)x.x();
            xyz[(size_t)(3 * i + 1)] = (float)x.y();
            xyz[(size_t)(3 * i + 2)] = (float)x.z();
        }
        measure(r, xyz);
    }
}

// The sphere as a static Bullet body, friction 0.9.
struct BulletBall
{
    btSphereShape shape{theRadius};
    btRigidBody body{info(shape)};

    static btRigidBody::btRigidBodyConstructionInfo
    info(btSphereShape &sphere)
    {
        btRigidBody::btRigidBodyConstructionInfo i(0, nullptr, &sphere);
        i.m_startWorldTransform.setIdentity();
        i.m_startWorldTransform.setOrigin(btVector3(theCentre[0], theCentre[1], theCentre[2]));
        i.m_friction = 0.9;
        return i;
    }
};

// The sheet as a Bullet patch over the grid's corners, with diagonals;
// fixeds are CreatePatch's corner flags.
btSoftBody *
createSheet(btSoftBodyWorldInfo &wi, int fixeds)
{
    float c00[3], c10[3], c01[3], c11[3];
    gridPoint(0, 0, c00);
    gridPoint(theSide - 1, 0, c10);
    gridPoint(0, theSide - 1, c01);
    gridPoint(theSide - 1, theSide - 1, c11);
    return btSoftBodyHelpers::CreatePatch(
        wi, btVector3(c00[0], c00[1], c00[2]), btVector3(c10[0], c10[1], c10[2]),
        btVector3(c01[0], c01[1], c01[2]), btVector3(c11[0], c11[1], c11[2]), theSide, theSide,
        fixeds, true);
}

// The settings of Bullet's side.
struct BulletSettings
{
    int substeps;
    double stiffness; // N/m per spring
    double damping;   // per spring
    double margin;    // m, the sheet's collision margin
    int cgIterations; // the conjugate-gradient cap per solve
    bool alongSprings; // damping along the springs only (conserves angular momentum)
};

// Bullet's solver with its conjugate-gradient cap set.
class CappedSolver : public btDeformableBodySolver
{
public:
    explicit CappedSolver(int cap)
    {
        m_cg.m_maxIterations = cap;
        m_cr.m_maxIterations = cap;
    }
};

Result
runBullet(const BulletSettings &b)
{
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    CappedSolver deformableSolver(b.cgIterations);
    btDeformableMultiBodyConstraintSolver solver;
    solver.setDeformableSolver(&deformableSolver);
    btDeformableMultiBodyDynamicsWorld world(&dispatcher, &broadphase, &solver, &config,
                                             &deformableSolver);
    const btVector3 gravity(0, -theGravity, 0);
    world.setGravity(gravity);
    world.getWorldInfo().m_gravity = gravity;
    world.getWorldInfo().m_sparsesdf.Initialize();
    // Left at its default: the deformable solver's linearised backward
    // Euler step (one conjugate-gradient solve a substep).  Its Newton mode
    // (setImplicit(true)) leaves the nodes where they are in this release.

    BulletBall ball;
    world.addRigidBody(&ball.body);

    // fixed corners: 4 is corner01, 8 corner11 (the edge at z = +1)
    btSoftBody *psb = createSheet(world.getWorldInfo(), 4 + 8);
    psb->getCollisionShape()->setMargin((btScalar)b.margin);
    psb->generateBendingConstraints(2);
    psb->setTotalMass(theMass);
    psb->m_cfg.kKHR = 1;
    psb->m_cfg.kCHR = 1;
    psb->m_cfg.kDF = 0.9;
    psb->m_cfg.collisions = btSoftBody::fCollision::SDF_RD | btSoftBody::fCollision::SDF_RDF;
    psb->m_sleepingThreshold = 0;
    btSoftBodyHelpers::generateBoundaryFaces(psb);
    world.addSoftBody(psb);
    btDeformableMassSpringForce springs((btScalar)b.stiffness, (btScalar)b.damping, b.alongSprings);
    world.addForce(psb, &springs);
    btDeformableGravityForce gravityForce(gravity);
    world.addForce(psb, &gravityForce);

    Result r;
    r.substeps = b.substeps;
    stepBulletFrames(world, *psb, b.substeps, r);
    world.removeSoftBody(psb);
    world.removeRigidBody(&ball.body);
    delete psb;
    return r;
}

// The settings of Bullet's classic soft body (position-based links).
struct ClassicSettings
{
    int substeps;
    int piterations; // position iterations a substep
    double bendLST;  // stiffness of the bending links, 0: none
    double damping;  // kDP
    double margin;   // m, the sheet's collision margin
    double voxel;    // m, the sparse distance field's voxel
};

// Bullet's classic btSoftBody cloth in a soft-rigid world: the same mesh
// and mass, the corners pinned, vertex against the sphere's distance field.
Result
runClassic(const ClassicSettings &b)
{
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    const btVector3 gravity(0, -theGravity, 0);
    world.setGravity(gravity);
    btSoftBodyWorldInfo &wi = world.getWorldInfo();
    wi.m_gravity = gravity;
    wi.air_density = 0;
    wi.m_sparsesdf.Initialize();
    wi.m_sparsesdf.setDefaultVoxelsz((btScalar)b.voxel);
    wi.m_sparsesdf.Reset();

    BulletBall ball;
    world.addRigidBody(&ball.body);

    btSoftBody *psb = createSheet(wi, 0);
    psb->getCollisionShape()->setMargin((btScalar)b.margin);
    if (b.bendLST > 0)
    {
        btSoftBody::Material *bend = psb->appendMaterial();
        bend->m_kLST = (btScalar)b.bendLST;
        psb->generateBendingConstraints(2, bend);
    }
    // mass by area as ours, then the two corners of the edge at z = +1 pinned
    psb->setTotalMass(theMass, true);
    psb->setMass((theSide - 1) * theSide, 0);
    psb->setMass(theSide * theSide - 1, 0);
    psb->m_cfg.piterations = b.piterations;
    psb->m_cfg.kDP = (btScalar)b.damping;
    psb->m_cfg.kDF = 0.9;
    psb->m_cfg.kCHR = 1;
    psb->m_cfg.kKHR = 1;
    psb->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    psb->m_sleepingThreshold = 0;
    world.addSoftBody(psb);

    Result r;
    r.substeps = b.substeps;
    r.iterations = (int64)b.piterations * b.substeps * theFrames;
    stepBulletFrames(world, *psb, b.substeps, r);
    world.removeSoftBody(psb);
    world.removeRigidBody(&ball.body);
    delete psb;
    return r;
}

std::string
classicName(const ClassicSettings &b)
{
    char n[128];
    std::snprintf(n, sizeof n, "classic n=%d it=%d bend=%g kDP=%g margin=%gmm voxel=%gmm",
                  b.substeps, b.piterations, b.bendLST, b.damping, 1000 * b.margin,
                  1000 * b.voxel);
    return n;
}

void
report(benchmark::State &state, const char *side, const Result &r)
{
    const std::string n(side);
    state.counters[n + "_ms/frame"] = r.ms / theFrames;
    state.counters[n + "_deepest_mm"] = 1000 * r.deepest;
    state.counters[n + "_stretch"] = r.stretch;
    state.counters[n + "_end_stretch"] = r.endStretch;
    state.counters[n + "_resting"] = r.resting;
    state.counters[n + "_substeps"] = r.substeps;
    if (!r.finite)
        state.counters[n + "_nan"] = 1;
    if (r.abortedAt)
        state.counters[n + "_aborted_frame"] = r.abortedAt;
}

const char *
printResult(const char *side, const Result &r)
{
    static char line[512];
    char aborted[48] = "";
    if (r.abortedAt)
        std::snprintf(aborted, sizeof aborted, "  ABORTED at frame %d", r.abortedAt);
    std::snprintf(line, sizeof line,
                  "%-44s cpu ms/frame %8.1f (wall %8.1f)  stretch max %.3g end %.3g mean %.4f  "
                  "deepest mm %7.1f  resting %4d  lowest y %.3f  substeps %d  hash %016llx%s%s",
                  side, r.ms / theFrames, r.wallMs / theFrames, r.stretch, r.endStretch,
                  r.meanStretch, 1000 * r.deepest, r.resting, r.lowest, r.substeps,
                  (unsigned long long)r.hash, r.finite ? "" : "  NOT FINITE", aborted);
    return line;
}

std::string
bulletName(const BulletSettings &b)
{
    char n[128];
    std::snprintf(n, sizeof n, "bullet n=%d k=%g d=%g%s margin=%gmm cg=%d", b.substeps,
                  b.stiffness, b.damping, b.alongSprings ? " along" : "", 1000 * b.margin,
                  b.cgIterations);
    return n;
}

// Sound: finite, at most 5 mm inside the sphere at any frame, the edges
// stretched by at most 1 % on average at the end and none to twice its
// length.
bool
sound(const Result &r)
{
    return r.finite && r.deepest <= 0.005f && r.meanStretch <= 0.01f && r.endStretch < 1.0f;
}

// As accurate as ref: no deeper into the sphere (1 mm slack, and never
// counted deeper than the surface), edges stretched no more at the end,
// largest and mean (5 % slack), and draped as far: the lowest point within
// 5 cm of ref's and at least half as many points resting on the sphere.
bool
reaches(const Result &r, const Result &ref)
{
    return sound(r) && r.deepest <= std::max(ref.deepest, 0.0f) + 0.001f &&
           r.endStretch <= 1.05f * ref.endStretch && r.meanStretch <= 1.05f * ref.meanStretch &&
           std::fabs(r.lowest - ref.lowest) <= 0.05f && 2 * r.resting >= ref.resting;
}

// Bullet's settings swept; arguments substeps, stiffness, damping x 100,
// margin in mm, conjugate-gradient cap, damping along the springs only.
void
BM_Bullet(benchmark::State &state)
{
    const BulletSettings b{(int)state.range(0), (double)state.range(1),
                           (double)state.range(2) / 100, (double)state.range(3) / 1000,
                           (int)state.range(4), state.range(5) != 0};
    Result r;
    for (auto _ : state)
    {
        r = runBullet(b);
        state.SetIterationTime(r.ms / 1000.0);
    }
    report(state, "bullet", r);
    std::printf("%s\n", printResult(bulletName(b).c_str(), r));
    std::fflush(stdout);
}

// Bullet's classic soft body swept; arguments substeps, position
// iterations, bending stiffness x 100, kDP x 1000, margin and voxel in mm.
void
BM_Classic(benchmark::State &state)
{
    const ClassicSettings b{(int)state.range(0), (int)state.range(1),
                            (double)state.range(2) / 100, (double)state.range(3) / 1000,
                            (double)state.range(4) / 1000, (double)state.range(5) / 1000};
    Result r;
    for (auto _ : state)
    {
        r = runClassic(b);
        state.SetIterationTime(r.ms / 1000.0);
    }
    report(state, "bullet", r);
    std::printf("%s  %s\n", printResult(classicName(b).c_str(), r),
                sound(r) ? "sound" : "NOT sound");
    std::fflush(stdout);
}

std::string
oursName(double tolerance)
{
    char n[64];
    if (tolerance > 0)
        std::snprintf(n, sizeof n, "ours tolerance=%g", tolerance);
    else
        std::snprintf(n, sizeof n, "ours (defaults)");
    return n;
}

// Ours; the argument: the conjugate-gradient tolerance x 10000, 0 the default.
void
BM_Ours(benchmark::State &state)
{
    const double tolerance = (double)state.range(0) / 10000;
    Result r;
    for (auto _ : state)
    {
        r = runOurs(tolerance);
        state.SetIterationTime(r.ms / 1000.0);
    }
    report(state, "ours", r);
    state.counters["ours_cg_iter/frame"] = (double)r.iterations / theFrames;
    std::printf("%s  CG iterations/frame %.0f\n", printResult(oursName(tolerance).c_str(), r),
                (double)r.iterations / theFrames);
    std::fflush(stdout);
}

double
median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ours beside Bullet's classic soft body, alternating in rounds; CPU
// medians.  Arguments: rounds, our tolerance x 10000 (0: the default),
// then Bullet's settings as for BM_Classic.  Prints whether each side is
// sound and reaches the other's accuracy.
void
BM_Drape(benchmark::State &state)
{
    const int rounds = (int)state.range(0);
    const double tolerance = (double)state.range(1) / 10000;
    const ClassicSettings theMatch{(int)state.range(2), (int)state.range(3),
                                   (double)state.range(4) / 100, (double)state.range(5) / 1000,
                                   (double)state.range(6) / 1000, (double)state.range(7) / 1000};
    std::vector<double> oursMs, peerMs;
    Result ours, peer;
    for (auto _ : state)
    {
        for (int k = 0; k < rounds; ++k)
        {
            ours = runOurs(tolerance);
            peer = runClassic(theMatch);
            oursMs.push_back(ours.ms / theFrames);
            peerMs.push_back(peer.ms / theFrames);
        }
        state.SetIterationTime((median(oursMs) + median(peerMs)) * theFrames / 1000.0);
    }
    report(state, "ours", ours);
    report(state, "bullet", peer);
    const double ratio = median(oursMs) / std::max(1e-9, median(peerMs));
    state.counters["ratio_cpu"] = ratio;
    std::printf("%s  CG iterations/frame %.0f\n", printResult(oursName(tolerance).c_str(), ours),
                (double)ours.iterations / theFrames);
    std::printf("%s  position iterations/frame %d\n",
                printResult(classicName(theMatch).c_str(), peer),
                theMatch.substeps * theMatch.piterations);
    std::printf("medians of %d alternating rounds, cpu ms/frame: ours %.1f bullet %.1f "
                "ratio ours/bullet %.2f; ours %s, %s bullet's accuracy; bullet %s, %s ours'\n",
                rounds, median(oursMs), median(peerMs), ratio, sound(ours) ? "sound" : "NOT sound",
                reaches(ours, peer) ? "reaches" : "does NOT reach",
                sound(peer) ? "sound" : "NOT sound",
                reaches(peer, ours) ? "reaches" : "does NOT reach");
    std::fflush(stdout);
}
} // namespace

// Bullet's settings tried: substeps, spring stiffness, damping x 100,
// margin mm, conjugate-gradient cap, damping along the springs only.  The
// sweep keeps the cases that finish in minutes: damping along the springs
// explodes at 3 and 10 substeps, full damping at 3 substeps either explodes
// (1) or holds the sheet in the air (3, 10).
BENCHMARK(BM_Bullet)
    ->ArgsProduct({{3, 10}, {100, 1000}, {100}, {10}, {300}, {1}})
    ->ArgsProduct({{3}, {100, 1000}, {100, 300, 1000}, {10}, {300}, {0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The classic soft body: 10 substeps stretch the corner edges past twice
// their length; from 20 substeps it is sound, stiffer with more substeps
// and iterations (and so hanging higher).
BENCHMARK(BM_Classic)
    ->ArgsProduct({{10, 20, 30, 40}, {10, 15, 20}, {10}, {0}, {10}, {25}})
    ->Args({100, 10, 10, 0, 10, 25})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Our tolerance: up to 0.1 the adaptive substepping takes 2 or 3 substeps
// a frame (0.05: 2, the default 0.005: 3), from 0.2 it needs 8 or more; at
// 0.3 the sheet comes apart at the finest substep and the solve aborts.
BENCHMARK(BM_Ours)->Arg(0)->Arg(100)->Arg(300)->Arg(500)->Arg(700)->Arg(1000)->Arg(2000)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Ours at its defaults beside the cheapest classic setting found that
// reaches their accuracy (40 substeps of 10 iterations); ours at tolerance
// 0.05 beside 35 substeps, whose stretch lies nearest ours, and the
// classic settings it reaches (30 and 20 substeps).
BENCHMARK(BM_Drape)
    ->Args({3, 0, 40, 10, 10, 0, 10, 25})
    ->Args({3, 500, 35, 10, 10, 0, 10, 25})
    ->Args({3, 500, 30, 10, 10, 0, 10, 25})
    ->Args({3, 500, 20, 10, 10, 0, 10, 25})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
