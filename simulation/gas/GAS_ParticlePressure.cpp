/*
 * Turns particle crowding into forces, and optionally into velocity. With several jobs, a first
 * pass fills two shared arrays with each point's pressure and repulsion, and a second pass reads
 * them for both ends of each pair, writing only to its own point. With one job, the first pass
 * does nothing and the second switches to a sequential loop that works out pressures as it goes
 * and writes to both ends. When velocity is wanted, "force" serves as scratch space: cleared,
 * filled, applied and cleared again.
 */
#include "GAS_ParticlePressure.h"

#include "GAS_SPH.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_PtrArray.h"
#include "UT_ThreadedAlgorithm.h"
#include "gasPoints.h"

#include <cfloat>
#include <cmath>

namespace
{
// Takes four multiplications by using the square three times. The power is odd, so a negative
// input gives a negative result.
float
pow7(float a)
{
    const float a2 = a * a;
    return a * a2 * a2 * a2;
}

// The pressure and repulsion of one particle from its own density
// estimates; both 0 without a rest density.
void
particlePressures(GAS_SPH &sph, const UT_Vector3 &x, float restdensity, float k, float s,
                  float &p, float &r)
{
    p = r = 0;
    // The rest density divides both estimates below.
    if (restdensity == 0)
        return;
    // The same neighbourhood is measured with two kernels, one for the pressure and one for the
    // repulsion.
    const float rho3 = sph.sampleDensity(x, GAS_SPH::SPH_KERNEL_QUADRATIC, true);
    const float rho1 = sph.sampleDensity(x, GAS_SPH::SPH_KERNEL_SPIKY, true);
    const float a = 0.449110629f * rho3 / restdensity;
    const float b = 0.449110629f * rho1 / restdensity;
    // Zero at a = 1, positive when crowded and negative when sparse: a = 1.1 gives about 0.95 k,
    // and a = 0 gives -k, which pulls neighbours together.
    p = k * (pow7(a) - 1);
    // Nothing is subtracted here, so the repulsion stays positive at rest density: b = 1 with k =
    // 1 and s = 15 gives 37.5.
    r = 2.5f * k * s * pow7(b);
}

// mass / density, 0 for a particle of no density.
float
volume(GEO_AttributeHandle &mass, GEO_AttributeHandle &density, const GEO_Point *pt)
{
    // Both handles are left on pt, so a caller that goes on reading through them must set its own
    // element again.
    mass.setElement(pt);
    density.setElement(pt);
    const float d = density.getF();
    return d != 0 ? mass.getF() / d : 0.0f;
}

// Unit direction from a to b and the distance; unnormalised for
// coincident points.
void
direction(const UT_Vector3 &a, const UT_Vector3 &b, UT_Vector3 &n, float &r)
{
    n = b - a;
    const float len2 = n.length2();
    r = std::sqrt(len2);
    // Coincident points keep their near-zero difference as n, which avoids a division by zero and
    // leaves the pair with practically no force.
    if (len2 > FLT_MIN)
        n /= r;
}

// The scale of the kernel gradients for a support h > 0.
float
gradientScale(float h)
{
    // The fourth power of h combines a density per volume with a derivative per length. A support
    // of 0.1 gives about 47746.
    return (float)(15 / (M_PI * std::pow((double)h, 4)));
}

// The direction n from a to b and the gradients g3, g1 of the two density
// kernels at their distance; false outside the support h.
bool
kernelGradients(const UT_Vector3 &a, const UT_Vector3 &b, float h, float c, UT_Vector3 &n,
                float &g3, float &g1)
{
    float r;
    direction(a, b, n, r);
    // Written as a negated test so that a distance that is not a number is rejected too.
    if (!(r / h < 1))
        return false;
    // u runs from 1 at the centre to 0 at the edge, so both gradients fade out without a jump.
    // With h = 0.1 and r = 0.05, u is 0.5, g3 is about 47746 and g1 about 35810; closer in, g1
    // overtakes g3.
    const float u = 1 - r / h;
    g3 = 2 * c * u;
    g1 = 3 * c * u * u;
    return true;
}
} // namespace

GAS_ParticlePressure::GAS_ParticlePressure(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_ParticlePressure::~GAS_ParticlePressure() {}

bool
GAS_ParticlePressure::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time,
                                       SIM_Time timestep)
{
    const bool computev = getOptions().getOptionB("computev");
    if (!getOptions().getOptionB("dopressure"))
        return true;
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        // Starting from zero keeps forces left by other solvers out of the velocity change below.
        if (computev)
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticlePressure::clearForcesInvokePartial, std::make_tuple(gdp));
        const unsigned n = (unsigned)gdp->points().entries();
        UT_FloatArray pressure, repulsion;
        pressure.entries(n);
        repulsion.entries(n);
        // The zeros stand wherever the pressure pass writes nothing: without "restdensity", after
        // an interrupt, or in a run of one job.
        for (unsigned i = 0; i < n; ++i)
            pressure(i) = repulsion(i) = 0;
        const float k = (float)getOptions().getOptionF("gasconstant");
        const float s = (float)getOptions().getOptionF("repulsionstrength");
        UT_ThreadedAlgorithm::runInvokePartial(this,
                                               &GAS_ParticlePressure::calcPressuresInvokePartial,
                                               PressuresArgs(gdp, &pressure, &repulsion, k, s));
        // A pair reads its neighbour's entry, which may lie in another job's share, so the
        // pressure pass has to be complete before this starts.
        UT_ThreadedAlgorithm::runInvokePartial(
            this, &GAS_ParticlePressure::calcPressureForceInvokePartial,
            ForceArgs(gdp, &pressure, &repulsion, k, s, timestep));
        if (computev)
        {
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticlePressure::applyForcesInvokePartial,
                std::make_tuple(gdp, timestep));
            // The forces are now part of "v"; clearing them keeps a later solver from applying
            // them a second time.
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticlePressure::clearForcesInvokePartial, std::make_tuple(gdp));
        }
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_ParticlePressure::clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info)
{
    gasClearPointForces(gdp, false, info);
}

void
GAS_ParticlePressure::calcPressuresPartial(GU_Detail *gdp, UT_FloatArray *pressure,
                                           UT_FloatArray *repulsion, float gasconstant,
                                           float strength, const UT_JobInfo &info)
{
    GEO_AttributeHandle rest = gdp->getPointAttribute("restdensity");
    // The sequential form computes its own pressures, so a run of one job has nothing to fill in
    // here.
    if (!rest.isAttributeValid() || info.numJobs() == 1)
        return;
    GAS_SPH sph;
    if (!sph.initialize(gdp, false, nullptr, 1.0f, true))
        return;
    int start, end;
    // Each job writes only the entries from start up to, but not including, end, so the shared
    // arrays need no lock.
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        // The interrupt is polled once every 128 points. Entries not reached stay 0, as if those
        // points had no pressure.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        rest.setElement(pt);
        float p, r;
        particlePressures(sph, gasPointPosition(pt), rest.getF(), gasconstant, strength, p, r);
        (*pressure)((unsigned)i) = p;
        (*repulsion)((unsigned)i) = r;
    }
}

void
GAS_ParticlePressure::calcPressureForcePartial(GU_Detail *gdp, UT_FloatArray *pressure,
                                               UT_FloatArray *repulsion, float gasconstant,
                                               float strength, SIM_Time timestep,
                                               const UT_JobInfo &info)
{
    // With a single job no other thread can touch a neighbour's force, which is what the
    // sequential form relies on.
    if (info.numJobs() == 1)
    {
        GAS_SPH sph;
        if (sph.initialize(gdp, true, nullptr, 1.0f, true))
            calculatePressureForce(gdp, sph, gasconstant, strength, timestep);
        return;
    }
    GAS_SPH sph;
    if (!sph.initialize(gdp, false, nullptr, 1.0f, true))
        return;
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle mass = gdp->getPointAttribute("mass");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle pforce = gdp->getPointAttribute("pressure_force");
    if (!force.isAttributeValid() || !mass.isAttributeValid() || !density.isAttributeValid() ||
        !pscale.isAttributeValid())
        return;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    UT_PtrArray<GEO_Point *> close;
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        const UT_Vector3 xi = gasPointPosition(pt);
        sph.findClosePoints(xi, close);
        if (close.entries() == 0)
            continue;
        pscale.setElement(pt);
        const float h = pscale.getF();
        UT_Vector3 f(0, 0, 0);
        // No support: no kernel, no force.
        if (h > 0)
        {
            // Taken before the neighbour loop, since volume moves the handles to each neighbour in
            // turn.
            const float vi = volume(mass, density, pt);
            const float c = gradientScale(h);
            const float pi = (*pressure)((unsigned)i), ri = (*repulsion)((unsigned)i);
            for (unsigned e = 0; e < close.entries(); ++e)
            {
                const GEO_Point *nb = close(e);
                const int j = nb->getNum();
                if (j == i)
                    continue;
                UT_Vector3 n;
                float g3, g1;
                if (!kernelGradients(xi, gasPointPosition(nb), h, c, n, g3, g1))
                    continue;
                const float vj = volume(mass, density, nb);
                // Both ends' volume and pressure enter the sum, so each job can finish its own
                // point alone; the pair is evaluated again from the other side. With equal pscale
                // the two results are equal and opposite.
                const float t = vi * (pi * g3 + ri * g1) +
                                vj * ((*pressure)((unsigned)j) * g3 + (*repulsion)((unsigned)j) * g1);
                // n points towards the neighbour, so subtracting makes a positive sum push the
                // point away and a negative one pull it closer.
                f -= n * (0.5f * h * t);
            }
        }
        // The optional attribute is overwritten with this solver's force alone, while "force"
        // below adds to what it already holds.
        if (pforce.isAttributeValid())
        {
            pforce.setElement(pt);
            pforce.setV3(f);
        }
        force.setElement(pt);
        force.setV3(force.getV3() + f);
    }
}

void
GAS_ParticlePressure::calculatePressureForce(GU_Detail *gdp, GAS_SPH &sph, float gasconstant,
                                             float strength, SIM_Time)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    // A second handle on the same attribute, moved over the neighbours while the first is set on
    // the point itself.
    GEO_AttributeHandle nbforce = gdp->getPointAttribute("force");
    GEO_AttributeHandle mass = gdp->getPointAttribute("mass");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    GEO_AttributeHandle rest = gdp->getPointAttribute("restdensity");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle v = gdp->getPointAttribute("v");
    GEO_AttributeHandle pforce = gdp->getPointAttribute("pressure_force");
    if (!force.isAttributeValid() || !mass.isAttributeValid() || !density.isAttributeValid() ||
        !rest.isAttributeValid() || !pscale.isAttributeValid() || !v.isAttributeValid())
        return;
    const int n = (int)gdp->points().entries();
    UT_Interrupt *boss = UTgetInterrupt();
    UT_PtrArray<GEO_Point *> close;
    for (int i = 0; i < n; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        const UT_Vector3 xi = gasPointPosition(pt);
        sph.findClosePoints(xi, close);
        if (close.entries() == 0)
            continue;
        rest.setElement(pt);
        float pi, ri;
        // Only this point's own pressure is needed, because a neighbour adds its part of the pair
        // when its own turn comes.
        particlePressures(sph, xi, rest.getF(), gasconstant, strength, pi, ri);
        pscale.setElement(pt);
        const float h = pscale.getF();
        UT_Vector3 d(0, 0, 0);
        if (h > 0)
        {
            const float c = gradientScale(h);
            const float vi = volume(mass, density, pt);
            for (unsigned e = 0; e < close.entries(); ++e)
            {
                GEO_Point *nb = close(e);
                if (nb->getNum() == i)
                    continue;
                UT_Vector3 dir;
                float g3, g1;
                if (!kernelGradients(xi, gasPointPosition(nb), h, c, dir, g3, g1))
                    continue;
                // This is the half of the pair force that comes from point i's pressure. Point i
                // loses it and the neighbour gains it, so each share cancels out over the two.
                // Writing to neighbours is why this loop must not be split between threads.
                const UT_Vector3 share = dir * (0.5f * (pi * g3 + ri * g1) * vi * h);
                d -= share;
                nbforce.setElement(nb);
                nbforce.setV3(nbforce.getV3() + share);
            }
        }
        if (pforce.isAttributeValid())
        {
            pforce.setElement(pt);
            // The halves coming from neighbours go straight into "force" and are not seen here, so
            // the point's own half is doubled. That equals the full pair force when both ends have
            // the same volume, pressure, repulsion and pscale.
            pforce.setV3(d * 2);
        }
        force.setElement(pt);
        force.setV3(force.getV3() + d);
    }
}

void
GAS_ParticlePressure::applyForcesPartial(GU_Detail *gdp, SIM_Time timestep,
                                         const UT_JobInfo &info)
{
    gasApplyPointForces(gdp, (float)timestep, info);
}

const SIM_DopDescription *
GAS_ParticlePressure::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name thePressure("dopressure", "Enable Pressure Force");
    static PRM_Name theGas("gasconstant", "Gas Constant");
    static PRM_Name theStrength("repulsionstrength", "Repulsion Strength");
    // Static because the template keeps a pointer to it.
    static PRM_Default theStrengthDefault(15);
    static PRM_Name theComputeV("computev", "Compute New Velocity");
    // The names here must match the option strings read in solveGasSubclass; the empty template
    // ends the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &thePressure, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theGas, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theStrength, &theStrengthDefault),
        PRM_Template(PRM_TOGGLE, 1, &theComputeV, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasparticlepressure",
                                             "Gas Particle Pressure", "Particle Pressure",
                                             "GAS_ParticlePressure", theTemplates);
    // Gives each instance its own data name by default, so several of these solvers can sit on one
    // object without replacing each other.
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ParticlePressure, GAS_SubSolver, "Gas Particle Pressure",
                       getDopDescription())
