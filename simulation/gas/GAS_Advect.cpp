/*
 * Moves fields and points along a flow that comes from a velocity field, from particles carrying
 * velocity, or from the points' own "v". The solve first settles the source, then advects the
 * matched fields, then the matched geometries, and finally clears the shared state. Particle
 * velocities reach the tracing code through getVelocity, a static callback that receives only a
 * position and a job number, so the samplers and their settings are kept in static members. Those
 * members must be set up before any trace starts and describe one solve at a time. Each job uses
 * its own sampler slot, which is filled on the first query if it is still empty.
 */
#include "GAS_Advect.h"

#include "GAS_SPH.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_FieldCallbackVelocity.h"
#include "SIM_GeometryCopy.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_Lock.h"
#include "UT_ThreadedAlgorithm.h"

const GU_Detail *GAS_Advect::ourVelocityGdp = nullptr;
bool GAS_Advect::ourDoNearestNeighbour = false;
UT_PtrArray<GAS_SPH *> GAS_Advect::ourSPHlist;
UT_Lock GAS_Advect::ourSPHlock(0, false);

namespace
{
UT_Vector3
posOf(const GEO_Point *pt)
{
    const UT_Vector4 &p = pt->getPos();
    return UT_Vector3(p.x(), p.y(), p.z());
}
} // namespace

GAS_Advect::GAS_Advect(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_Advect::~GAS_Advect() {}

// Reads ourVelocityGdp and ourDoNearestNeighbour, so both must be set before the call. The caller
// owns the returned sampler; one that fails to initialize is deleted here.
GAS_SPH *
GAS_Advect::buildSampler()
{
    GAS_SPH *sph = new GAS_SPH;
    // A sampler over no particle has no support to bound the tracing by.
    if (!ourVelocityGdp || ourVelocityGdp->points().entries() == 0 ||
        !sph->initialize(ourVelocityGdp, true, nullptr, 1, true) ||
        !sph->initVelocityData(ourDoNearestNeighbour))
    {
        delete sph;
        return nullptr;
    }
    return sph;
}

bool
GAS_Advect::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    // Set ahead of the first buildSampler call, which passes it to initVelocityData.
    ourDoNearestNeighbour = getOptions().getOptionB("useneighbour");
    const float dt = (float)getTimeStepLength(timestep);
    ourSPHlist.entries(0);

    const SIM_ScalarField *cfield = getScalarField(obj, "collision");
    const SIM_RawField *collision = cfield ? cfield->getField() : nullptr;
    const SIM_VectorField *velocity = getVectorField(obj, "velocity");
    SIM_GeometryCopy *velgeo = nullptr;
    GU_DetailHandle velgdh;
    GU_Detail *velgdp = nullptr;
    bool particles = false;
    float bound = 0;
    // A velocity field takes precedence; geometry under the same name is looked up only when there
    // is no such field.
    if (!velocity && (velgeo = getGeometryCopy(obj, "velocity")) != nullptr)
    {
        velgdh = velgeo->lockGeometry();
        // This lock is held until the end of the solve, because the samplers are built over this
        // detail and are queried during both the field and the point passes.
        velgdp = velgdh.writeLock();
        ourVelocityGdp = velgdp;
        if (GAS_SPH *sph = buildSampler())
        {
            // One slot per job, made before any job runs: the jobs only
            // fill their own slot and the list never moves under them.
            const int jobs = std::max(1, UT_ThreadedAlgorithm::getMaxJobs());
            ourSPHlist.resize((unsigned)jobs);
            ourSPHlist.entries((unsigned)jobs);
            for (int j = 0; j < jobs; ++j)
                ourSPHlist((unsigned)j) = nullptr;
            // The sampler that proved the particles usable serves job 0; the other slots stay null
            // until getVelocity is first called by their job.
            ourSPHlist(0) = sph;
            // Half the support keeps a single substep from jumping across a particle's region of
            // influence: a support of 0.2 gives steps of at most 0.1.
            bound = 0.5f * sph->getGridSupport();
            particles = true;
        }
    }

    // Without a usable source the fields are left alone, but the geometry pass below still runs,
    // since points may carry their own velocity.
    if (velocity || particles)
    {
        SIM_DataArray fields;
        getMatchingData(fields, obj, "field");
        for (unsigned i = 0; i < fields.entries(); ++i)
        {
            if (SIM_ScalarField *s =
                    static_cast<SIM_ScalarField *>(castPointerToType(fields(i), "SIM_ScalarField")))
            {
                // The negative step traces upstream: in a uniform flow of 2 along x with dt = 0.1,
                // the voxel at x = 1 takes the value found at x = 0.8. Points further down use the
                // positive dt because they travel with the flow.
                if (velocity)
                    s->advect(velocity, -dt, collision);
                else
                    s->advect(getVelocity, -dt, bound, collision);
            }
            else if (SIM_VectorField *v = static_cast<SIM_VectorField *>(
                         castPointerToType(fields(i), "SIM_VectorField")))
            {
                if (velocity)
                    v->advect(velocity, -dt, collision);
                else
                    v->advect(getVelocity, -dt, bound, collision);
            }
            else if (SIM_MatrixField *m = static_cast<SIM_MatrixField *>(
                         castPointerToType(fields(i), "SIM_MatrixField")))
            {
                if (velocity)
                    m->advect(velocity, -dt, collision);
                else
                    m->advect(getVelocity, -dt, bound, collision);
            }
        }
    }

    SIM_DataArray geos;
    getMatchingData(geos, obj, "geo");
    const bool usegeovel = getOptions().getOptionB("usegeometryvelocity");
    for (unsigned i = 0; i < geos.entries(); ++i)
    {
        SIM_GeometryCopy *copy =
            static_cast<SIM_GeometryCopy *>(castPointerToType(geos(i), "SIM_GeometryCopy"));
        if (!copy)
            continue;
        GU_DetailHandle gdh = copy->lockGeometry();
        GU_Detail *gdp = gdh.writeLock();
        // The geometry that supplies the velocity is passed over, even with "usegeometryvelocity"
        // on; moving its points would change the samplers' source while other geometry is still
        // being traced.
        if (gdp && gdp != velgdp)
        {
            // Up to 100 points run directly on the calling thread as job 0 of 1, and from 101 on
            // the work is handed to the job system.
            const bool threaded = gdp->points().entries() > 100;
            // The points' own velocity wins over both other sources and needs neither of them.
            if (usegeovel)
                advectPointsVel(gdp, dt);
            else if (velocity)
            {
                if (threaded)
                    UT_ThreadedAlgorithm::runInvokePartial(
                        this, &GAS_Advect::advectPointsInvokePartial,
                        PointsArgs(gdp, velocity, dt));
                else
                {
                    UT_Lock lock;
                    advectPointsPartial(gdp, velocity, dt, UT_JobInfo(0, 1, &lock));
                }
            }
            else if (particles)
            {
                if (threaded)
                    UT_ThreadedAlgorithm::runInvokePartial(
                        this, &GAS_Advect::advectPointsGeoInvokePartial,
                        PointsGeoArgs(gdp, dt, bound));
                else
                {
                    // The job info needs a lock to point to, even with a single job. Its job
                    // number 0 selects the sampler built at the start of the solve.
                    UT_Lock lock;
                    advectPointsGeoPartial(gdp, dt, bound, UT_JobInfo(0, 1, &lock));
                }
            }
        }
        copy->releaseGeometry();
        if (gdp)
            gdh.unlock(gdp);
    }

    if (velgeo)
    {
        velgeo->releaseGeometry();
        if (velgdp)
            velgdh.unlock(velgdp);
    }
    // Deleting a null pointer does nothing, so slots of jobs that never asked for a velocity need
    // no test.
    for (unsigned i = 0; i < ourSPHlist.entries(); ++i)
        delete ourSPHlist(i);
    // With the list empty, getVelocity returns zero for any job number, so no deleted sampler can
    // be reached through it.
    ourSPHlist.entries(0);
    ourDoNearestNeighbour = false;
    ourVelocityGdp = nullptr;
    return true;
}

void
GAS_Advect::advectPointsPartial(GU_Detail *gdp, const SIM_VectorField *velocity, float dt,
                                const UT_JobInfo &info)
{
    int start, end;
    // Each job gets its own range from start up to but not including end and writes only the
    // points in it, so the position updates need no lock.
    info.divideWork(gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        // An interrupt ends only this job's loop; points already handled keep their new position
        // and the rest stay where they were.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        UT_Vector3 p = posOf(pt);
        velocity->advectMidpoint(p, dt);
        pt->setPos(p);
    }
}

void
GAS_Advect::advectPointsGeoPartial(GU_Detail *gdp, float dt, float bound, const UT_JobInfo &info)
{
    int start, end;
    info.divideWork(gdp->points().entries(), start, end);
    const SIM_FieldCallbackVelocity velocity(getVelocity);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        UT_Vector3 p = posOf(pt);
        // The job number travels through the trace to getVelocity, where it picks the sampler
        // slot. Passing another number would let two jobs share one sampler.
        SIM_RawField::advectMidpoint(p, velocity, dt, bound, info.job(), nullptr);
        pt->setPos(p);
    }
}

void
GAS_Advect::advectPointsVel(GU_Detail *gdp, float dt)
{
    GEO_AttributeHandle v = gdp->getPointAttribute("v");
    if (!v.isAttributeValid())
        return;
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        v.setElement(pt);
        // A single straight step with the velocity read once per point: v = 3 along x with dt =
        // 0.04 shifts the point by 0.12. The other two point passes use a midpoint trace instead.
        pt->setPos(posOf(pt) + v.getV3() * dt);
    }
}

// A slot is read and written only under its own job number, which is why filling it takes no lock.
// An unknown job number or a failed build yields zero velocity, so the traced point stands still,
// and a slot left null is tried again on the next query.
UT_Vector3
GAS_Advect::getVelocity(const UT_Vector3 &pos, int thread)
{
    // The list is sized for every job before the jobs start.
    if (thread < 0 || (unsigned)thread >= ourSPHlist.entries())
        return UT_Vector3(0, 0, 0);
    GAS_SPH *sph = ourSPHlist((unsigned)thread);
    if (!sph)
    {
        sph = buildSampler();
        if (!sph)
            return UT_Vector3(0, 0, 0);
        ourSPHlist((unsigned)thread) = sph;
    }
    return sph->sampleVelocity(pos, GAS_SPH::SPH_KERNEL_QUINTIC, -1);
}

const SIM_DopDescription *
GAS_Advect::getDopDescription()
{
    static PRM_Name theField("field", "Field");
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theCollision("collision", "Collision Field");
    static PRM_Name theGeoVel("usegeometryvelocity", "Use Geometry Velocity");
    static PRM_Name theNeighbour("useneighbour",
                                 "Use Nearest Neighbor if Outside of Particle Velocity Field");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    // The names here must match the strings that the solve passes to its data and option lookups.
    // The empty template at the end terminates the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theCollision),
        PRM_Template(PRM_TOGGLE, 1, &theGeoVel, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theNeighbour, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasadvect", "Gas Advect", "Advect",
                                             "GAS_Advect", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Advect, GAS_SubSolver, "Gas Advect", getDopDescription())
