// A 2 m sheet of 100 x 100 points pinned at the two corners of one edge
// drapes over a sphere of radius 0.4 m: 48 frames at 24 fps.  Ours: the
// cloth solver (its default options, one thread).  Bullet: the same mesh
// through btSoftBodyHelpers::CreatePatch in a deformable multibody world
// with its implicit (backward Euler) solver, mass-spring and gravity
// forces, the sphere a static rigid body, stepped with the time step and
// substep count ours used.  Prints ms per frame, the deepest penetration of
// the sphere and the largest edge stretch of each side, and ours/Bullet.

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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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
    double ms = 0;
    float deepest = -1;
    float stretch = 0;
    int substeps = 0; // per frame
    int64 iterations = 0; // conjugate-gradient iterations, ours
    bool finite = true;
};

double
nowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
            for (int k = 0; k < 2; ++k)
            {
                if ((k == 0 && i + 1 >= theSide) || (k == 1 && j + 1 >= theSide))
                    continue;
                const float *b = k == 0 ? at(i + 1, j) : at(i, j + 1);
                const float l = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) +
                                          (a[1] - b[1]) * (a[1] - b[1]) +
                                          (a[2] - b[2]) * (a[2] - b[2]));
                r.stretch = std::max(r.stretch, l / rest - 1);
            }
        }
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

Result
runOurs()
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
    sheet->createNamedSubData("Solver", "CLO_Solver", 0);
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
        const double t0 = nowMs();
        engine->setSimulationTime(engine->getSimulationTime(f + 1), false, false);
        r.ms += nowMs() - t0;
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
            }
        }
        measure(r, xyz);
    }
    r.substeps = (int)std::max<int64>(1, (substeps + theFrames - 1) / theFrames);
    return r;
}

// ---- Bullet ------------------------------------------------------------------

Result
runBullet(int substeps, double stiffness)
{
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btDeformableBodySolver deformableSolver;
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

    btSphereShape sphere(theRadius);
    btTransform place;
    place.setIdentity();
    place.setOrigin(btVector3(theCentre[0], theCentre[1], theCentre[2]));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &sphere);
    info.m_startWorldTransform = place;
    info.m_friction = 0.9;
    btRigidBody ball(info);
    world.addRigidBody(&ball);

    float c00[3], c10[3], c01[3], c11[3];
    gridPoint(0, 0, c00);
    gridPoint(theSide - 1, 0, c10);
    gridPoint(0, theSide - 1, c01);
    gridPoint(theSide - 1, theSide - 1, c11);
    // fixed corners: 4 is corner01, 8 corner11 (the edge at z = +1)
    btSoftBody *psb = btSoftBodyHelpers::CreatePatch(
        world.getWorldInfo(), btVector3(c00[0], c00[1], c00[2]),
        btVector3(c10[0], c10[1], c10[2]), btVector3(c01[0], c01[1], c01[2]),
        btVector3(c11[0], c11[1], c11[2]), theSide, theSide, 4 + 8, true);
    psb->getCollisionShape()->setMargin(0.01);
    psb->generateBendingConstraints(2);
    psb->setTotalMass(theMass);
    psb->m_cfg.kKHR = 1;
    psb->m_cfg.kCHR = 1;
    psb->m_cfg.kDF = 0.9;
    psb->m_cfg.collisions = btSoftBody::fCollision::SDF_RD | btSoftBody::fCollision::SDF_RDF;
    psb->m_sleepingThreshold = 0;
    btSoftBodyHelpers::generateBoundaryFaces(psb);
    world.addSoftBody(psb);
    btDeformableMassSpringForce springs(stiffness, 1, true);
    world.addForce(psb, &springs);
    btDeformableGravityForce gravityForce(gravity);
    world.addForce(psb, &gravityForce);

    Result r;
    r.substeps = substeps;
    std::vector<float> xyz((size_t)(3 * theSide * theSide));
    // CreatePatch numbers node (ix, iy) as iy * rx + ix, ix from corner00
    // toward corner10 (x) and iy toward corner01 (z): the grid's order.
    for (int f = 1; f <= theFrames; ++f)
    {
        const double t0 = nowMs();
        world.stepSimulation(theFrame, substeps, theFrame / substeps);
        r.ms += nowMs() - t0;
        for (int i = 0; i < theSide * theSide; ++i)
        {
            const btVector3 &x = psb->m_nodes[i].m_x;
            xyz[(size_t)(3 * i)] = (float)x.x();
            xyz[(size_t)(3 * i + 1)] = (float)x.y();
            xyz[(size_t)(3 * i + 2)] = (float)x.z();
        }
        measure(r, xyz);
    }
    world.removeSoftBody(psb);
    world.removeRigidBody(&ball);
    delete psb;
    return r;
}

void
report(benchmark::State &state, const char *side, const Result &r)
{
    const std::string n(side);
    state.counters[n + "_ms/frame"] = r.ms / theFrames;
    state.counters[n + "_deepest_mm"] = 1000 * r.deepest;
    state.counters[n + "_stretch"] = r.stretch;
    state.counters[n + "_substeps"] = r.substeps;
    if (!r.finite)
        state.counters[n + "_nan"] = 1;
}

void
BM_Drape(benchmark::State &state)
{
    Result ours, peer;
    for (auto _ : state)
    {
        ours = runOurs();
        peer = runBullet(ours.substeps, (double)state.range(0));
        state.SetIterationTime((ours.ms + peer.ms) / 1000.0);
    }
    report(state, "ours", ours);
    report(state, "bullet", peer);
    state.counters["ours_cg_iter/frame"] = (double)ours.iterations / theFrames;
    state.counters["bullet_spring_k"] = (double)state.range(0);
    state.counters["ratio_ms"] = ours.ms / std::max(1e-9, peer.ms);
    std::printf("ms/frame ours %.1f bullet %.1f ratio %.2f; deepest mm ours %.1f bullet %.1f; "
                "stretch ours %.3f bullet %.3f; substeps %d; ours CG iterations/frame %.0f\n",
                ours.ms / theFrames, peer.ms / theFrames, ours.ms / std::max(1e-9, peer.ms),
                1000 * ours.deepest, 1000 * peer.deepest, ours.stretch, peer.stretch,
                ours.substeps, (double)ours.iterations / theFrames);
    std::fflush(stdout);
}
} // namespace

// Bullet's spring stiffness (N/m per link): its demos use 10 to 100; the
// stiffer one stretches less.
BENCHMARK(BM_Drape)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
