/*
 * Holds the per-point data of a cloth solve on one merged geometry, where a simulation point can
 * stand for several fused object points. Construction derives material coordinates, areas, masses
 * and input forces, in that order. initPosVelAccel then loads the starting vectors, and initDOFs
 * builds the filters that limit how each point may move. calcForces puts given positions and
 * velocities on the geometry and sums the forces there, and saveForcesToGeom splits the results
 * into point attributes. finish writes the end state and stores accelerations and collision states
 * in each object's CLO_State, where the next initPosVelAccel picks the accelerations up.
 */
#include "CLO_SolverInstance.h"

#include "CLO_Forces.h"
#include "CLO_Forces_Output.h"
#include "CLO_GeometryHandle.h"
#include "CLO_PhysicalParms.h"
#include "CLO_Solver.h"
#include "CLO_State.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_DataFilterByName.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Force.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"

#include <cmath>

namespace
{
const float theZero3[3] = {0, 0, 0};

// Accepts a 12-byte attribute stored either as a vector or as three plain floats, the vector form
// first. A negative result means that neither exists, and callers test for it.
int
vecOffset(const GB_AttributeDict &d, const char *name)
{
    int off = d.getOffset(name, 12, GB_ATTRIB_VECTOR);
    if (off < 0)
        off = d.getOffset(name, 12, GB_ATTRIB_FLOAT);
    return off;
}

// An existing attribute is reused with its values untouched; only a newly appended one starts at
// zero. Callers that accumulate into it must clear it themselves, as initAffectors does.
int
addVec(GB_AttributeDict &d, const char *name)
{
    const int off = vecOffset(d, name);
    return off >= 0 ? off : d.append(name, 12, GB_ATTRIB_VECTOR, theZero3);
}

// The reference points into the point's own attribute data, so assigning to it changes the
// geometry. The offset must be a valid one from vecOffset or addVec, as a negative one is not
// caught here.
UT_Vector3 &
vecAt(GEO_Point *pt, int off)
{
    return *pt->castAttribData<UT_Vector3>(off);
}
} // namespace

// The states, force models and physical parameters are parallel arrays indexed by object number,
// in the order of the handle's object list. clothObjects points at the handle's own list, so the
// handle has to outlive this instance.
CLO_SolverInstance::CLO_SolverInstance(
    SIM_Engine &engine_, CLO_Solver &solver_, CLO_GeometryHandle &handle,
    const SIM_ObjectArray &feedback, const CLO_Integrator &integrator_, CLO_MatrixPool &pool,
    const UT_PtrArray<CLO_State *> &states_, const UT_PtrArray<const CLO_Forces *> &forces_,
    const UT_PtrArray<const CLO_PhysicalParms *> &parms_, bool atMax, bool impacts)
    : clothObjects(&handle.getObjects()), feedbackObjects(feedback), engine(engine_),
      solver(solver_), geometryHandle(handle), integrator(integrator_), matrixPool(pool),
      states(states_), forceModels(forces_), physicalParms(parms_), atMaxSubsteps(atMax),
      hasImpacts(impacts)
{
    GU_Detail *gdp = getGdp();
    const int n = gdp ? (int)gdp->points().entries() : 0;
    const int nprims = gdp ? (int)gdp->primitives().entries() : 0;
    masses.entries((unsigned)n);
    masses.constant(0);
    areas.entries((unsigned)n);
    areas.constant(0);
    materialCoords.entries((unsigned)(3 * nprims));
    constraintForce.entries((unsigned)n);
    // Identity filters leave every point free until hard constraints are applied.
    hardFilter.initialize(n);
    hardFilter.identity();
    hardVelocity.entries((unsigned)n);
    volCollisions.entries((unsigned)n);
    // Without a detail the counts above are zero and the set-up ends here, because the init
    // methods below use the detail without testing it.
    if (!gdp)
        return;

    GB_AttributeDict &pa = gdp->pointAttribs();
    const int bip = vecOffset(pa, "fstretchbiphasic");
    if (bip >= 0)
        for (int i = 0; i < n; ++i)
            vecAt(gdp->points()(i), bip) = UT_Vector3(0, 0, 0);
    // With external force attributes on, a carried "fexternal" is this
    // solver's own output of the last substep; applying it again would add
    // the forces once more every substep.
    const int fext = getSolverOptionB("attribsforceext") ? -1 : vecOffset(pa, "fexternal");
    // Copied now because calcForces later overwrites the same attribute with its total. When
    // nothing is read the array gets no entries here, which calcForces takes as no input force.
    if (fext >= 0)
    {
        inputExternalForce.entries((unsigned)n);
        for (int i = 0; i < n; ++i)
            inputExternalForce(i) = vecAt(gdp->points()(i), fext);
    }
    for (int i = 0; i < getNumObjects(); ++i)
        states(i)->setNumPoints(geometryHandle.getObjNumPoints(i));
    // The order matters: the areas and masses are computed from the material coordinates that
    // initUV fills.
    initUV();
    initAreaUVAndMass();
    initAffectors();
}

CLO_SolverInstance::~CLO_SolverInstance() {}

int
CLO_SolverInstance::getNumObjects() const
{
    return geometryHandle.getNumObjects();
}

GU_Detail *
CLO_SolverInstance::getGdp()
{
    return geometryHandle.getGdp();
}

const GU_Detail *
CLO_SolverInstance::getGdp() const
{
    return geometryHandle.getGdp();
}

bool
CLO_SolverInstance::getSolverOptionB(const char *name) const
{
    return solver.getOptions().getOptionB(name);
}

// Vertex coordinates win over point coordinates, so a point on a seam can have different values in
// each triangle. With neither attribute present, materialCoords is left as it was sized.
void
CLO_SolverInstance::initUV()
{
    GU_Detail *gdp = getGdp();
    const int vOff = gdp->vertexAttribs().getOffset("clothuv", 12, GB_ATTRIB_FLOAT);
    const int pOff = vOff >= 0 ? -1 : gdp->pointAttribs().getOffset("clothuv", 12, GB_ATTRIB_FLOAT);
    if (vOff < 0 && pOff < 0)
        return;
    const int nprims = (int)gdp->primitives().entries();
    for (int i = 0; i < nprims; ++i)
    {
        const GEO_Primitive *prim = gdp->primitives()(i);
        if (!SIMisTri(*prim))
            continue;
        for (int j = 0; j < 3; ++j)
        {
            const GEO_Vertex &vtx = prim->getVertex(j);
            const float *uv = vOff >= 0 ? vtx.castAttribData<float>(vOff)
                                        : vtx.getPt()->castAttribData<float>(pOff);
            // Three slots are reserved per primitive, including those that are not triangles, so
            // corner j of primitive i is at 3 * i + j everywhere.
            materialCoords(3 * i + j) = UT_Vector2(uv[0], uv[1]);
        }
    }
}

// Spreads each triangle's material area and mass equally over its corners. Coordinates (0,0),
// (2,0), (0,1) give A = 1, so with density 0.3 each corner gains area 1/3 and mass 0.1. The area
// comes from the material coordinates, not the current positions, so stretching the cloth does not
// change its mass.
void
CLO_SolverInstance::initAreaUVAndMass()
{
    GU_Detail *gdp = getGdp();
    const int n = getNumPoints();
    masses.constant(0);
    areas.constant(0);
    const int primDens = gdp->primitiveAttribs().getOffset("densmult", 4, GB_ATTRIB_FLOAT);
    const int nprims = (int)gdp->primitives().entries();
    for (int i = 0; i < nprims; ++i)
    {
        int o, q;
        geometryHandle.getPrimIds(i, o, q);
        const GEO_Primitive *prim = gdp->primitives()(i);
        if (o < 0 || !SIMisTri(*prim))
            continue;
        // Density is taken from the object that owns the primitive, so merged objects keep their
        // own values.
        float density = (float)physicalParms(o)->getOptions().getOptionF("density");
        if (primDens >= 0)
            density *= *prim->castAttribData<float>(primDens);
        const UT_Vector2 &t0 = materialCoords(3 * i);
        const UT_Vector2 &t1 = materialCoords(3 * i + 1);
        const UT_Vector2 &t2 = materialCoords(3 * i + 2);
        const float e1u = t1.x() - t0.x(), e1v = t1.y() - t0.y();
        const float e2u = t2.x() - t0.x(), e2v = t2.y() - t0.y();
        // Clockwise material coordinates count with their unsigned area: a
        // signed one would give negative masses and radii.
        const float A = std::fabs(0.5f * (e1u * e2v - e2u * e1v));
        for (int k = 0; k < 3; ++k)
        {
            const int p = prim->getVertex(k).getPt()->getNum();
            areas(p) += A / 3;
            masses(p) += density * A / 3;
        }
    }
    const int ptDens = gdp->pointAttribs().getOffset("densmult", 4, GB_ATTRIB_FLOAT);
    for (int p = 0; p < n; ++p)
    {
        // A point that gathered no mass, such as one outside all triangles, gets 1 instead of 0.
        // This comes before the point multiplier, so the substitute is scaled too: with densmult 2
        // it ends as 2.
        if (masses(p) == 0)
            masses(p) = 1.0f;
        if (ptDens >= 0)
            masses(p) *= *gdp->points()(p)->castAttribData<float>(ptDens);
    }
    int mOff = gdp->pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    if (mOff < 0)
    {
        const float zero = 0;
        mOff = gdp->pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &zero);
    }
    // Published on the geometry as well, since the solver's impulse mass matrices are built from
    // the "mass" attribute.
    for (int p = 0; p < n; ++p)
        *gdp->points()(p)->castAttribData<float>(mOff) = masses(p);
}

void
CLO_SolverInstance::initAffectors()
{
    const int nobj = getNumObjects();
    colliderInfos.entries((unsigned)nobj);
    for (int i = 0; i < nobj; ++i)
    {
        // Emptied first so that only the colliders reported for this object remain.
        colliderInfos(i).entries(0);
        (*clothObjects)(i)->getColliderInfo(colliderInfos(i));
    }
    if (!getSolverOptionB("attribsforceext"))
        return;
    GU_Detail *gdp = getGdp();
    const int fc = addVec(gdp->pointAttribs(), "fcollide");
    const int ff = addVec(gdp->pointAttribs(), "ffriction");
    // saveForcesToGeom adds to these two attributes instead of setting them, so they must start
    // from zero or forces left on the geometry would be counted again.
    for (int p = 0; p < getNumPoints(); ++p)
    {
        vecAt(gdp->points()(p), fc) = UT_Vector3(0, 0, 0);
        vecAt(gdp->points()(p), ff) = UT_Vector3(0, 0, 0);
    }
}

void
CLO_SolverInstance::initPosVelAccel(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a)
{
    const int n = getNumPoints();
    // The accelerations are summed into a below, so no values from an earlier use may survive the
    // resize.
    x.entries(0);
    v.entries(0);
    a.entries(0);
    x.entries((unsigned)n);
    v.entries((unsigned)n);
    a.entries((unsigned)n);
    for (int i = 0; i < getNumObjects(); ++i)
    {
        CLO_State *state = states(i);
        const int np = geometryHandle.getObjNumPoints(i);
        state->setNumPoints(np);
        const CLO_Vector &acc = state->getAccelerations();
        for (int j = 0; j < np && j < (int)acc.entries(); ++j)
        {
            const int s = geometryHandle.getSimPointId(i, j);
            if (s >= 0 && s < n)
                a(s) += acc(j);
        }
    }
    GU_Detail *gdp = getGdp();
    const int vOff = vecOffset(gdp->pointAttribs(), "v");
    for (int s = 0; s < n; ++s)
    {
        const GEO_Point *pt = gdp->points()(s);
        const UT_Vector4 &p = pt->getPos();
        x(s) = UT_Vector3(p.x(), p.y(), p.z());
        if (vOff >= 0)
            v(s) = *pt->castAttribData<UT_Vector3>(vOff);
        // Turns the sum over fused object points into their mean: accelerations 2 and 4 on two
        // fused points give 3. Since finish stores the same value for all points of a fused group,
        // the mean restores it unchanged.
        a(s) *= 1.0f / (float)std::max(1, geometryHandle.getNumFusedPoints(s));
    }
}

void
CLO_SolverInstance::initDOFs(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a, const SIM_Time &start,
                             const SIM_Time &end)
{
    initHardConstraints(x, start, end);
    initVolCollisionInfo(x, v, a, start, end);
    // Comes last because it combines the hard constraints with the collision records.
    updateDOFs();
}

// Starts from fresh copies of the hard constraint data, so it can run again after collision
// records change without piling up earlier results.
void
CLO_SolverInstance::updateDOFs()
{
    dofFilter = hardFilter;
    dofVelocity = hardVelocity;
    const UT_Matrix3 I(1.0f);
    for (int i = 0; i < getNumPoints(); ++i)
    {
        const clo_VolCollisionInfo &r = volCollisions(i);
        UT_Matrix3 C = I;
        // State 1 blocks motion along the normal only: for normal (0,1,0), C is the diagonal 1, 0,
        // 1. The normal must have unit length for this to be a projection. State 3 blocks all
        // three directions, and any other state leaves C as the identity.
        if (r.state == 1)
        {
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    C(row, col) = (row == col ? 1.0f : 0.0f) - r.normal[row] * r.normal[col];
        }
        else if (r.state == 3)
            C = UT_Matrix3(0.0f);
        dofFilter(i) = dofFilter(i) * C;
        // D keeps the part of the target velocity that the collision blocks and the hard
        // constraint leaves open. Where hardFilter is zero, D is zero as well and the hard
        // velocity stands alone.
        const UT_Matrix3 D = (I - C) * hardFilter(i);
        dofVelocity(i) += colMult(D, r.targetVelocity);
    }
}

// Evaluates all forces for the trial x and v. External forces are added to what out already holds,
// so the caller decides the starting values.
void
CLO_SolverInstance::calcForces(CLO_Forces_Output &out, const CLO_Vector &x, const CLO_Vector &v,
                               const SIM_Time &time, const SIM_Time &h)
{
    GU_Detail *gdp = getGdp();
    const int n = getNumPoints();
    int fext = vecOffset(gdp->pointAttribs(), "fexternal");
    if (fext < 0 && getSolverOptionB("attribsforceext"))
        fext = addVec(gdp->pointAttribs(), "fexternal");
    // Done before any force is evaluated, so that whatever reads the geometry sees the same x and
    // v as the arguments.
    savePosAndVelToGeom(x, v, true);

    // Area-weighted point normals of the triangles.
    CLO_Vector normals((unsigned)n);
    for (int i = 0; i < (int)gdp->primitives().entries(); ++i)
    {
        const GEO_Primitive *prim = gdp->primitives()(i);
        if (!SIMisTri(*prim))
            continue;
        const int p0 = prim->getVertex(0).getPt()->getNum();
        const int p1 = prim->getVertex(1).getPt()->getNum();
        const int p2 = prim->getVertex(2).getPt()->getNum();
        // The cross product is left unnormalised: its length is twice the triangle's area, which
        // provides the weighting.
        const UT_Vector3 nrm = cross(x(p1) - x(p0), x(p2) - x(p0));
        normals(p0) += nrm;
        normals(p1) += nrm;
        normals(p2) += nrm;
    }
    for (int s = 0; s < n; ++s)
        normals(s).normalize();

    if (out.externalForce.entries() < (unsigned)n)
        out.externalForce.entries((unsigned)n);
    for (int i = 0; i < getNumObjects(); ++i)
    {
        const SIM_Object &obj = *(*clothObjects)(i);
        SIM_ConstDataArray forces;
        obj.filterConstSubData(forces, nullptr, SIM_DataFilterByType("SIM_Force"), "Forces",
                               SIM_DataFilterNone());
        if (forces.entries() == 0)
            continue;
        const int np = geometryHandle.getObjNumPoints(i);
        for (int j = 0; j < np; ++j)
        {
            const int s = geometryHandle.getSimPointId(i, j);
            if (s < 0 || s >= n)
                continue;
            // The force models see each point as a disc with the point's share of cloth area, so
            // area = pi r^2 is solved for r.
            const float radius = std::sqrt(std::max(0.0f, areas(s)) / (float)3.141592653589793);
            // A fused point is visited once per object point, each time with its full mass and
            // area. Dividing by the count avoids double counting: two visits with force 6 add 3
            // each, 6 in total.
            const float share = 1.0f / (float)std::max(1, geometryHandle.getNumFusedPoints(s));
            for (int k = 0; k < (int)forces.entries(); ++k)
            {
                const SIM_Force *f = static_cast<const SIM_Force *>(
                    SIM_Data::castConstPointerToType(forces(k), "SIM_Force"));
                if (!f)
                    continue;
                UT_Vector3 F(0, 0, 0), T(0, 0, 0);
                f->getForceOnCircle(obj, x(s), normals(s), radius, v(s), UT_Vector3(0, 0, 0),
                                    masses(s), F, T);
                out.externalForce(s) += F * share;
            }
        }
    }
    if (inputExternalForce.entries() > 0)
        out.externalForce += inputExternalForce;
    // Stored before the spring, friction and internal forces are calculated below.
    if (fext >= 0)
        for (int s = 0; s < n; ++s)
            vecAt(gdp->points()(s), fext) = out.externalForce(s);
    calcSpringConstraintForce(out, time);
    calcVolSlidingFrictionForce(out, v, h);
    const bool energy = getSolverOptionB("attribsenergy");
    for (int i = 0; i < getNumObjects(); ++i)
        forceModels(i)->calcSubclass(out, geometryHandle, i, x, materialCoords, v, energy);
}

void
CLO_SolverInstance::savePosAndVelToGeom(const CLO_Vector &x, const CLO_Vector &v, bool fuseMap)
{
    GU_Detail *gdp = getGdp();
    const int vOff = vecOffset(gdp->pointAttribs(), "v");
    for (int s = 0; s < getNumPoints(); ++s)
    {
        GEO_Point *pt = gdp->points()(s);
        pt->setPos(x(s));
        if (vOff >= 0)
            vecAt(pt, vOff) = v(s);
    }
    // Runs after the loop so that the handle finds the new positions and velocities on the merged
    // detail.
    geometryHandle.saveToOriginalGdps(getSolverOptionB("attribsenergy"),
                                      getSolverOptionB("attribsforceint"),
                                      getSolverOptionB("attribsforceext"), fuseMap);
}

// Splits each contact force into a part along the normal, added to "fcollide", and the remainder,
// added to "ffriction". Dividing by the squared length allows normals of any length: n = (0,2,0)
// and f = (3,4,0) give lambda = 2, a normal part (0,4,0) and a remainder (3,0,0).
void
CLO_SolverInstance::saveForcesToGeom(const CLO_Forces_Output &out)
{
    static const char *const theInternal[6] = {"fstretch",     "fshear",     "fbend",
                                               "fstretchdamp", "fsheardamp", "fbenddamp"};
    GU_Detail *gdp = getGdp();
    GB_AttributeDict &pa = gdp->pointAttribs();
    const bool internal = getSolverOptionB("attribsforceint");
    const bool external = getSolverOptionB("attribsforceext");
    int intOff[6] = {-1, -1, -1, -1, -1, -1};
    if (internal)
        for (int k = 0; k < 6; ++k)
            intOff[k] = addVec(pa, theInternal[k]);
    int fcon = -1, colstate = -1, fcol = -1, ffric = -1;
    if (external)
    {
        fcon = addVec(pa, "fconstraint");
        colstate = pa.getOffset("colstate", 4, GB_ATTRIB_INT);
        if (colstate < 0)
        {
            const int zero = 0;
            colstate = pa.append("colstate", 4, GB_ATTRIB_INT, &zero);
        }
        fcol = addVec(pa, "fcollide");
        ffric = addVec(pa, "ffriction");
    }
    const int n = getNumPoints();
    for (int s = 0; s < n; ++s)
    {
        GEO_Point *pt = gdp->points()(s);
        const clo_VolCollisionInfo &r = volCollisions(s);
        const UT_Vector3 &nrm = r.normal;
        const UT_Vector3 &f = r.contactForce;
        const float nn = dot(nrm, nrm);
        // A record without a normal has no normal part.
        const float lambda = nn != 0 ? dot(f, nrm) / nn : 0.0f;
        // For fused points the stretch and stretch damping forces, entries 0 and 3 of theInternal,
        // also count as constraint force. They are added to the member, so every call contributes
        // once more.
        if (geometryHandle.getNumFusedPoints(s) > 1)
        {
            if ((int)out.forces[0].entries() > s)
                constraintForce(s) += out.forces[0](s);
            if ((int)out.forces[3].entries() > s)
                constraintForce(s) += out.forces[3](s);
        }
        if (external)
        {
            vecAt(pt, ffric) += f - lambda * nrm;
            if (r.state != 0)
                vecAt(pt, fcol) += lambda * nrm;
            *pt->castAttribData<int>(colstate) = r.state;
        }
        // A force array too short to reach this point writes zero, which also replaces any value
        // left from before.
        if (internal)
            for (int k = 0; k < 6; ++k)
                vecAt(pt, intOff[k]) = (int)out.forces[k].entries() > s ? out.forces[k](s)
                                                                        : UT_Vector3(0, 0, 0);
        if (external)
        {
            UT_Vector3 fc = constraintForce(s);
            // springForce may hold fewer entries than there are points, hence the size test.
            if ((int)springForce.entries() > s)
                fc += springForce(s);
            vecAt(pt, fcon) = fc;
        }
    }
}

void
CLO_SolverInstance::finish(CLO_Vector &x, CLO_Vector &v, const CLO_Vector &a,
                           const SIM_Time &start, const SIM_Time &end)
{
    savePosAndVelToGeom(x, v, false);
    makeConstraintStateTransitions(x, v, start, end);
    const int n = getNumPoints();
    for (int i = 0; i < getNumObjects(); ++i)
    {
        CLO_State *state = states(i);
        const int np = geometryHandle.getObjNumPoints(i);
        // Sizes the state's arrays before they are written by object point index below.
        state->setNumPoints(np);
        CLO_Vector &acc = state->getAccelerations();
        UT_IntArray &cs = state->getCollisionStates();
        for (int j = 0; j < np; ++j)
        {
            const int s = geometryHandle.getSimPointId(i, j);
            if (s < 0 || s >= n)
                continue;
            // All object points fused into s receive the same acceleration and collision state.
            acc(j) = a(s);
            cs(j) = volCollisions(s).state;
        }
    }
}
