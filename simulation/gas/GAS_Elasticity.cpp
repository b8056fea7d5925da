/*
 * Computes spring forces between particles and can turn them straight into velocity. The solve
 * step runs threaded passes over the geometry in a fixed order: clear, springs, apply, clear;
 * without "computev" only the springs pass runs. In that pass each job joins two sources for every
 * point: the spring list stored on the point, unpacked by getSprings into a table indexed by point
 * number, and the neighbours found by the SPH search. A force arises only where a neighbour also
 * has a rest length in the table.
 */
#include "GAS_Elasticity.h"

#include "GAS_SPH.h"
#include "GEO_AttributeHandle.h"
#include "gasPoints.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_PtrArray.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

GAS_Elasticity::GAS_Elasticity(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_Elasticity::~GAS_Elasticity() {}

bool
GAS_Elasticity::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    const bool computev = getOptions().getOptionB("computev");
    if (!getOptions().getOptionB("doelasticity"))
        return true;
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        // Starting from zero makes the velocity change below come from the springs alone. Without
        // "computev" the forces stay on the points for whoever reads "force" next.
        if (computev)
            UT_ThreadedAlgorithm::runInvokePartial(this, &GAS_Elasticity::clearForcesInvokePartial,
                                                   gdp);
        const float k = (float)getOptions().getOptionF("elasticityconst");
        UT_ThreadedAlgorithm::runInvokePartial(this, &GAS_Elasticity::applySpringsInvokePartial,
                                               std::make_tuple(gdp, k, timestep));
        if (computev)
        {
            UT_ThreadedAlgorithm::runInvokePartial(this, &GAS_Elasticity::applyForcesInvokePartial,
                                                   std::make_tuple(gdp, timestep));
            // These forces are already spent on the velocity; left in place, a later step that
            // applies "force" would count them again.
            UT_ThreadedAlgorithm::runInvokePartial(this, &GAS_Elasticity::clearForcesInvokePartial,
                                                   gdp);
        }
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

int
GAS_Elasticity::springCapacity(const GEO_AttributeHandle &lengths,
                               const GEO_AttributeHandle &indices)
{
    if (!lengths.isAttributeValid() || !indices.isAttributeValid())
        return 0;
    // The two attributes may differ in size, and a slot is usable only if both have it: 8 lengths
    // and 6 indices give 6.
    return std::min(lengths.entries(), indices.entries());
}

// The caller must have set both handles to the point, and must reset the table entries named in
// partners before the next call, because only the list is cleared here. With a table of 6 and
// indices 4, 9, -1, 7, partner 4 is stored, 9 is skipped, -1 ends the list, and 2 is returned. If
// a partner occurs twice, its last length stands.
int
GAS_Elasticity::getSprings(const GEO_AttributeHandle &lengths, const GEO_AttributeHandle &indices,
                           std::vector<float> &table, std::vector<int> &partners)
{
    const int s = springCapacity(lengths, indices);
    partners.clear();
    partners.reserve((size_t)s);
    int slot = 0;
    for (; slot < s; ++slot)
    {
        const int j = indices.getI(slot);
        if (j < 0)
            break;
        // Stale or foreign indices name no point of this geometry.
        if ((size_t)j >= table.size())
            continue;
        partners.push_back(j);
        table[(size_t)j] = lengths.getF(slot);
    }
    return slot;
}

void
GAS_Elasticity::applySpringsPartial(GU_Detail *gdp, float k, SIM_Time, const UT_JobInfo &info)
{
    const int n = (int)gdp->points().entries();
    // Every job holds its own table over all n points, not just its share, because a partner can
    // have any point number. Memory therefore grows with points times jobs.
    std::vector<float> table((size_t)n);
    GAS_SPH sph;
    if (!sph.initialize(gdp, info.numJobs() == 1, nullptr, 1.0f, true))
        return;
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    GEO_AttributeHandle lengths = gdp->getPointAttribute("springlengths");
    GEO_AttributeHandle indices = gdp->getPointAttribute("springindices");
    if (!pscale.isAttributeValid() || !force.isAttributeValid() || !density.isAttributeValid() ||
        !lengths.isAttributeValid() || !indices.isAttributeValid())
        return;
    // A value of -1 means no spring to that point; the test on len below relies on it not being
    // positive.
    std::fill(table.begin(), table.end(), -1.0f);
    int start, end;
    info.divideWork(n, start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    std::vector<int> partners;
    UT_PtrArray<GEO_Point *> close;
    for (int i = start; i < end; ++i)
    {
        // An interrupt ends this job's share early, and the points not reached keep the force they
        // had.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        pscale.setElement(pt);
        force.setElement(pt);
        density.setElement(pt);
        lengths.setElement(pt);
        indices.setElement(pt);
        const float h = pscale.getF();
        UT_Vector3 f = force.getV3();
        const float rho = density.getF();
        getSprings(lengths, indices, table, partners);
        const UT_Vector3 pi = gasPointPosition(pt);
        sph.findClosePoints(pi, close);
        for (unsigned e = 0; e < close.entries(); ++e)
        {
            const GEO_Point *nb = close(e);
            const int j = nb->getNum();
            if (j == i)
                continue;
            const UT_Vector4 &q4 = nb->getPos();
            UT_Vector3 d(q4.x() - pi.x(), q4.y() - pi.y(), q4.z() - pi.z());
            const float r2 = d.length2();
            const float r = std::sqrt(r2);
            // Coincident points have no direction; skipping the division avoids dividing by zero
            // and leaves d practically zero.
            if (r2 > FLT_MIN)
                d /= r;
            const float len = table[(size_t)j];
            // The length limit keeps 1 - len / h from going negative, so len - r alone decides the
            // direction. With h 0.1 and len 0.05, r 0.08 gives +0.0075 * rho * k, a pull towards
            // the neighbour, and r 0.02 gives -0.0075 * rho * k, a push away. Since r is never
            // negative, r < h also rules out h = 0 before the division.
            if (r < h && len > 0 && len <= h)
                f += d * (-0.5f * rho * k * (1 - len / h) * (len - r));
        }
        // Without a radius there is nothing to divide by: the force stays.
        if (h > 0)
            f /= h;
        // Undoing just the entries this point set costs far less than refilling n values; any left
        // behind would act as springs of the next point.
        for (int j : partners)
            table[(size_t)j] = -1.0f;
        // Only the job's own point is written, never the neighbour, so no two jobs write the same
        // force.
        force.setV3(f);
    }
}

void
GAS_Elasticity::clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info)
{
    gasClearPointForces(gdp, false, info);
}

// No density: the velocity is left as it is.
void
GAS_Elasticity::applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info)
{
    gasApplyPointForces(gdp, (float)timestep, info);
}

const SIM_DopDescription *
GAS_Elasticity::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theDo("doelasticity", "Enable Elastic Force");
    static PRM_Name theConst("elasticityconst", "Elasticity Constant");
    static PRM_Name theComputeV("computev", "Compute New Velocity");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &theDo, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theConst, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theComputeV, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gaselasticity", "Gas Elasticity", "Elasticity",
                                             "GAS_Elasticity", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Elasticity, GAS_SubSolver, "Gas Elasticity", getDopDescription())
