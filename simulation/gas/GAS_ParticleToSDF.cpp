/*
 * Builds a distance-like surface grid from particles. The solve step locks the geometry and passes
 * the raw surface grid to particleToSDF, which first fills it with the band limit h, then lets
 * parallel jobs lower the voxels that have particle centres within h. Voxels out of reach keep the
 * fill value, so the result is a distance only inside the band.
 */
#include "GAS_ParticleToSDF.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "UT_IntArray.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_VoxelArrayIterator.h"
#include "gasVoxelTiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>

GAS_ParticleToSDF::GAS_ParticleToSDF(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_ParticleToSDF::~GAS_ParticleToSDF() {}

bool
GAS_ParticleToSDF::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_Geometry *geo = getGeometry(obj, "geo");
    if (!geo)
        return false;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    SIM_ScalarField *surface = getScalarField(obj, "surface");
    if (surface && gdp)
    {
        particleToSDF(surface->getField(), gdp);
        surface->handleModification();
    }
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_ParticleToSDF::particleToSDF(SIM_RawField *field, const GU_Detail *gdp)
{
    const UT_Vector3 &voxel = field->getVoxelSize();
    // The option counts voxels of the longest side, so bandwidth 3 on voxels of 0.1 gives a band
    // of 0.3.
    const float h = (float)getOptions().getOptionF("bandwidth") *
                    std::max(voxel.x(), std::max(voxel.y(), voxel.z()));
    GU_Detail *g = const_cast<GU_Detail *>(gdp);
    GEO_AttributeHandle pscale = g->getPointAttribute("pscale");
    // Checked before the fill, so points without a radius leave the old surface in place.
    if (!pscale.isAttributeValid())
        return;
    UT_VoxelArrayF *voxels = field->fieldNC();
    voxels->constant(h);
    // No band: no particle reaches a voxel (and q would divide by 0).
    if (!(h > 0))
        return;
    GEO_PointTree tree;
    const int npts = gdp->points().entries();
    for (int i = 0; i < npts; ++i)
    {
        const UT_Vector4 &p = gdp->points()(i)->getPos();
        const UT_Vector3 pos(p.x(), p.y(), p.z());
        // A point off every position reaches no voxel.
        if (std::isfinite(pos.length2()))
            tree.appendPt(pos, i);
    }
    tree.harden();
    gasForEachVoxelOnJobs(*voxels, [&]() {
        return [&, radius = pscale, close = UT_IntArray()](UT_VoxelArrayIteratorF &vit) mutable {
            UT_Vector3 x;
            field->indexToPos(vit.x(), vit.y(), vit.z(), x);
            float W = 0, R = 0, m = h;
            UT_Vector3 P(0, 0, 0);
            // Reach is measured to the particle's centre and is h for every particle; pscale moves
            // the surface but does not widen the search.
            tree.findAllCloseIdx(x, h, close);
            for (unsigned n = 0; n < close.entries(); ++n)
            {
                const GEO_Point *pt = gdp->points()(close(n));
                const UT_Vector4 &p4 = pt->getPos();
                const UT_Vector3 p(p4.x(), p4.y(), p4.z());
                const float d = (p - x).length();
                const float q = d * d / (h * h);
                if (!(q < 1))
                    continue;
                radius.setElement(pt);
                const float r = radius.getF();
                const float w = (1 - q) * (1 - q);
                W += w;
                P += p * w;
                R += w * r;
                m = std::min(m, d - r);
            }
            if (W == 0)
                return;
            // P / W and R / W are the centre and radius of an averaged sphere. Two particles of
            // radius 0.25 at distance 1 on opposite sides of x average to a centre at x, giving
            // -0.25, while the nearest sphere alone gives 0.75; the minimum joins them into one
            // surface. Near a lone particle both terms agree.
            const float v = std::min((P / W - x).length() - R / W, m);
            // Values at or beyond the band limit are not written, so h stays the largest value in
            // the grid.
            if (v < h)
                vit.setValue(v);
        };
    });
}

const SIM_DopDescription *
GAS_ParticleToSDF::getDopDescription()
{
    static PRM_Name theSurface("surface", "Surface Field");
    static PRM_Name theGeo("geo", "Particles");
    static PRM_Name theBandwidth("bandwidth", "Bandwidth");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_FLT_J, 1, &theBandwidth, PRMoneDefaults),
        PRM_Template()};
    // Static, so the one description and the templates it refers to outlive this call and are
    // shared by later ones.
    static SIM_DopDescription theDescription(true, "gasparticletosdf", "Gas Particle To SDF",
                                             "ParticleToSDF", "GAS_ParticleToSDF", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ParticleToSDF, GAS_SubSolver, "Gas Particle To SDF",
                       getDopDescription())
