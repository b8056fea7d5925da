/*
 * Recomputes the "density" point attribute of the "geo" geometry as a smoothed sum over nearby
 * particles' masses. solveGasSubclass holds the geometry's write lock while the jobs run, and each
 * job fills its own range of points in calculateDensityPartial. The jobs share the detail but no
 * sampler, since a GAS_SPH serves one thread at a time.
 */
#include "GAS_SPHDensity.h"

#include "GAS_SPH.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"

GAS_SPHDensity::GAS_SPHDensity(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_SPHDensity::~GAS_SPHDensity() {}

bool
GAS_SPHDensity::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    // An object without the geometry is passed over and does not count as a failed solve.
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
        UT_ThreadedAlgorithm::runInvokePartial(this, &GAS_SPHDensity::calculateDensityInvokePartial,
                                               std::make_tuple(gdp));
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_SPHDensity::calculateDensityPartial(GU_Detail *gdp, const UT_JobInfo &info)
{
    GAS_SPH sph;
    // Needs "pscale", "mass" and "density" to exist already, although the density values are what
    // this loop writes.
    if (!sph.initialize(gdp, false, nullptr, 1.0f, true))
        return;
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    if (!density.isAttributeValid())
        return;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        // Tested at point numbers that are multiples of 128, so a job given points 130 to 250
        // never asks. After an interrupt the remaining points keep their old density.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        const UT_Vector4 &p = pt->getPos();
        const float rho =
            sph.sampleDensity(UT_Vector3(p.x(), p.y(), p.z()), GAS_SPH::SPH_KERNEL_POLY6, true);
        // The handle is a cursor: it must stand on this point before setF writes.
        density.setElement(pt);
        density.setF(rho);
    }
}

const SIM_DopDescription *
GAS_SPHDensity::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static const PRM_Template theTemplates[] = {PRM_Template(PRM_STRING, 1, &theGeo),
                                                PRM_Template()};
    static SIM_DopDescription theDescription(true, "gassphdensity", "Gas SPH Density",
                                             "SPH Density", "GAS_SPHDensity", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_SPHDensity, GAS_SubSolver, "Gas SPH Density", getDopDescription())
