/*
 * Runs a repeating clock over two sets of point coordinates, so that a fresh set can be blended in
 * before the old one is dropped. Each solve wraps the current time and the last handled time into
 * the period and compares the two phases to see which boundary was crossed. Entering the closing
 * window stamps coordinate2 from the point positions, and passing the end of the period copies
 * coordinate2 into coordinate1. The time stored by one solve is the starting point of the next, so
 * the memory of the cycle lives in the geometry and not in this object.
 */
#include "GAS_AdjustParticleCoordinates.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "UT_Interrupt.h"

#include <cmath>

GAS_AdjustParticleCoordinates::GAS_AdjustParticleCoordinates(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_AdjustParticleCoordinates::~GAS_AdjustParticleCoordinates() {}

// Binding stops at the first missing attribute, so after false the later handles are as the caller
// passed them and the set must not be used.
bool
GAS_AdjustParticleCoordinates::getAttributes(GU_Detail *gdp, GEO_AttributeHandle &bboxmin,
                                             GEO_AttributeHandle &bboxmax,
                                             GEO_AttributeHandle &scale,
                                             GEO_AttributeHandle &state,
                                             GEO_AttributeHandle &period,
                                             GEO_AttributeHandle &length,
                                             GEO_AttributeHandle &coord1,
                                             GEO_AttributeHandle &coord2,
                                             GEO_AttributeHandle &last)
{
    bboxmin = gdp->getDetailAttribute("coordinate_bbox_min");
    if (!bboxmin.isAttributeValid())
        return false;
    bboxmax = gdp->getDetailAttribute("coordinate_bbox_max");
    if (!bboxmax.isAttributeValid())
        return false;
    scale = gdp->getDetailAttribute("coordinate_scale");
    if (!scale.isAttributeValid())
        return false;
    state = gdp->getDetailAttribute("coordinate_transition_state");
    if (!state.isAttributeValid())
        return false;
    period = gdp->getDetailAttribute("coordinate_period");
    if (!period.isAttributeValid())
        return false;
    length = gdp->getDetailAttribute("coordinate_transition_length");
    if (!length.isAttributeValid())
        return false;
    coord1 = gdp->getPointAttribute("coordinate1");
    if (!coord1.isAttributeValid())
        return false;
    coord2 = gdp->getPointAttribute("coordinate2");
    if (!coord2.isAttributeValid())
        return false;
    last = gdp->getDetailAttribute("last_coordinate_adjustment");
    return last.isAttributeValid();
}

bool
GAS_AdjustParticleCoordinates::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time,
                                                SIM_Time)
{
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    GEO_AttributeHandle bmin, bmax, scale, state, period, length, c1, c2, last;
    if (gdp && getAttributes(gdp, bmin, bmax, scale, state, period, length, c1, c2, last))
    {
        // These handles must select the detail before any value is read; the two coordinate
        // handles select a point inside the loops instead.
        bmin.setDetailElement();
        bmax.setDetailElement();
        scale.setDetailElement();
        state.setDetailElement();
        period.setDetailElement();
        length.setDetailElement();
        last.setDetailElement();
        const UT_Vector3 lo(bmin.getF(0), bmin.getF(1), bmin.getF(2));
        const UT_Vector3 hi(bmax.getF(0), bmax.getF(1), bmax.getF(2));
        const UT_Vector3 s = scale.getV3();
        const float p = period.getF(), t = length.getF(), a = last.getF();
        // initNewCoordinates divides by the box extent on each axis, so a box flat on one axis
        // skips the whole cycle and leaves the stored time alone.
        const bool thick = hi.x() - lo.x() > 1e-5f && hi.y() - lo.y() > 1e-5f &&
                           hi.z() - lo.z() > 1e-5f;
        // The window has to be shorter than the period, which keeps w positive, and t has to be
        // above zero because the weight divides by it.
        if (p > 1e-5f && t > 1e-5f && t < p - 1e-5f && thick)
        {
            SIM_Time start = 0;
            const float now = getSubStepTime(start) ? (float)start : 0.0f;
            // Taking off whole periods with floor gives a phase from 0 up to p, also for negative
            // times: with p = 10, a time of 23 gives 3 and -1 gives 9.
            const float tp = now - std::floor(now / p) * p;
            const float ap = a - std::floor(a / p) * p;
            const float w = p - t;
            // With p = 10 and t = 2 the window opens at w = 8, so a step from phase 7.5 to 9
            // stamps here and sets the weight to 0.5. Later steps inside the window start with ap
            // at or above w, so the stamped set stays fixed while the blend runs.
            if (ap < w && tp >= w)
                initNewCoordinates(gdp, lo, hi, s, c2);
            state.setF(tp >= w ? (tp - w) / t : 0.0f);
            // A phase that moved backwards, as from 9 to 0.5, means the period has wrapped. The
            // stamp above needs tp greater than ap, so one solve never does both.
            if (ap > tp)
                swapCoordinates(gdp, c1, c2);
            last.setF(now);
        }
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_AdjustParticleCoordinates::initNewCoordinates(GU_Detail *gdp, const UT_Vector3 &bmin,
                                                  const UT_Vector3 &bmax,
                                                  const UT_Vector3 &scale,
                                                  GEO_AttributeHandle &coord2)
{
    const int n = (int)gdp->points().entries();
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = 0; i < n; ++i)
    {
        // The interrupt is polled every 128 points; stopping here leaves the points before i with
        // new coordinates and the rest with their former ones.
        if ((i & 127) == 0 && boss->opInterrupt())
            return;
        const GEO_Point *pt = gdp->points()(i);
        const UT_Vector4 &p = pt->getPos();
        UT_Vector3 c;
        for (int a = 0; a < 3; ++a)
        {
            const float f = (p[a] - bmin[a]) / (bmax[a] - bmin[a]);
            // Keeping only the fraction tiles the box through space: with a box from 0 to 2 and
            // scale 4, x = 2.5 gives f = 1.25 and a coordinate of 1, and x = -0.5 gives f = -0.25
            // and a coordinate of 3.
            c[a] = (f - std::floor(f)) * scale[a];
        }
        coord2.setElement(pt);
        coord2.setV3(c);
    }
}

// The copy goes one way: coordinate2 keeps its values until the next stamp, so both sets are equal
// once the loop completes.
void
GAS_AdjustParticleCoordinates::swapCoordinates(GU_Detail *gdp, GEO_AttributeHandle &coord1,
                                               GEO_AttributeHandle &coord2)
{
    const int n = (int)gdp->points().entries();
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = 0; i < n; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            return;
        const GEO_Point *pt = gdp->points()(i);
        coord2.setElement(pt);
        coord1.setElement(pt);
        coord1.setV3(coord2.getV3());
    }
}

const SIM_DopDescription *
GAS_AdjustParticleCoordinates::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static const PRM_Template theTemplates[] = {PRM_Template(PRM_STRING, 1, &theGeo),
                                                PRM_Template()};
    static SIM_DopDescription theDescription(
        true, "gasadjustparticlecoordinates", "Gas Adjust Particle Coordinates",
        "Adjust Particle Coordinates", "GAS_AdjustParticleCoordinates", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_AdjustParticleCoordinates, GAS_SubSolver,
                       "Gas Adjust Particle Coordinates", getDopDescription())
