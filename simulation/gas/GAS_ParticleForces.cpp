#include "GAS_ParticleForces.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimSphere.h"
#include "GEO_PrimTypeCompat.h"
#include "GU_Detail.h"
#include "GU_SDF.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_ColliderInfo.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "SIM_SDF.h"
#include "UT_DMatrix4.h"
#include "UT_HashGrid.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_Quaternion.h"
#include "UT_RefArray.h"
#include "UT_String.h"
#include "UT_ThreadedAlgorithm.h"
#include "gasAffectorVolumes.h"
#include "gasPoints.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

namespace
{
struct gasVolumeCollider
{
    UT_DMatrix4 myToCollider;
    const GU_SDF *mySDF;
    const SIM_Object *myObject;
};
} // namespace

void
GAS_ParticleForces::gas_GrainObject::instanceFrom(const gas_GrainObject &prototype, int owner,
                                                  const UT_DMatrix4 &xform)
{
    mySpheres.resize(prototype.mySpheres.size());
    const float s = rowVecMult3(UT_Vector3(1, 0, 0), xform).length();
    for (size_t i = 0; i < mySpheres.size(); ++i)
    {
        mySpheres[i].myCenter = rowVecMult(prototype.mySpheres[i].myCenter, xform);
        mySpheres[i].myRadius = prototype.mySpheres[i].myRadius * s;
        mySpheres[i].myOwner = owner;
    }
    myOwner = owner;
}

GAS_ParticleForces::GAS_ParticleForces(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_ParticleForces::~GAS_ParticleForces() {}

bool
GAS_ParticleForces::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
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
        std::vector<gas_GrainObject> grains;
        createGrainObjects(obj, gdp, grains);
        if (computev)
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticleForces::clearForcesInvokePartial, std::make_tuple(gdp));
        calcForces(obj, gdp, grains, timestep);
        if (computev)
        {
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticleForces::applyForcesInvokePartial,
                std::make_tuple(gdp, timestep));
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticleForces::clearForcesInvokePartial, std::make_tuple(gdp));
        }
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_ParticleForces::createGrainObjects(SIM_Object *obj, GU_Detail *gdp,
                                       std::vector<gas_GrainObject> &grains)
{
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle orient = gdp->getPointAttribute("orient");
    if (!pscale.isAttributeValid() || !orient.isAttributeValid())
        return;
    GEO_AttributeHandle instance = gdp->getPointAttribute("instance");
    const int n = (int)gdp->points().entries();
    grains.assign((size_t)n, gas_GrainObject());
    gas_GrainObject unit;
    unit.mySpheres.push_back({UT_Vector3(0, 0, 0), 1.0f, -1});
    // Prototypes by the value of "instance": a value read from a file
    // sizes nothing.
    std::map<int, gas_GrainObject> prototypes;
    for (int p = 0; p < n; ++p)
    {
        GEO_Point *pt = gdp->points()(p);
        const gas_GrainObject *proto = &unit;
        if (instance.isAttributeValid())
        {
            instance.setElement(pt);
            const int value = instance.getI();
            if (value >= 0)
            {
                auto found = prototypes.find(value);
                if (found == prototypes.end())
                {
                    gas_GrainObject made;
                    bool built = false;
                    UT_String name;
                    if (instance.getString(name) && name.isstring())
                    {
                        const SIM_Geometry *shape = static_cast<const SIM_Geometry *>(
                            castConstPointerToType(obj->getConstNamedSubData(name),
                                                   "SIM_Geometry"));
                        if (shape)
                        {
                            GU_DetailHandle sh = shape->getGeometry();
                            const GU_Detail *sgdp = sh.readLock();
                            if (sgdp)
                            {
                                built = buildGrainFromGdp(sgdp, made);
                                sh.unlock(sgdp);
                            }
                        }
                    }
                    if (!built)
                        made = unit;
                    found = prototypes.emplace(value, made).first;
                }
                proto = &found->second;
            }
        }
        pscale.setElement(pt);
        orient.setElement(pt);
        const UT_Quaternion q = orient.getQ();
        const UT_Vector3 x = gasPointPosition(pt);
        UT_DMatrix4 xform;
        xform.instance(UT_Vector3D(x.x(), x.y(), x.z()), UT_Vector3D(0, 0, 1),
                       (double)pscale.getF(), nullptr, nullptr, nullptr, nullptr, &q);
        grains[(size_t)p].instanceFrom(*proto, p, xform);
    }
}

bool
GAS_ParticleForces::buildGrainFromGdp(const GU_Detail *gdp, gas_GrainObject &grain)
{
    if (!gdp)
        return false;
    grain.mySpheres.clear();
    const GEO_PrimList &prims = gdp->primitives();
    for (int i = 0; i < (int)prims.entries(); ++i)
    {
        const GEO_Primitive *prim = prims(i);
        if (!(prim->getPrimitiveId() & GEOPRIMSPHERE) || prim->getVertexCount() < 1)
            continue;
        const GEO_PrimSphere *sphere = static_cast<const GEO_PrimSphere *>(prim);
        const GEO_Point *pt = prim->getVertex(0).getPt();
        if (!pt)
            continue;
        const float det = sphere->getTransform().determinant();
        grain.mySpheres.push_back({gasPointPosition(pt), std::cbrt(det), -1});
    }
    grain.myOwner = -1;
    return true;
}

GAS_ParticleForces::gas_SphereGrid *
GAS_ParticleForces::buildHashGrid(const std::vector<gas_GrainObject> &grains)
{
    float maxr = -1;
    UT_Vector3D sum(0, 0, 0);
    unsigned count = 0;
    for (const gas_GrainObject &g : grains)
        for (const gas_GrainSphere &s : g.mySpheres)
        {
            maxr = std::max(maxr, s.myRadius);
            sum += UT_Vector3D(s.myCenter.x(), s.myCenter.y(), s.myCenter.z());
            ++count;
        }
    UT_Vector3 origin(0, 0, 0);
    if (count > 0)
        origin = UT_Vector3((float)(sum.x() / count), (float)(sum.y() / count),
                            (float)(sum.z() / count));
    // With no sphere of positive radius the cell size is not positive: the
    // grid files and finds nothing.
    gas_SphereGrid *grid = new gas_SphereGrid(2 * maxr, origin, true, count);
    for (const gas_GrainObject &g : grains)
        for (const gas_GrainSphere &s : g.mySpheres)
            grid->insert(s.myCenter, &s);
    return grid;
}

UT_Vector3
GAS_ParticleForces::computeRepulsiveForce(const UT_Vector3 &, float pen, const UT_Vector3 &n,
                                          const UT_Vector3 &urel, float k, float c, float f)
{
    const float a = urel.dot(n);
    const UT_Vector3 t = urel - n * a;
    const float tau = t.length();
    const float big = k * std::pow(pen, 1.5f) + c * std::pow(pen, 0.5f) * a;
    const float m = std::min(big, f * tau);
    UT_Vector3 force = -n * big;
    if (tau != 0)
        force -= t * (m / tau);
    return force;
}

void
GAS_ParticleForces::calcForces(SIM_Object *obj, GU_Detail *gdp,
                               const std::vector<gas_GrainObject> &grains, SIM_Time)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle torque = gdp->getPointAttribute("torque");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle vh = gdp->getPointAttribute("v");
    GEO_AttributeHandle wh = gdp->getPointAttribute("w");
    if (!force.isAttributeValid() || !torque.isAttributeValid() || !pscale.isAttributeValid() ||
        !vh.isAttributeValid() || !wh.isAttributeValid())
        return;
    std::unique_ptr<gas_SphereGrid> grid(buildHashGrid(grains));
    UT_Interrupt *boss = UTgetInterrupt();

    std::vector<gasVolumeCollider> colliders;
    if (getOptions().getOptionB("docollision"))
    {
        UT_RefArray<SIM_ColliderInfo> infos;
        obj->getColliderInfo(infos);
        for (unsigned c = 0; c < infos.entries(); ++c)
        {
            if (boss->opInterrupt())
                break;
            const SIM_Object *affector = infos(c).getAffector();
            if (!affector || affector->getObjectId() == obj->getObjectId())
                continue;
            UT_DMatrix4 tocollider(1.0);
            const SIM_SDF *sdf = gasAffectorSDF(affector, tocollider);
            if (!sdf)
                continue;
            colliders.push_back({tocollider, &sdf->getSDF(), affector});
        }
    }

    const float k = (float)getOptions().getOptionF("repulsionstrength");
    UT_PtrArray<const gas_GrainSphere *> close;
    const int n = std::min<int>((int)grains.size(), (int)gdp->points().entries());
    for (int i = 0; i < n; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        vh.setElement(pt);
        wh.setElement(pt);
        force.setElement(pt);
        torque.setElement(pt);
        const UT_Vector3 vi = vh.getV3(), wi = wh.getV3(), xi = gasPointPosition(pt);
        UT_Vector3 fi = force.getV3(), ti = torque.getV3();
        for (const gas_GrainSphere &s : grains[(size_t)i].mySpheres)
        {
            grid->findCloseElements(s.myCenter, close);
            for (unsigned e = 0; e < close.entries(); ++e)
            {
                const gas_GrainSphere &o = *close(e);
                const int j = o.myOwner;
                if (j == i || j < 0 || j >= n)
                    continue;
                UT_Vector3 nrm = o.myCenter - s.myCenter;
                const float d = nrm.length();
                const float pen = (s.myRadius + o.myRadius) - d;
                if (!(pen > 0))
                    continue;
                if (d != 0)
                    nrm /= d;
                const GEO_Point *ptj = gdp->points()(j);
                vh.setElement(ptj);
                wh.setElement(ptj);
                const UT_Vector3 vj = vh.getV3(), wj = wh.getV3(), xj = gasPointPosition(ptj);
                // The contact lies between the two spheres, in the middle of
                // their overlap, as at a collider; for two one-sphere grains
                // of one size that is the midpoint of their centres.
                const UT_Vector3 p = s.myCenter + nrm * (s.myRadius - pen / 2);
                const UT_Vector3 urel = (vi + cross(wi, p - xi)) - (vj + cross(wj, p - xj));
                const UT_Vector3 f = computeRepulsiveForce(p, pen, nrm, urel, k, 50, 10);
                fi += f;
                ti += cross(p - xi, f);
            }
            for (const gasVolumeCollider &c : colliders)
            {
                const UT_Vector3 q = rowVecMult(s.myCenter, c.myToCollider);
                const float dist = c.mySDF->getDistance(q);
                if (!(dist <= s.myRadius))
                    continue;
                const float pen = s.myRadius - dist;
                UT_Vector3 g = c.mySDF->getGradient(q);
                const float len2 = g.length2();
                if (len2 > FLT_MIN && len2 != 1)
                    g /= std::sqrt(len2);
                g = rowVecMult3(g, c.myToCollider);
                const UT_Vector3 nrm = -g;
                const UT_Vector3 p = s.myCenter + nrm * (s.myRadius - pen / 2);
                const UT_Vector3 urel =
                    (vi + cross(wi, p - xi)) - c.myObject->getVelocityAtPosition(p, false, true);
                const UT_Vector3 f = computeRepulsiveForce(p, pen, nrm, urel, k, 50, 10);
                fi += f;
                ti += cross(p - xi, f);
            }
        }
        force.setElement(pt);
        torque.setElement(pt);
        force.setV3(fi);
        torque.setV3(ti);
    }
}

int
GAS_ParticleForces::clearForcesInvokePartial(const std::tuple<GU_Detail *> &args,
                                             const UT_JobInfo &info)
{
    clearForcesPartial(std::get<0>(args), info);
    return 0;
}

int
GAS_ParticleForces::applyForcesInvokePartial(const std::tuple<GU_Detail *, SIM_Time> &args,
                                             const UT_JobInfo &info)
{
    applyForcesPartial(std::get<0>(args), std::get<1>(args), info);
    return 0;
}

void
GAS_ParticleForces::clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info)
{
    gasClearPointForces(gdp, true, info);
}

void
GAS_ParticleForces::applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle v = gdp->getPointAttribute("v");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle torque = gdp->getPointAttribute("torque");
    GEO_AttributeHandle w = gdp->getPointAttribute("w");
    if (!force.isAttributeValid() || !v.isAttributeValid() || !density.isAttributeValid() ||
        !pscale.isAttributeValid() || !torque.isAttributeValid() || !w.isAttributeValid())
        return;
    const float dt = (float)timestep;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        density.setElement(pt);
        pscale.setElement(pt);
        const float rho = density.getF(), ps = pscale.getF();
        // A grain of no density or size has no defined inertia: it keeps
        // its velocities.
        if (rho == 0 || !(ps > 0))
            continue;
        force.setElement(pt);
        torque.setElement(pt);
        v.setElement(pt);
        w.setElement(pt);
        const float inertia = 0.4f * ps * ps;
        v.setV3(v.getV3() + force.getV3() * (1 / rho) * dt);
        w.setV3(w.getV3() + torque.getV3() * (1 / rho) * (1 / inertia) * dt);
    }
}

const SIM_DopDescription *
GAS_ParticleForces::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name thePressure("dopressure", "Enable Pressure Force");
    static PRM_Name theStrength("repulsionstrength", "Repulsion Strength");
    static PRM_Default theStrengthDefault(10000000);
    static PRM_Name theComputeV("computev", "Compute New Velocity");
    static PRM_Name theCollide("docollision", "Do Collisions");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &thePressure, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theStrength, &theStrengthDefault),
        PRM_Template(PRM_TOGGLE, 1, &theComputeV, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theCollide, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasparticleforces", "Gas Particle Forces",
                                             "Particle Forces", "GAS_ParticleForces",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ParticleForces, GAS_SubSolver, "Gas Particle Forces",
                       getDopDescription())
