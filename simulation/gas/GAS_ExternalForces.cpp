/*
 * Adds the SIM_Force data attached to an object to a velocity field and to the points of a
 * particle geometry over one time step. The solve runs the field pass first and the point pass
 * second; they share the step length but gather their forces separately, the field pass by the
 * "forcenames" pattern and the point pass without a name filter. The field pass solves a 3x3
 * system in each cell, so that forces which depend on velocity do not overshoot on long steps. The
 * point pass asks a force about the whole set of points first and falls back to one call per point
 * when the force does not answer. Its working buffers are members, so two solves must not run on
 * one instance at the same time.
 */
#include "GAS_ExternalForces.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_ChoiceList.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByName.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DopDescription.h"
#include "SIM_Force.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_DMatrix3.h"
#include "UT_Interrupt.h"
#include "UT_Matrix.h"
#include "UT_RefArray.h"
#include "gasPoints.h"

#include <cmath>
#include <vector>

GAS_ExternalForces::GAS_ExternalForces(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_ExternalForces::~GAS_ExternalForces() {}

bool
GAS_ExternalForces::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    SIM_VectorField *velocity = getVectorField(obj, "velocity");
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    const SIM_ScalarField *density = getScalarField(obj, "density");
    const double h0 = getTimeStepLength(timestep);
    if (velocity)
        applyForcesToField(obj, velocity, surface, density, h0);

    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    // The geometry is optional: a setup with only a velocity field ends here and still counts as
    // solved.
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
        applyForcesToGeo(obj, gdp, h0);
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_ExternalForces::applyForcesToField(SIM_Object *obj, SIM_VectorField *velocity,
                                       const SIM_ScalarField *surface,
                                       const SIM_ScalarField *density, double h0)
{
    UT_String pattern;
    getOptions().getOptionS("forcenames", pattern);
    SIM_DataArray forces;
    obj->filterSubData(forces, nullptr, SIM_DataFilterByType("SIM_Force"), nullptr,
                       SIM_DataFilterByName(pattern.nonNullBuffer()));
    if (forces.entries() == 0)
        return;
    const bool soft = getOptions().getOptionB("scalebysurface");
    // Read only when there is no surface: a surface field takes precedence, and the density is
    // then ignored even if this is on.
    const bool bydensity = getOptions().getOptionB("scalebydensity");
    // A surface of voxel diameter 0 has no band to fade across: the hard
    // inside test applies.
    const float d = surface ? surface->getVoxelDiameter() : 0.0f;
    const bool band = soft && d > 0;

    // The loop bounds and the cell positions both come from the x component, so the three
    // components must share one cell layout.
    const SIM_RawField *vx = velocity->getField(0);
    int xres, yres, zres;
    vx->getVoxelRes(xres, yres, zres);
    const UT_Vector3 zero(0, 0, 0);
    UT_Matrix dfdx, dfdv, jac(1, 6, 1, 6);
    UT_Interrupt *boss = UTgetInterrupt();
    bool stop = false;
    for (int k = 0; k < zres && !stop; ++k)
        for (int j = 0; j < yres && !stop; ++j)
        {
            // The break leaves only the j loop; the flag is what ends the k loop. Cells already
            // visited keep their new velocity.
            if (boss->opInterrupt())
            {
                stop = true;
                break;
            }
            for (int i = 0; i < xres; ++i)
            {
                UT_Vector3 p;
                vx->cellIndexToPos(i, j, k, p);
                float w = 1;
                if (surface)
                {
                    const float s = surface->getValue(p);
                    if (band)
                    {
                        // Fades linearly from 1 at s = -d to 0 at s = d. With d = 0.2, s = -0.2
                        // gives 1, s = 0 gives 0.5 and s = 0.1 gives 1 - 0.3 / 0.4 = 0.25. Deeper
                        // inside the result exceeds 1 (s = -0.3 gives 1.25) and is clamped below.
                        w = 1 - (s + d) / (2 * d);
                        if (w < 0)
                            continue;
                        if (w > 1)
                            w = 1;
                    }
                    else
                        w = s <= 0 ? 1.0f : 0.0f;
                }
                else if (density && bydensity)
                    w = density->getValue(p);
                // A weight this close to zero would hardly change the velocity, so the force
                // calls, the costly part of the loop, are skipped.
                if (w >= -1e-5f && w <= 1e-5f)
                    continue;
                // Only NaN differs from itself. It fails both comparisons of the range test above,
                // so it has to be caught separately.
                if (!(w == w))
                    continue;
                const UT_Vector3 v = velocity->getCellValue(i, j, k);
                UT_Vector3 F(0, 0, 0);
                // The matrix is reused from cell to cell, so it must be cleared before the forces
                // add their derivatives to it.
                jac.zero();
                for (unsigned f = 0; f < forces.entries(); ++f)
                {
                    const SIM_Force *force = static_cast<const SIM_Force *>(
                        castConstPointerToType(forces(f), "SIM_Force"));
                    UT_Vector3 fv, torque;
                    force->getForce(*obj, p, v, zero, 1, fv, torque);
                    F += fv;
                    force->getForceJacobian(*obj, p, v, zero, 1, dfdx, dfdv);
                    jac.addScaledMatrix(dfdv, 1.0);
                }
                // The weight scales the step rather than the force, so the right-hand side and the
                // matrix below are reduced by the same factor.
                const double h = (double)w * h0;
                UT_DMatrix3 J;
                // UT_Matrix is indexed from 1 here, so (1, 1) picks the top-left 3x3 block of the
                // 6x6 sum, the part for linear velocity. The other blocks are not used.
                jac.getSubmatrix3(J, 1, 1);
                // A = I - h J is the matrix of a backward Euler step for the velocity change. For
                // a drag F = -10 v with v = 2 and h = 0.5, F h is -10 and A is 1 + 5 = 6, so dv =
                // -1.67 and the speed drops to 0.33. The explicit step would give 2 - 10 = -8 and
                // reverse the motion.
                UT_DMatrix3 A(1.0);
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        A(r, c) -= h * J(r, c);
                const UT_Vector3 g = F * (float)h;
                UT_Vector3 dv = g;
                UT_DMatrix3 inv;
                // invert() returns 0 on success. For a singular matrix dv keeps the explicit step
                // g.
                if (A.invert(inv) == 0)
                    dv = rowVecMult(g, inv);
                // One test covers all three components, since a NaN or an infinity in any of them
                // makes the squared length non-finite. Such a cell keeps its old velocity instead
                // of spreading the bad value.
                if (std::isfinite(dv.length2()))
                    velocity->addToCell(i, j, k, dv);
            }
        }
    // Reached after an interrupt too, because some cells may have changed by then and the field
    // must be told.
    velocity->handleModification();
}

// Works in three stages: copy the point state into the buffers, let each force answer for the
// whole set, then write the points. Nothing is written before the last loop, so an interrupt in
// the first two stages leaves the geometry as it was, while one in the last loop leaves the
// earlier points updated and the later ones not.
void
GAS_ExternalForces::applyForcesToGeo(SIM_Object *obj, GU_Detail *gdp, double h0)
{
    SIM_DataArray found;
    obj->filterSubData(found, nullptr, SIM_DataFilterByType("SIM_Force"), nullptr,
                       SIM_DataFilterAll());
    const char *massname = getOptions().getOptionI("scaletype") == 1 ? "density" : "mass";
    const bool computev = getOptions().getOptionB("computev");
    GEO_AttributeHandle vh = gdp->getPointAttribute("v");
    GEO_AttributeHandle fh = gdp->getPointAttribute("force");
    // Both attributes must exist, whichever of them is going to be written; neither is created
    // here.
    if (!vh.isAttributeValid() || !fh.isAttributeValid())
        return;
    GEO_AttributeHandle mh = gdp->getPointAttribute(massname);
    const bool hasmass = mh.isAttributeValid();

    // The buffers are kept from step to step: a step of the same points
    // allocates nothing.  Without forces there is nothing to gather.
    const int npts = gdp->points().entries();
    // When this is false the buffers may still hold the points of an earlier step, so the last
    // loop must read the attributes instead.
    const bool gather = found.entries() > 0;
    UT_Interrupt *boss = UTgetInterrupt();
    if (gather)
    {
        myPositions.entries((unsigned)npts);
        myVelocities.entries((unsigned)npts);
        myMasses.entries((unsigned)npts);
        for (int i = 0; i < npts; ++i)
        {
            // Polls for an interrupt once every 128 points, to keep the cost of the check out of
            // most iterations.
            if ((i & 127) == 0 && boss->opInterrupt())
                return;
            const GEO_Point *pt = gdp->points()(i);
            vh.setElement(pt);
            myPositions(i) = gasPointPosition(pt);
            myVelocities(i) = vh.getV3();
            // Set forces see the mass the point pass uses: 1 when the
            // attribute is missing.
            float m = 1;
            if (hasmass)
            {
                mh.setElement(pt);
                m = mh.getF();
            }
            myMasses(i) = m;
        }
    }
    // The forces a set evaluation does not answer, asked point by point.
    std::vector<const SIM_Force *> perpoint;
    perpoint.reserve(found.entries());
    bool anyset = false;
    for (unsigned f = 0; f < found.entries(); ++f)
    {
        if (boss->opInterrupt())
            return;
        const SIM_Force *force =
            static_cast<const SIM_Force *>(castConstPointerToType(found(f), "SIM_Force"));
        if (!force)
            continue;
        // The buffers are shared by all the forces. Emptying them makes the entry count below
        // reflect this force's answer alone; the angular velocities stay empty.
        myAngVels.entries(0);
        mySetForces.entries(0);
        mySetTorques.entries(0);
        if (force->getForceSet(*obj, myPositions, myVelocities, myAngVels, myMasses, mySetForces,
                               mySetTorques))
        {
            // The sums are cleared only when a first force answers. Until anyset is true they may
            // hold the totals of an earlier step and must not be read.
            if (!anyset)
            {
                myAccumulated.entries((unsigned)npts);
                for (int i = 0; i < npts; ++i)
                    myAccumulated(i) = UT_Vector3(0, 0, 0);
                anyset = true;
            }
            // Bounded by both counts: if a force returns fewer entries than there are points, the
            // remaining points get nothing from it. The torques are not used.
            for (int i = 0; i < npts && (unsigned)i < mySetForces.entries(); ++i)
                myAccumulated(i) += mySetForces(i);
        }
        else
            perpoint.push_back(force);
    }
    const UT_Vector3 zero(0, 0, 0);
    for (int i = 0; i < npts; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            return;
        GEO_Point *pt = gdp->points()(i);
        float m = 1.0f;
        if (hasmass)
        {
            if (gather)
                m = myMasses(i);
            else
            {
                mh.setElement(pt);
                m = mh.getF();
            }
        }
        // Avoids the division by zero in h0 / m. The point is skipped in both modes, so its
        // "force" attribute stays unchanged as well.
        if (m == 0)
            continue;
        fh.setElement(pt);
        // When velocities are computed the sum starts from zero. Otherwise it starts from the
        // stored force, so repeated solves keep adding to it until something resets the attribute.
        UT_Vector3 F = computev ? UT_Vector3(0, 0, 0) : fh.getV3();
        // The sum starts from the set forces (zero without any).
        F += anyset ? myAccumulated(i) : zero;
        for (const SIM_Force *force : perpoint)
        {
            UT_Vector3 fv, torque;
            // Reading the buffers is valid here: perpoint has entries only if forces were found,
            // and then the buffers were filled above.
            force->getForce(*obj, myPositions(i), myVelocities(i), zero, m, fv, torque);
            F += fv;
        }
        if (computev)
        {
            vh.setElement(pt);
            const UT_Vector3 v = gather ? myVelocities(i) : vh.getV3();
            // A plain explicit step, unlike the one for the field. With F = -19.6, m = 2 and h0 =
            // 0.1 the velocity changes by -19.6 * 0.05 = -0.98.
            vh.setV3(v + F * (float)(h0 / m));
        }
        else
            fh.setV3(F);
    }
}

// The names, defaults and templates are static because the description keeps pointing at them
// after the call returns. The first string of each name must match the one the solve reads it by.
const SIM_DopDescription *
GAS_ExternalForces::getDopDescription()
{
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theForceNames("forcenames", "Forces to Apply");
    static PRM_Name theSurface("surface", "Surface Field");
    static PRM_Name theDensity("density", "Density Field");
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theScaleBySurface("scalebysurface", "Scale Surface Field");
    static PRM_Name theScaleType("scaletype", "Scale Particle Forces By");
    static PRM_Name theScaleByDensity("scalebydensity", "Scale Density Field");
    static PRM_Name theComputeV("computev", "Compute New Particle Velocities");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    // The order of the entries sets the number that the point pass compares: "mass" is 0 and
    // "density" is 1. The empty name ends the list.
    static PRM_Name theScaleTypes[] = {PRM_Name("mass", "Mass"), PRM_Name("density", "Density"),
                                       PRM_Name()};
    static PRM_ChoiceList theScaleTypeMenu(PRM_CHOICELIST_SINGLE, theScaleTypes);
    static PRM_Default theAll(0, "*");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theForceNames, &theAll),
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &theDensity),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &theScaleBySurface, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &theScaleType, PRMzeroDefaults, &theScaleTypeMenu),
        PRM_Template(PRM_TOGGLE, 1, &theScaleByDensity, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theComputeV, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasexternalforces", "Gas External Forces",
                                             "ExternalForces", "GAS_ExternalForces",
                                             theTemplates);
    // Turns unique data names on by default, so that several of these solvers on one object do not
    // replace one another.
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ExternalForces, GAS_SubSolver, "Gas External Forces",
                       getDopDescription())
