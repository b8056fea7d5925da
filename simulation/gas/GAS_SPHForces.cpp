/*
 * Computes pressure, viscosity and surface-tension forces on the particles of "geo" and can turn
 * them into a velocity change. solveGasSubclass runs up to four threaded passes in a fixed order:
 * clear "force", derive "pressure" from density, add up the chosen forces, apply them to the
 * velocity. Each pass covers the points before the next starts, because the force pass reads
 * neighbours that belong to other jobs' shares. Within the force pass every job builds its own
 * sampler and writes "force" only on its own points. The three accumulate methods share
 * addPointForces, which picks the points and does the adding, and supply just the force of one
 * point.
 */
#include "GAS_SPHForces.h"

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
#include "gasPoints.h"

#include <cfloat>

namespace
{
// A particle without a positive support or with no density has no defined
// kernel derivatives or volume: it takes no force terms.
bool
degenerate(GEO_AttributeHandle &pscale, GEO_AttributeHandle &density, const GEO_Point *pt)
{
    // The handle is left on pt, and the pressure and surface-tension callbacks later read pscale
    // without setting it again. The negated test also rejects a NaN scale.
    pscale.setElement(pt);
    if (!(pscale.getF() > 0))
        return true;
    if (density.isAttributeValid())
    {
        density.setElement(pt);
        if (density.getF() == 0)
            return true;
    }
    return false;
}

// A negative or too large end means the last point: with 100 points, both -1 and 250 give 100. The
// start is not checked.
int
clampEnd(GU_Detail *gdp, int end)
{
    const int n = (int)gdp->points().entries();
    return end < 0 || end > n ? n : end;
}

// Adds pointforce(pt) to the force of each point of [start, end) that has
// a support and a density (any point while there is no "pscale").
template <typename F>
void
addPointForces(GU_Detail *gdp, int start, int end, GEO_AttributeHandle &force,
               GEO_AttributeHandle &pscale, GEO_AttributeHandle &density, F pointforce)
{
    end = clampEnd(gdp, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        if (pscale.isAttributeValid() && degenerate(pscale, density, pt))
            continue;
        // The force is worked out before the "force" handle is moved and read, then added, so the
        // terms of several passes over the same point pile up.
        const UT_Vector3 f = pointforce(pt);
        force.setElement(pt);
        force.setV3(force.getV3() + f);
    }
}
} // namespace

GAS_SPHForces::GAS_SPHForces(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_SPHForces::~GAS_SPHForces() {}

bool
GAS_SPHForces::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    const bool computev = getOptions().getOptionB("computev");
    const bool dopressure = getOptions().getOptionB("dopressure");
    const bool doviscosity = getOptions().getOptionB("doviscosity");
    const bool dotension = getOptions().getOptionB("dotension");
    // With all three forces off nothing runs at all: even with "computev" on, "force" is not
    // cleared and the velocity stays as it was.
    if (!dopressure && !doviscosity && !dotension)
        return true;
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        // Only with "computev" does "force" start from zero. Without it the new terms are added to
        // whatever "force" already holds, and applying them is left to others.
        if (computev)
            UT_ThreadedAlgorithm::runInvokePartial(this, &GAS_SPHForces::clearForcesInvokePartial,
                                                   std::make_tuple(gdp));
        // A pass of its own, since a point's pressure force needs its neighbours' pressures, which
        // other jobs may be computing. With the pressure force off, "pressure" is left untouched.
        if (dopressure)
        {
            const float k = (float)getOptions().getOptionF("gasconstant");
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_SPHForces::calcPressureInvokePartial, std::make_tuple(gdp, k));
        }
        UT_ThreadedAlgorithm::runInvokePartial(
            this, &GAS_SPHForces::calcForcesInvokePartial,
            std::make_tuple(gdp, dopressure, doviscosity, dotension));
        // Comes last, when "force" holds the sum of the chosen terms.
        if (computev)
            UT_ThreadedAlgorithm::runInvokePartial(this, &GAS_SPHForces::applyForcesInvokePartial,
                                                   std::make_tuple(gdp, timestep));
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_SPHForces::clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info)
{
    gasClearPointForces(gdp, false, info);
}

void
GAS_SPHForces::calcPressurePartial(GU_Detail *gdp, float gasconstant, const UT_JobInfo &info)
{
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    calculatePressure(gdp, gasconstant, start, end);
}

void
GAS_SPHForces::calculatePressure(GU_Detail *gdp, float gasconstant, int start, int end)
{
    GEO_AttributeHandle pressure = gdp->getPointAttribute("pressure");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    GEO_AttributeHandle rest = gdp->getPointAttribute("restdensity");
    if (!pressure.isAttributeValid() || !density.isAttributeValid() || !rest.isAttributeValid())
        return;
    end = clampEnd(gdp, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        rest.setElement(pt);
        const float r0 = rest.getF();
        // No rest density: the pressure stays as it was.
        if (r0 == 0)
            continue;
        density.setElement(pt);
        // The density may lie on either side of the rest density: below it the pressure turns
        // negative, down to minus the gas constant at zero density.
        const float ratio = density.getF() / r0;
        const float r2 = ratio * ratio;
        pressure.setElement(pt);
        // The seventh power is built as ratio * (ratio^2)^3. For density 1100 and rest density
        // 1000, ratio is 1.1, r2 is 1.21 and the power is about 1.949, so the pressure is about
        // 0.949 times the gas constant. At rest density it is 0.
        pressure.setF(gasconstant * (ratio * r2 * r2 * r2 - 1));
    }
}

void
GAS_SPHForces::calcForcesPartial(GU_Detail *gdp, bool dopressure, bool doviscosity,
                                 bool dotension, const UT_JobInfo &info)
{
    GAS_SPH sph;
    // One sampler per job, reused by the three force terms below. Points are filed into the
    // neighbouring cells as well only when a single job does all the work. Without "pscale",
    // "mass" or "density" no force is added.
    if (!sph.initialize(gdp, info.numJobs() == 1, nullptr, 1.0f, true))
        return;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    if (dopressure)
        accumulatePressureForce(gdp, sph, start, end);
    if (doviscosity)
        accumulateViscousForce(gdp, sph, start, end);
    if (dotension)
        accumulateSurfaceForce(gdp, sph, start, end);
}

void
GAS_SPHForces::accumulatePressureForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end)
{
    GEO_AttributeHandle pressure = gdp->getPointAttribute("pressure");
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    if (!pressure.isAttributeValid() || !force.isAttributeValid() || !pscale.isAttributeValid())
        return;
    // The gradient sums the neighbours' pressures p_j times the kernel gradient, and s sums the
    // kernel gradients alone. Adding s * p_i therefore gives each neighbour the factor p_j + p_i,
    // and the 0.5 makes that the mean of the two pressures. With p_i = 2 and p_j = 4 the neighbour
    // counts with 3.
    addPointForces(gdp, start, end, force, pscale, density, [&](const GEO_Point *pt) {
        UT_Vector3 s;
        const UT_Vector3 g =
            sph.gradient(gasPointPosition(pt), pressure, GAS_SPH::SPH_KERNEL_SPIKY, &s, false);
        // Set after the sampling, so that the value read is this point's own pressure.
        pressure.setElement(pt);
        return (g + s * pressure.getF()) * (-0.5f * pscale.getF());
    });
}

void
GAS_SPHForces::accumulateViscousForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end)
{
    GEO_AttributeHandle v = gdp->getPointAttribute("v");
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle viscosity = gdp->getPointAttribute("viscosity");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    if (!v.isAttributeValid() || !force.isAttributeValid() || !viscosity.isAttributeValid())
        return;
    // The Laplacian l sums w * v_j and s sums the weights w, so l - v_i * s equals the sum of w *
    // (v_j - v_i). Only velocity differences count: particles moving together get no viscous
    // force, up to rounding.
    addPointForces(gdp, start, end, force, pscale, density, [&](const GEO_Point *pt) {
        float s = 0;
        const UT_Vector3 l =
            sph.laplacianV3(gasPointPosition(pt), v, GAS_SPH::SPH_KERNEL_VISCOSITY, &s);
        v.setElement(pt);
        viscosity.setElement(pt);
        return (l - v.getV3() * s) * viscosity.getF();
    });
}

void
GAS_SPHForces::accumulateSurfaceForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle tension = gdp->getPointAttribute("surfacetension");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    if (!force.isAttributeValid() || !tension.isAttributeValid() || !pscale.isAttributeValid())
        return;
    addPointForces(gdp, start, end, force, pscale, density, [&](const GEO_Point *pt) {
        const UT_Vector3 x = gasPointPosition(pt);
        UT_Vector3 n = sph.colorGradient(x, GAS_SPH::SPH_KERNEL_POLY6);
        const float len2 = n.length2();
        // A gradient near zero, as where the neighbours' contributions cancel, is left unscaled:
        // dividing by its length would blow up noise or divide by zero. Such a point gets next to
        // no tension force.
        if (len2 > FLT_MIN && len2 != 1)
            n /= std::sqrt(len2);
        const float c = sph.colorLaplacian(x, GAS_SPH::SPH_KERNEL_POLY6);
        tension.setElement(pt);
        const float ps = pscale.getF();
        // The unit normal gives the direction, while the tension coefficient, the colour Laplacian
        // and the squared "pscale" set the size and sign.
        return n * (tension.getF() * c) * (ps * ps);
    });
}

void
GAS_SPHForces::applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info)
{
    // The step is narrowed to float here, the precision the point attributes are computed in.
    gasApplyPointForces(gdp, (float)timestep, info);
}

const SIM_DopDescription *
GAS_SPHForces::getDopDescription()
{
    // The names, and the templates that point to them, are static because the description keeps
    // using them after this call. Their strings must match those that solveGasSubclass asks the
    // options for.
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name thePressure("dopressure", "Enable Pressure Force");
    static PRM_Name theViscosity("doviscosity", "Enable Viscosity Force");
    static PRM_Name theTension("dotension", "Enable Surface Tension Force");
    static PRM_Name theGas("gasconstant", "Gas Constant");
    static PRM_Name theComputeV("computev", "Compute New Velocity");
    // The empty template ends the list and must stay last. By default pressure, viscosity and the
    // velocity update are on, surface tension is off and the gas constant is 1.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &thePressure, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theViscosity, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theTension, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theGas, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theComputeV, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gassphforces", "Gas SPH Forces",
                                             "SPH Forces", "GAS_SPHForces", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_SPHForces, GAS_SubSolver, "Gas SPH Forces", getDopDescription())
