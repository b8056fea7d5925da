/*
 * Resamples one point attribute onto voxel grids, one scalar component per grid. The solve step
 * locks the particle geometry, picks the attribute component for each matched scalar, vector or
 * matrix field and hands the raw grids to particleToField. There the options become mixing factors
 * and world-space lengths, and one of two paths runs: a parallel gather, where a voxel averages
 * the particles around it, or a serial deposit, where a point spreads its value over the
 * surrounding voxels. Both paths end in the same mix with the value already stored.
 */
#include "GAS_ParticleToField.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_IntArray.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_VoxelArrayIterator.h"
#include "gasPoints.h"
#include "gasMixScales.h"
#include "gasVoxelTiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
// A component the attribute does not have reads 0.
float
component(const GEO_AttributeHandle &h, int c)
{
    return c < h.entries() ? h.getF(c) : 0.0f;
}
} // namespace

GAS_ParticleToField::GAS_ParticleToField(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_ParticleToField::~GAS_ParticleToField() {}

bool
GAS_ParticleToField::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    SIM_Geometry *geo = getGeometry(obj, "geo");
    UT_String attrib;
    getOptions().getOptionS("attrib", attrib);
    if (!geo || !attrib.isstring())
        return false;
    GU_DetailHandle gdh = geo->getGeometry();
    // The lock is held while all the fields below are written and released once after the loop, so
    // a new exit in between must unlock too.
    const GU_Detail *gdp = gdh.readLock();
    if (!gdp)
        return true;
    const float dt = (float)timestep;
    SIM_DataArray fields;
    getMatchingData(fields, obj, "field");
    for (unsigned i = 0; i < fields.entries(); ++i)
    {
        if (SIM_ScalarField *s =
                static_cast<SIM_ScalarField *>(castPointerToType(fields(i), "SIM_ScalarField")))
        {
            particleToField(s->getField(), gdp, dt, attrib.buffer(), 0);
            s->handleModification();
        }
        else if (SIM_VectorField *v = static_cast<SIM_VectorField *>(
                     castPointerToType(fields(i), "SIM_VectorField")))
        {
            for (int a = 0; a < 3; ++a)
                particleToField(v->getField(a), gdp, dt, attrib.buffer(), a);
            v->handleModification();
        }
        else if (SIM_MatrixField *m = static_cast<SIM_MatrixField *>(
                     castPointerToType(fields(i), "SIM_MatrixField")))
        {
            // Components run row by row: row 1, column 2 reads attribute component 5.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    particleToField(m->getField(r, c), gdp, dt, attrib.buffer(), 3 * r + c);
            m->handleModification();
        }
    }
    gdh.unlock(gdp);
    return true;
}

void
GAS_ParticleToField::particleToField(SIM_RawField *field, const GU_Detail *gdp, float dt,
                                     const char *attrib, int comp)
{
    const SIM_Options &o = getOptions();
    const gasMixScales k = gasReadMixScales(*this, dt);
    float ad = k.dstadd, md = k.dstmul, as = k.srcadd, ms = k.srcmul;
    float ap = k.postadd, mp = k.postmul;
    const UT_Vector3 &voxel = field->getVoxelSize();
    // Dividing by the voxel volume turns a per-particle amount into a density: a voxel of side 0.5
    // has volume 0.125, so the source is multiplied by 8. The source pre-add comes after this
    // factor and is not scaled.
    if (o.getOptionB("scalebyvolume"))
    {
        const float volume = voxel.x() * voxel.y() * voxel.z();
        if (volume != 0)
            ms /= volume;
    }
    const MIX_NAMES method = (MIX_NAMES)o.getOptionI("calculationtype");
    const float largest = std::max(voxel.x(), std::max(voxel.y(), voxel.z()));
    float threshold = (float)o.getOptionF("threshold");
    float bandwidth = (float)o.getOptionF("bandwidth");
    const bool extrapolate = o.getOptionB("extrapolate");
    bool uselimit = false;
    float limit = 0;
    // Extrapolation overrides the threshold and bandwidth options with 0, so a covered voxel gets
    // the plain weighted average and pscale alone sets a particle's reach. The limit is given in
    // cells of the longest voxel side: 2 cells of 0.1 search 0.2 away.
    if (extrapolate)
    {
        uselimit = o.getOptionB("usemaxextrapolate");
        if (uselimit)
            limit = (float)o.getOptionF("maxextrapolate") * largest;
        threshold = 0;
        bandwidth = 0;
    }
    bandwidth *= largest;

    GU_Detail *g = const_cast<GU_Detail *>(gdp);
    GEO_AttributeHandle value = g->getPointAttribute(attrib);
    if (!value.isAttributeValid())
        return;
    // Each input is multiplied before its offset is added; the post factor and offset then act on
    // the combined result.
    auto mix = [&](float old, float src) {
        return mixValues(method, old * md + ad, src * ms + as) * mp + ap;
    };
    const int npts = gdp->points().entries();

    if (!o.getOptionB("accumulate"))
    {
        GEO_AttributeHandle pscale = g->getPointAttribute("pscale");
        if (!pscale.isAttributeValid())
            return;
        GEO_PointTree tree;
        for (int i = 0; i < npts; ++i)
        {
            const GEO_Point *pt = gdp->points()(i);
            // A point off every position reaches no voxel.
            if (!std::isfinite(gasPointPosition(pt).length2()))
                continue;
            pscale.setElement(pt);
            tree.appendPtRadius(pt, pscale.getF());
        }
        // Has to follow the last append and precede the jobs, which share this one tree.
        tree.harden();
        // The outer lambda makes a worker with its own attribute handles and result list.
        // setElement moves a handle to another point and each query refills close, so jobs sharing
        // them would mix up their particles. The tree and the settings are only read and stay
        // shared.
        gasForEachVoxelOnJobs(*field->fieldNC(), [&]() {
            return [&, radius = pscale, source = value,
                    close = UT_IntArray()](UT_VoxelArrayIteratorF &vit) mutable {
                UT_Vector3 c;
                field->indexToPos(vit.x(), vit.y(), vit.z(), c);
                float W = 0, S = 0;
                // The search is widened by bandwidth to agree with r below, which is pscale plus
                // bandwidth. The hits serve as point numbers into gdp->points().
                tree.findAllCloseIdx(c, bandwidth, close);
                for (unsigned n = 0; n < close.entries(); ++n)
                {
                    const GEO_Point *pt = gdp->points()(close(n));
                    radius.setElement(pt);
                    const float r = radius.getF() + bandwidth;
                    // A particle of no reach adds nothing (and no division by 0).
                    if (!(r > 0))
                        continue;
                    // Comparing squares avoids a square root. At distance 1 with r = 2, q is 0.25
                    // and the weight is 0.75 * 0.75 = 0.5625; it falls smoothly to 0 at the edge
                    // of the reach.
                    const float q = (gasPointPosition(pt) - c).length2() / (r * r);
                    if (q < 1)
                    {
                        const float w = (1 - q) * (1 - q);
                        source.setElement(pt);
                        W += w;
                        S += w * component(source, comp);
                    }
                }
                // With no particle covering the voxel, the nearest one supplies its value
                // unweighted, and W = 1 lets the division below leave it unchanged. A negative
                // index means none was found, and S stays 0.
                if (extrapolate && W == 0)
                {
                    const int nearest =
                        uselimit ? tree.findNearestIdx(c, limit) : tree.findNearestIdx(c);
                    if (nearest >= 0)
                    {
                        source.setElement(gdp->points()(nearest));
                        S = component(source, comp);
                        W = 1;
                    }
                }
                // The threshold is a floor under the divisor, so thinly covered voxels fade out.
                // One particle of value 2 and weight 0.25 gives S = 0.5: threshold 1 keeps 0.5,
                // threshold 0 restores 2.
                W = std::max(threshold, W);
                if (W != 0)
                    S /= W;
                // Voxels without particles are mixed as well, with a source of 0, so the
                // calculation type decides what becomes of their old value.
                vit.setValue(mix(vit.getValue(), S));
            };
        });
        return;
    }

    // The deposit runs on one thread because nearby points read and rewrite the same voxels.
    // pscale, bandwidth, threshold and extrapolation have no effect on this path.
    UT_VoxelArrayF &voxels = *field->fieldNC();
    UT_Vector3 first;
    field->indexToPos(0, 0, 0, first);
    for (int n = 0; n < npts; ++n)
    {
        const GEO_Point *pt = gdp->points()(n);
        const UT_Vector3 p = gasPointPosition(pt);
        // A point off every grid position has no voxel to deposit into.
        if (!std::isfinite(p.length2()))
            continue;
        value.setElement(pt);
        const float v = component(value, comp);
        // Trilinear weights over the 2x2x2 voxels whose centres surround
        // the point: non-negative, summing to one.
        int base[3];
        float t[3];
        for (int a = 0; a < 3; ++a)
        {
            // u counts voxel steps from the centre of voxel 0. With first = 0.5, voxel size 1 and
            // p = 2.75, u is 2.25, so on this axis voxel 2 gets 0.75 and voxel 3 gets 0.25.
            const float u = voxel[a] != 0 ? (p[a] - first[a]) / voxel[a] : 0.0f;
            const float lo = std::floor(u);
            // Converting a float beyond the int range is undefined, so far-off points stop here.
            // Base -2 puts both corners, -2 and -1, outside the grid, and nothing is deposited.
            if (!(lo > -1e9f && lo < 1e9f))
            {
                base[a] = -2;
                t[a] = 0;
                continue;
            }
            base[a] = (int)lo;
            t[a] = u - lo;
        }
        for (int corner = 0; corner < 8; ++corner)
        {
            const int dx = corner & 1, dy = (corner >> 1) & 1, dz = (corner >> 2) & 1;
            const int x = base[0] + dx, y = base[1] + dy, z = base[2] + dz;
            // The share of a corner outside the grid is dropped, not spread over the others.
            if (!voxels.isValidIndex(x, y, z))
                continue;
            const float w = (dx ? t[0] : 1 - t[0]) * (dy ? t[1] : 1 - t[1]) *
                            (dz ? t[2] : 1 - t[2]);
            // mix runs once per deposit, so the destination and post settings apply again for each
            // further point that lands on the same voxel.
            voxels.setValue(x, y, z, mix(voxels.getValue(x, y, z), w * v));
        }
    }
}

const SIM_DopDescription *
GAS_ParticleToField::getDopDescription()
{
    static PRM_Name theField("field", "Destination Field");
    static PRM_Name theGeo("geo", "Particles");
    static PRM_Name theAttrib("attrib", "Attribute");
    static PRM_Name theAccumulate("accumulate", "Accumulated");
    static PRM_Name theExtrapolate("extrapolate", "Extrapolated");
    static PRM_Name theUseMax("usemaxextrapolate", "Use Max Extrapolate Cells");
    static PRM_Name theMax("maxextrapolate", "Max Extrapolation Cells");
    static PRM_Name theThreshold("threshold", "Threshold");
    static PRM_Name theBandwidth("bandwidth", "Bandwidth");
    static PRM_Name theType("calculationtype", "Calculation");
    static PRM_Name theDstTime("dsttimescale", "Dest Time Scale");
    static PRM_Name theDstAdd("dstpreadd", "Dest Pre-Add");
    static PRM_Name theDstMul("dstpremul", "Dest Pre-Mult");
    static PRM_Name theSrcTime("srctimescale", "Source Time Scale");
    static PRM_Name theByVolume("scalebyvolume", "Scale by Voxel Volume");
    static PRM_Name theSrcAdd("srcpreadd", "Source Pre-Add");
    static PRM_Name theSrcMul("srcpremul", "Source Pre-Mult");
    static PRM_Name thePostTime("posttimescale", "Post Time Scale");
    static PRM_Name thePostAdd("postadd", "Post-Add");
    static PRM_Name thePostMul("postmul", "Post-Mult");
    // The templates point at the names above, which therefore have to be static. The chosen
    // calculationtype entry is cast straight to MIX_NAMES, so menu order and enum must agree. The
    // empty template ends the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_STRING, 1, &theAttrib),
        PRM_Template(PRM_TOGGLE, 1, &theAccumulate, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theExtrapolate, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseMax, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theMax, PRMtwoDefaults),
        PRM_Template(PRM_FLT_J, 1, &theThreshold, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theBandwidth, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &theType, nullptr, &GAS_SubSolver::ourMixMethodMenu),
        PRM_Template(PRM_ORD, 1, &theDstTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &theDstAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theDstMul, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &theSrcTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_TOGGLE, 1, &theByVolume, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theSrcAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theSrcMul, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &thePostTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &thePostAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &thePostMul, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasparticletofield", "Gas Particle To Field",
                                             "ParticleToField", "GAS_ParticleToField",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ParticleToField, GAS_SubSolver, "Gas Particle To Field",
                       getDopDescription())
