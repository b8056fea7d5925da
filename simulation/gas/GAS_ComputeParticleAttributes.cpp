/*
 * Fills two optional point attributes of a particle geometry, a density gradient and a neighbour
 * velocity, by sampling the particles around each point. The solve step drops the outputs whose
 * attribute is absent, then runs computeAttributesPartial in parallel under a write lock. Each job
 * prepares its own particle sampler and handles and writes only its own range of points.
 */
#include "GAS_ComputeParticleAttributes.h"

#include "GAS_SPH.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"

GAS_ComputeParticleAttributes::GAS_ComputeParticleAttributes(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_ComputeParticleAttributes::~GAS_ComputeParticleAttributes() {}

bool
GAS_ComputeParticleAttributes::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time,
                                                SIM_Time)
{
    Attribs attribs = {getOptions().getOptionB("dodensitygrad"),
                       getOptions().getOptionB("doneighbourvel")};
    // Checked before the geometry is looked up or locked, so a node with both toggles off costs
    // next to nothing.
    if (!attribs.myDensityGradient && !attribs.myNeighbourVelocity)
        return true;
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        // The attributes are never created here. A requested output whose attribute does not exist
        // is switched off, and the other one is still computed.
        if (!gdp->getPointAttribute("density_gradient").isAttributeValid())
            attribs.myDensityGradient = false;
        if (!gdp->getPointAttribute("neighbour_velocity").isAttributeValid())
            attribs.myNeighbourVelocity = false;
        if (attribs.myDensityGradient || attribs.myNeighbourVelocity)
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ComputeParticleAttributes::computeAttributesInvokePartial,
                std::make_tuple(gdp, attribs));
    }
    // Runs even when no write lock was obtained, to balance lockGeometry; the handle is unlocked
    // only if it gave a detail.
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

// Checks all it needs before the first write, so a failed setup leaves the job's whole range
// unchanged.
void
GAS_ComputeParticleAttributes::computeAttributesPartial(GU_Detail *gdp, const Attribs &attribs,
                                                        const UT_JobInfo &info)
{
    // One sampler per job, so jobs share no search state, at the price of preparing it once for
    // each job.
    GAS_SPH sph;
    if (!sph.initialize(gdp, false, nullptr, 1.0f, true))
        return;
    // Handles are local because setElement moves a handle to a point; jobs sharing one would write
    // to each other's points.
    GEO_AttributeHandle gradient, velocity;
    if (attribs.myDensityGradient)
    {
        gradient = gdp->getPointAttribute("density_gradient");
        if (!gradient.isAttributeValid())
            return;
    }
    // Velocity data is prepared only when it is wanted. If that fails the job returns, and the
    // gradient is not written for its points either.
    if (attribs.myNeighbourVelocity)
    {
        velocity = gdp->getPointAttribute("neighbour_velocity");
        if (!velocity.isAttributeValid() || !sph.initVelocityData(false))
            return;
    }
    int start, end;
    // The range is half open, [start, end), so neighbouring jobs do not overlap and no point is
    // written twice.
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        // Polls at indices divisible by 128, not on every 128th pass: a job that starts at point
        // 100 first checks at 128.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        // Positions have four components; only x, y and z are used for sampling, and w is not
        // divided out.
        const UT_Vector4 &p4 = pt->getPos();
        const UT_Vector3 p(p4.x(), p4.y(), p4.z());
        if (attribs.myDensityGradient)
        {
            gradient.setElement(pt);
            gradient.setV3(sph.colorGradientUnscaled(p, false));
        }
        if (attribs.myNeighbourVelocity)
        {
            velocity.setElement(pt);
            velocity.setV3(sph.sampleVelocity(p, GAS_SPH::SPH_KERNEL_UNNORMALIZED, -1));
        }
    }
}

// Both toggles default to off, so a new node does nothing until one is turned on.
const SIM_DopDescription *
GAS_ComputeParticleAttributes::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theGrad("dodensitygrad", "Compute Density Gradient");
    static PRM_Name theVel("doneighbourvel", "Compute Neighbour Velocity");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &theGrad, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theVel, PRMzeroDefaults), PRM_Template()};
    static SIM_DopDescription theDescription(
        true, "gascomputeparticleattributes", "Gas Compute Particle Attributes",
        "Compute Particle Attributes", "GAS_ComputeParticleAttributes", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ComputeParticleAttributes, GAS_SubSolver,
                       "Gas Compute Particle Attributes", getDopDescription())
