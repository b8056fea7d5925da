/*
 * Adds the spin of vorticle points either to the voxels of a velocity field or to the "force"
 * attribute of particles. The solve picks the target, with the field taking precedence, and holds
 * the geometry locks while the work runs. Both routes put the usable vorticles into a point tree,
 * harden it, then sum the swirl of those that reach a sample. Field values change directly, voxel
 * by voxel, while particle forces are gathered by threaded jobs and, with "computev" on, turned
 * into velocity by a second job between two clearing ones.
 */
#include "GAS_VorticleForces.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_RawField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_PtrArray.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_VoxelArrayIterator.h"
#include "gasPoints.h"

#include <cmath>

namespace
{
// The vorticles' attributes, or invalid when one is missing.
struct Vorticles
{
    explicit Vorticles(const GU_Detail *gdp)
    {
        // The three handles are moved from point to point by fill() and sum(), so an instance is
        // working state: each job builds its own and must not share it.
        GU_Detail *g = const_cast<GU_Detail *>(gdp);
        pscale = g->getPointAttribute("pscale");
        mag = g->getPointAttribute("mag");
        up = g->getPointAttribute("up");
    }
    bool valid() const
    {
        return pscale.isAttributeValid() && mag.isAttributeValid() && up.isAttributeValid();
    }
    // Only vorticles of a positive, finite radius enter the tree.
    void fill(const GU_Detail *gdp, GEO_PointTree &tree)
    {
        for (int i = 0; i < gdp->points().entries(); ++i)
        {
            const GEO_Point *pt = gdp->points()(i);
            pscale.setElement(pt);
            const float r = pscale.getF();
            if (r > 0 && std::isfinite(r))
                tree.appendPtRadius(pt, r);
        }
    }
    UT_Vector3 sum(const GEO_PointTree &tree, const UT_Vector3 &x, float confinement,
                   UT_PtrArray<GEO_Point *> &list)
    {
        UT_Vector3 total(0, 0, 0);
        // The search radius is 0 because each point carries its own pscale in the tree: a vorticle
        // of radius 0.5 is found from 0.4 away, not from 0.6. contribution() tests the distance
        // again.
        tree.findAllClosePt(x, 0, list);
        for (unsigned n = 0; n < list.entries(); ++n)
        {
            const GEO_Point *pt = list(n);
            pscale.setElement(pt);
            mag.setElement(pt);
            up.setElement(pt);
            total += GAS_VorticleForces::contribution(x, gasPointPosition(pt), pscale.getF(),
                                                      mag.getF(), up.getV3(), confinement);
        }
        return total;
    }
    GEO_AttributeHandle pscale, mag, up;
};

template <typename T, typename Pack>
void
runJobs(T *object, int (T::*method)(const Pack &, const UT_JobInfo &), const Pack &args)
{
    UT_ThreadedAlgorithm::runInvokePartial(object, method, args);
}
} // namespace

GAS_VorticleForces::GAS_VorticleForces(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_VorticleForces::~GAS_VorticleForces() {}

UT_Vector3
GAS_VorticleForces::contribution(const UT_Vector3 &x, const UT_Vector3 &centre, float sigma,
                                 float mag, const UT_Vector3 &up, float confinement)
{
    // (2 pi)^(3/2)
    static const float theNorm = (float)std::sqrt(248.05021344239853);
    if (!(sigma > 0) || !std::isfinite(sigma))
        return UT_Vector3(0, 0, 0);
    UT_Vector3 d = x - centre;
    const float r = d.length();
    // Leaving at r == 0 also protects the division below, as the centre has no direction to spin
    // about.
    if (r > sigma || r == 0)
        return UT_Vector3(0, 0, 0);
    d /= r;
    const UT_Vector3 w = up * mag;
    // A normalised 3D Gaussian. With sigma 1, r 0.5 and mag 1, g is exp(-0.125) / 15.75, about
    // 0.056; for d along +x, up along +y and confinement 0.1 the result is about 0.0056 along +z.
    // At r == sigma the factor exp(-0.5) is still 0.61, so the swirl ends in a step there, not
    // smoothly.
    const float g = std::exp(-(r * r) / (2 * sigma * sigma)) / (sigma * sigma * sigma * theNorm);
    return cross(d, w * g) * confinement;
}

bool
GAS_VorticleForces::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    const bool computev = getOptions().getOptionB("computev");
    SIM_VectorField *velocity = getVectorField(obj, "velocity");
    SIM_GeometryCopy *particles = nullptr;
    GU_DetailHandle pgdh;
    GU_Detail *pgdp = nullptr;
    // Particles are looked up and locked only when there is no velocity field, so a null pointer
    // later means there is nothing to release.
    if (!velocity && (particles = getGeometryCopy(obj, "particlefield")) != nullptr)
    {
        pgdh = particles->lockGeometry();
        pgdp = pgdh.writeLock();
    }
    SIM_Geometry *vgeo = getGeometry(obj, "geo");
    GU_DetailHandle vgdh;
    const GU_Detail *vgdp = nullptr;
    if (vgeo)
    {
        vgdh = vgeo->getGeometry();
        vgdp = vgdh.readLock();
    }
    // Reached with any mix of locks held, so each one is undone only if it was obtained.
    if (!vgdp || (!velocity && !pgdp))
    {
        if (vgdp)
            vgdh.unlock(vgdp);
        if (particles)
        {
            particles->releaseGeometry();
            if (pgdp)
                pgdh.unlock(pgdp);
        }
        return false;
    }
    const double h = getTimeStepLength(timestep);
    if (velocity)
        addVorticleForces(velocity, vgdp, (float)h);
    else
    {
        const float confinement = (float)getOptions().getOptionF("confinement");
        // Starting from zero makes the velocity change come from the vorticles alone. With
        // "computev" off, the swirl is added to whatever "force" already holds and stays there.
        if (computev)
            runJobs(this, &GAS_VorticleForces::clearForcesInvokePartial, ClearArgs(pgdp));
        runJobs(this, &GAS_VorticleForces::calculateVorticleForcesInvokePartial,
                ForceArgs(vgdp, pgdp, (float)h, confinement));
        if (computev)
        {
            runJobs(this, &GAS_VorticleForces::applyForcesInvokePartial, ApplyArgs(pgdp, (float)h));
            // Clearing after the forces have been applied keeps them from being integrated a
            // second time by a later reader of "force".
            runJobs(this, &GAS_VorticleForces::clearForcesInvokePartial, ClearArgs(pgdp));
        }
    }
    if (particles)
    {
        particles->releaseGeometry();
        if (pgdp)
            pgdh.unlock(pgdp);
    }
    vgdh.unlock(vgdp);
    return true;
}

void
GAS_VorticleForces::addVorticleForces(SIM_VectorField *velocity, const GU_Detail *vorticles,
                                      float)
{
    Vorticles attrs(vorticles);
    if (!attrs.valid())
        return;
    const float confinement = (float)getOptions().getOptionF("confinement");
    GEO_PointTree tree;
    attrs.fill(vorticles, tree);
    // The tree is hardened once filled and before the first query; no points are added after that.
    tree.harden();
    UT_PtrArray<GEO_Point *> list;
    UT_Interrupt *boss = UTgetInterrupt();
    for (int c = 0; c < 3; ++c)
    {
        UT_VoxelArrayIteratorF vit(velocity->getField(c)->fieldNC());
        for (vit.rewind(); !vit.atEnd(); vit.advance())
        {
            // Polled once per tile to keep the check cheap. The break ends this component only,
            // and voxels already written keep their swirl.
            if (vit.isStartOfTile() && boss->opInterrupt())
                break;
            UT_Vector3 x;
            // Each component is sampled at its own positions, which differ between axes on a
            // staggered field, so the whole sum is redone per axis and just element c is used.
            velocity->indexToPos(c, vit.x(), vit.y(), vit.z(), x);
            const UT_Vector3 add = attrs.sum(tree, x, confinement, list);
            // Voxels that gain nothing are not written at all.
            if (add[c] != 0)
                vit.setValue(vit.getValue() + add[c]);
        }
    }
    // The voxels were changed through the raw arrays, so the field has to be told once the writing
    // is over.
    velocity->handleModification();
}

void
GAS_VorticleForces::calculateVorticleForcesPartial(const GU_Detail *vorticles,
                                                   GU_Detail *particles, float, float confinement,
                                                   const UT_JobInfo &info)
{
    GEO_AttributeHandle vh = particles->getPointAttribute("v");
    GEO_AttributeHandle fh = particles->getPointAttribute("force");
    Vorticles attrs(vorticles);
    // "v" is tested but not read here: particles without it gather no force.
    if (!vh.isAttributeValid() || !fh.isAttributeValid() || !attrs.valid())
        return;
    // Tree, handles and result list are local to the job, so jobs share only the geometry, and
    // each writes just the points from start up to end.
    GEO_PointTree tree;
    attrs.fill(vorticles, tree);
    tree.harden();
    UT_PtrArray<GEO_Point *> list;
    int start, end;
    info.divideWork(particles->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        // Polls at multiples of 128 of the point index, not of the share: a share starting at 100
        // first asks at 128.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = particles->points()(i);
        fh.setElement(pt);
        fh.setV3(fh.getV3() + attrs.sum(tree, gasPointPosition(pt), confinement, list));
    }
}

void
GAS_VorticleForces::applyForcesPartial(GU_Detail *particles, float dt, const UT_JobInfo &info)
{
    gasApplyPointForces(particles, dt, info);
}

void
GAS_VorticleForces::clearForcesPartial(GU_Detail *particles, const UT_JobInfo &info)
{
    gasClearPointForces(particles, false, info);
}

const SIM_DopDescription *
GAS_VorticleForces::getDopDescription()
{
    // The names are static because the templates keep pointers to them. Their first strings are
    // the keys the solve looks up, so the two must change together.
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theParticles("particlefield", "Particle Geometry");
    static PRM_Name theGeo("geo", "Vorticles");
    static PRM_Name theConfinement("confinement", "Confinement Strength");
    static PRM_Name theComputeV("computev", "Compute New Particle Velocity");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theParticles),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_FLT_J, 1, &theConfinement, PRMpointOneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theComputeV, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasvorticleforces", "Gas Vorticle Forces",
                                             "VorticleForces", "GAS_VorticleForces",
                                             theTemplates);
    // Gives each instance its own data name by default, so several of these solvers can sit on one
    // object without replacing each other.
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_VorticleForces, GAS_SubSolver, "Gas Vorticle Forces",
                       getDopDescription())
