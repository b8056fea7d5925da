/*
 * Derives a force from the metaballs in the attached geometry and copies those metaballs as a
 * guide. A query takes the world position into geometry space, evaluates the detail's meta
 * expression there, and scales and perturbs the result. The guide keeps its metaballs in geometry
 * space and returns the opposite transform to place them. The two transform helpers must therefore
 * stay exact inverses, or the guide no longer shows where the force acts.
 */
#include "SIM_ForceMagnet.h"

#include "GEO_MetaExpression.h"
#include "GEO_PrimMetaBall.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_DetailHandleAutoWriteLock.h"
#include "GU_PrimMetaBall.h"
#include "PRM_Shared.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GuideShared.h"
#include "SIM_PRMShared.h"
#include "SIM_Position.h"

#include <cmath>
#include <memory>

namespace
{
// Finds the first geometry attached directly to the force, under any name; callers handle null as
// no field.
const SIM_Geometry *
findGeometry(const SIM_Data &data)
{
    return static_cast<const SIM_Geometry *>(SIM_Data::castConstPointerToType(
        data.getNthConstSubData(nullptr, SIM_DataFilterByType("SIM_Geometry"), 0, nullptr,
                                SIM_DataFilterNone()),
        "SIM_Geometry"));
}

const SIM_Position *
findPosition(const SIM_Data &data)
{
    return static_cast<const SIM_Position *>(SIM_Data::castConstPointerToType(
        data.getNthConstSubData(nullptr, SIM_DataFilterByType("SIM_Position"), 0, nullptr,
                                SIM_DataFilterNone()),
        "SIM_Position"));
}
} // namespace

SIM_ForceMagnet::SIM_ForceMagnet(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceMagnet::~SIM_ForceMagnet() {}

// Starts from identity so that either piece of sub-data may be absent. With the geometry moved by
// 2 and the position by 5 along x, a geometry point at 3 goes to 5 and then to 10.
void
SIM_ForceMagnet::getGeometryToWorldTransform(UT_DMatrix4 &xform) const
{
    xform.identity();
    if (const SIM_Geometry *geo = findGeometry(*this))
        geo->getTransform(xform);
    if (const SIM_Position *pos = findPosition(*this))
    {
        UT_DMatrix4 p;
        pos->getTransform(p);
        xform *= p;
    }
}

// Undoes the steps in reverse order, position first and geometry second. With the same offsets,
// world 10 goes back to 5 and then to 3.
void
SIM_ForceMagnet::getWorldToGeometryTransform(UT_DMatrix4 &xform) const
{
    xform.identity();
    if (const SIM_Position *pos = findPosition(*this))
        pos->getInverseTransform(xform);
    if (const SIM_Geometry *geo = findGeometry(*this))
    {
        UT_DMatrix4 ginv;
        geo->getTransform(ginv);
        ginv.invert();
        xform *= ginv;
    }
}

void
SIM_ForceMagnet::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                  const UT_Vector3 &, const UT_Vector3 &, const fpreal32,
                                  UT_Vector3 &force, UT_Vector3 &torque) const
{
    force.assign(0, 0, 0);
    torque.assign(0, 0, 0);
    if (const SIM_Geometry *geo = findGeometry(*this))
    {
        // Declared before the expression, so the expression is destroyed first, while the detail
        // is still locked for reading.
        GU_DetailHandleAutoReadLock gdp(geo->getGeometry());
        // The expression is ours to delete, on every path.
        const std::unique_ptr<GEO_MetaExpression> expr(
            gdp.getGdp() ? gdp->getMetaExpression() : nullptr);
        if (expr)
        {
            UT_DMatrix4 w2g;
            getWorldToGeometryTransform(w2g);
            const UT_Vector3 q = rowVecMult(position, w2g);
            fpreal32 unused;
            // The gradient gives only the direction; its length is replaced by the density at the
            // same place. A gradient of (0, 3, 4) normalizes to (0, 0.6, 0.8), and a density of
            // 0.5 makes it (0, 0.3, 0.4).
            force = expr->gradient(q, &unused);
            force.normalize();
            force *= expr->density(q);
        }
    }
    // A negative scale turns the force against the gradient. The torque is not passed to the
    // noise, so it stays zero.
    force *= (fpreal32)getOptions().getOptionF("forcescale");
    applyNoise(position, force);
}

SIM_Guide *
SIM_ForceMagnet::createGuideObjectSubclass() const
{
    return new SIM_GuideShared(this, true);
}

void
SIM_ForceMagnet::buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &,
                                            const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                            const SIM_Time &) const
{
    const SIM_Geometry *geo = findGeometry(*this);
    if (!gdh.isNull() && geo)
    {
        GU_DetailHandleAutoWriteLock dst(gdh);
        GU_DetailHandleAutoReadLock src(geo->getGeometry());
        if (dst.getGdp() && src.getGdp())
        {
            // The sign of the scale only reverses direction, so the guide takes its size and draws
            // the same shape for 2 and -2.
            const fpreal32 w = std::fabs((fpreal32)getOptions().getOptionF("forcescale"));
            const GEO_PrimList &prims = src->primitives();
            for (int i = 0; i < prims.entries(); ++i)
            {
                const GEO_Primitive *prim = prims(i);
                // Other primitives are skipped; the cast below depends on this test.
                if (prim->getPrimitiveId() != GEOPRIMMETABALL)
                    continue;
                const GEO_PrimMetaBall *ball = static_cast<const GEO_PrimMetaBall *>(prim);
                // The parameters carry the destination detail, so build adds the new metaball
                // there and the source is only read.
                GU_PrimMetaBallParms parms(dst.getGdp());
                // The transform's translation row is the centre point's position.
                parms.xform = ball->getTransform4();
                parms.kernel = ball->getMetaKernel();
                parms.weight = ball->getWeight() * w;
                GU_PrimMetaBall::build(parms);
            }
        }
    }
    // Filled in even when no geometry was built, since the caller may ask for the transform alone.
    if (xform)
        getGeometryToWorldTransform(*xform);
}

const SIM_DopDescription *
SIM_ForceMagnet::getForceMagnetDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &SIMforcescaleName, PRMoneDefaults), PRM_Template()};
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMoneDefaults), PRM_Template()};
    // Built once, on the first call, and handed out by address, so it must remain static.
    static SIM_DopDescription theDescription(true, "magnetforce", "Magnet Force",
                                             "Forces/Magnet", "SIM_ForceMagnet", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    theDescription.setDefaultShareData(2);
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceMagnet, SIM_Force, "Magnet Force", getForceMagnetDopDescription())
