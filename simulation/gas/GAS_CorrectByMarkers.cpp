/*
 * Pulls a signed distance field back to the spheres of markers found too far on its wrong side.
 * The solve step locks the geometry and hands it with the field to correctSurface, which works in
 * two passes. The marker pass only reads the field and gathers candidate distances in two scratch
 * arrays, one per side; the voxel pass then merges them into the field. Since no voxel changes
 * during the first pass, the order of the markers does not affect the result.
 */
#include "GAS_CorrectByMarkers.h"

#include "GAS_SeedMarkers.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

#include <cmath>

GAS_CorrectByMarkers::GAS_CorrectByMarkers(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_CorrectByMarkers::~GAS_CorrectByMarkers() {}

bool
GAS_CorrectByMarkers::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_ScalarField *surface = getScalarField(obj, "surface");
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!surface || !geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
        correctSurface(surface, gdp);
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_CorrectByMarkers::correctSurface(SIM_ScalarField *surface, GU_Detail *gdp)
{
    GEO_AttributeHandle pscale = gasMarkerScale(gdp);
    GEO_AttributeHandle cd = gasMarkerColour(gdp);
    const float threshold = (float)getOptions().getOptionF("threshold");
    SIM_RawField *s = surface->getField();
    UT_VoxelArrayF *voxels = s->fieldNC();
    const UT_Vector3 &edge = s->getVoxelSize();
    const int res[3] = {voxels->getXRes(), voxels->getYRes(), voxels->getZRes()};
    const float none = 1e15f;
    UT_VoxelArrayF out, in;
    out.size(res[0], res[1], res[2]);
    // Sentinels stand for "no proposal yet": outside candidates rise from -1e15 by maximum, inside
    // candidates fall from 1e15 by minimum.
    out.constant(-none);
    in.size(res[0], res[1], res[2]);
    in.constant(none);

    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt(-1))
            break;
        GEO_Point *pt = gdp->points()(i);
        cd.setElement(pt);
        pscale.setElement(pt);
        // The first colour component picks the side: below 0.5 the marker belongs where the field
        // is positive, otherwise where it is negative.
        const float side = cd.getF(0) < 0.5f ? 1.0f : -1.0f;
        const float r = pscale.getF();
        const UT_Vector4 &p4 = pt->getPos();
        const UT_Vector3 p(p4.x(), p4.y(), p4.z());
        const float phi = s->getValue(p);
        // Escaped means more than threshold radii deep on the wrong side. With r 0.1, threshold 1
        // and side 1, a phi of -0.15 has escaped and -0.05 has not. The third colour component
        // records the outcome.
        if (!(-r * threshold > side * phi))
        {
            cd.setF(0, 2);
            continue;
        }
        cd.setF(1, 2);
        int x, y, z;
        // The half voxel shift finds the lower corner of the eight centres around the marker: with
        // edge 1 and origin 0, x 2.3 becomes 1.8, so indices 1 and 2, centred at 1.5 and 2.5.
        s->posToIndex(p - 0.5f * edge, x, y, z);
        for (int n = 0; n < 8; ++n)
        {
            const int cx = x + (n & 1), cy = y + ((n >> 1) & 1), cz = z + ((n >> 2) & 1);
            if (cx < 0 || cy < 0 || cz < 0 || cx >= res[0] || cy >= res[1] || cz >= res[2])
                continue;
            UT_Vector3 c;
            s->indexToPos(cx, cy, cz, c);
            const float v = voxels->getValue(cx, cy, cz);
            // For r 0.1 and a centre 0.04 away this gives 0.06 outside or -0.06 inside.
            const float q = side * (r - (c - p).length());
            if (side > 0 && q > v && q > out.getValue(cx, cy, cz))
                out.setValue(cx, cy, cz, q);
            else if (side < 0 && v > q && q < in.getValue(cx, cy, cz))
                in.setValue(cx, cy, cz, q);
        }
    }

    UT_VoxelArrayIteratorF vit(voxels);
    for (vit.rewind(); !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt(-1))
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        const float o = out.getValue(x, y, z), n = in.getValue(x, y, z);
        const bool haveOut = o > -1e14f, haveIn = n < 1e14f;
        float u = haveOut ? o : none;
        // With both sides present the smaller magnitude wins, so 0.06 and -0.02 give -0.02; a tie
        // keeps the outside value. Voxels without a proposal are not written.
        if (haveIn && std::fabs(n) < std::fabs(u))
            u = n;
        if (haveOut || haveIn)
            voxels->setValue(x, y, z, u);
    }
    surface->handleModification(-1);
}

const SIM_DopDescription *
GAS_CorrectByMarkers::getDopDescription()
{
    static PRM_Name theGeo("geo", "Surfels");
    static PRM_Name theSurface("surface", "Surface");
    static PRM_Name theThreshold("threshold", "Escape Threshold");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_FLT_J, 1, &theThreshold, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gascorrectbymarkers",
                                             "Gas Correct By Markers", "CorrectByMarkers",
                                             "GAS_CorrectByMarkers", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_CorrectByMarkers, GAS_SubSolver, "Gas Correct By Markers",
                       getDopDescription())
