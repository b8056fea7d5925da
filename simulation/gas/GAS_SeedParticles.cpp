/*
 * Makes one pass over the voxels of the "surface" field: voxels too far outside to hold a particle
 * are skipped, and the others get a fixed number of jittered tries. solveGasSubclass looks up the
 * field and the geometry and holds the write lock while seedParticles adds the points, their
 * pscale and their entries in one particle primitive. Points already in the geometry stay, so a
 * further solve adds another batch on top.
 */
#include "GAS_SeedParticles.h"

#include "GAS_Jitter.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GU_Detail.h"
#include "GU_PrimParticle.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

#include <algorithm>
#include <iostream>

GAS_SeedParticles::GAS_SeedParticles(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_SeedParticles::~GAS_SeedParticles() {}

bool
GAS_SeedParticles::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    SIM_GeometryCopy *geo = getOrCreateGeometry(obj, "geo");
    if (!surface || !geo)
        return false;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
        seedParticles(gdp, surface);
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_SeedParticles::seedParticles(GU_Detail *gdp, const SIM_ScalarField *surface)
{
    const int64 attempts = getOptions().getOptionI("particlepervoxel");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    // The radius is stored per point in pscale. When the attribute has to be added, the handle is
    // fetched again, because the first one is not bound to it.
    if (!pscale.isAttributeValid())
    {
        const float zero = 0;
        gdp->pointAttribs().append("pscale", 4, GB_ATTRIB_FLOAT, &zero);
        pscale = gdp->getPointAttribute("pscale");
    }
    const SIM_RawField *s = surface->getField();
    const UT_Vector3 &edge = s->getVoxelSize();
    // The radius is a fraction of the shortest voxel edge: edges 0.1, 0.1 and 0.2 with a particle
    // size of 0.5 give 0.05.
    const float r = (float)getOptions().getOptionF("particlesize") *
                    std::min(edge.x(), std::min(edge.y(), edge.z()));
    std::cerr << "PArticle radius " << (double)r << std::endl;
    // No point of a voxel lies further from its centre than half the diagonal, so in a distance
    // field a centre value of h or more leaves no place as deep as -r. With edges of 0.1 and r
    // 0.05, h is about 0.087 - 0.05 = 0.037.
    const float h = 0.5f * edge.length() - r;

    // The first particle primitive found is extended; a new, empty one is built only when there is
    // none.
    GEO_Primitive *system = nullptr;
    for (int i = 0; i < gdp->primitives().entries() && !system; ++i)
        if (gdp->primitives()(i)->getPrimitiveId() == GEOPRIMPART)
            system = gdp->primitives()(i);
    if (!system)
        system = GU_PrimParticle::build(gdp, 0, 0);
    GEO_PrimParticle *particles = static_cast<GEO_PrimParticle *>(system);

    GAS_Jitter jitter;
    UT_Interrupt *boss = UTgetInterrupt();
    UT_VoxelArrayIteratorF vit(const_cast<UT_VoxelArrayF *>(s->field()));
    for (vit.rewind(); !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt())
            break;
        // The negated test also skips a voxel whose value is NaN.
        if (!(h > vit.getValue()))
            continue;
        UT_Vector3 x;
        s->indexToPos(vit.x(), vit.y(), vit.z(), x);
        // A negative count makes no attempts.
        for (int64 n = 0; n < attempts; ++n)
        {
            // Separate declarators are evaluated left to right, so the jitter sequence feeds x, y
            // and z in a fixed order; calls placed directly in an argument list would have no such
            // order.
            const float fx = jitter.next(), fy = jitter.next(), fz = jitter.next();
            UT_Vector3 p = x + UT_Vector3(fx * edge.x(), fy * edge.y(), fz * edge.z());
            const float d = s->getValue(p);
            // A point already at -r or deeper stays put. For the others d + r is the distance to
            // go, and the search gets twice that: d 0.01 with r 0.05 passes 0.12. A failed move
            // drops the try, so a voxel can end up with fewer particles than attempts.
            if (d > -r && !s->movePtToIso(p, -r, 2 * (d + r), 0.0001f))
                continue;
            GEO_Point *pt = gdp->insertPoint();
            pt->setPos(p);
            pscale.setElement(pt);
            pscale.setF(r);
            particles->appendParticle(pt);
        }
    }
}

const SIM_DopDescription *
GAS_SeedParticles::getDopDescription()
{
    static PRM_Name theGeo("geo", "Particles");
    static PRM_Name theSurface("surface", "Surface");
    static PRM_Name theCount("particlepervoxel", "Particles Per Voxel");
    static PRM_Name theSize("particlesize", "Particle Size");
    // The templates point at the static names above, so both must outlive this call; the empty
    // template ends the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_INT_J, 1, &theCount, PRMtenDefaults),
        PRM_Template(PRM_FLT_J, 1, &theSize, PRMpointFiveDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasseedparticles", "Gas Seed Particles",
                                             "SeedParticles", "GAS_SeedParticles", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_SeedParticles, GAS_SubSolver, "Gas Seed Particles",
                       getDopDescription())
