/*
 * Draws a vector field as viewport guide geometry: smoke, streamers that follow the flow, or
 * arrows, with an optional bounding box. buildGuideGeometrySubclass is the way in: it checks the
 * field, locks the detail, works out the divisions and passes both to the builder for the chosen
 * mode. The builders read further options by name and share the colour helpers and the VIS codes.
 * The parameters behind those options are declared at the end, so a name has to be the same in
 * both places.
 */
#include "SIM_VectorFieldVisualization.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimPoly.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "SIM_RawField.h"
#include "SIM_VectorField.h"
#include "UT_BoundingBox.h"
#include "UT_Color.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"
#include "sim_FieldGuide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
typedef sim_FieldGuide G;

// Values of the guidevistype option, which holds the position of the chosen entry in theVisTypes,
// so the two must keep the same order.
enum
{
    VIS_NONE = 0,
    VIS_DISTANCE = 1,
    VIS_SPEED = 2,
    VIS_ORIGIN = 3,
    VIS_DIRECTION = 4
};

const float theSmallestNormal = std::numeric_limits<float>::min();

bool
isNearZero(const UT_Vector3 &v)
{
    return std::fabs(v.x()) <= 1e-5f && std::fabs(v.y()) <= 1e-5f && std::fabs(v.z()) <= 1e-5f;
}

UT_Vector3
originColor(float x, float y, float z)
{
    UT_Color c(UT_RGB);
    c.setXYZ(x, y, z);
    c.setType(UT_RGB);
    float r, g, b;
    c.getRGB(&r, &g, &b);
    return UT_Vector3(r, g, b);
}
} // namespace

SIM_VectorFieldVisualization::SIM_VectorFieldVisualization(const SIM_DataFactory *factory)
    : SIM_FieldVisualization(factory, "SIM_VectorField", true)
{
}

SIM_VectorFieldVisualization::~SIM_VectorFieldVisualization() = default;

// Scales dir to unit length, then maps each component from -1..1 to 0..1: (0, 0, 2) becomes (0.5,
// 0.5, 1). A vector whose squared length is too small to divide by is left as it is, so zero gives
// mid grey.
UT_Vector3
SIM_VectorFieldVisualization::getColorFromDir(UT_Vector3 dir)
{
    const float l2 = dir.length2();
    if (l2 > theSmallestNormal && l2 != 1.0f)
        dir /= std::sqrt(l2);
    return UT_Vector3((dir.x() + 1) * 0.5f, (dir.y() + 1) * 0.5f, (dir.z() + 1) * 0.5f);
}

// Draws one arrow as an open polygon from pos to pos + vec. With barbs a third point continues the
// line from the tip back to 90% of the length and 5% to the side: for a length of 10, 9 along and
// 0.5 across. A negative primcoloroffset leaves the colour unset.
void
SIM_VectorFieldVisualization::createVectorGuide(GU_Detail *gdp, const UT_Vector3 &pos,
                                                const UT_Vector3 &vec, int primcoloroffset,
                                                const UT_Vector3 &color, bool barbs)
{
    GU_PrimPoly *poly = GU_PrimPoly::build(gdp, 0, 1, 0);
    if (!poly)
        return;
    GEO_Point *p0 = gdp->insertPoint();
    p0->setPos(pos);
    poly->appendVertex(p0);
    GEO_Point *p1 = gdp->insertPoint();
    p1->setPos(pos + vec);
    poly->appendVertex(p1);
    if (barbs)
    {
        UT_Vector3 w;
        w.arbitraryPerp(vec);
        GEO_Point *p2 = gdp->insertPoint();
        p2->setPos(pos + vec * 0.9f + w * (0.05f * vec.length()));
        poly->appendVertex(p2);
    }
    if (primcoloroffset >= 0)
        G::setColor(poly->getAttribData(), primcoloroffset, color);
}

// Seeds div[a] by div[b] points on a plane across axis f and follows the field from each one. A
// line ends when it leaves the box, where the field is near zero, slower than minspeed or NaN, at
// maxlen, or after maxsteps. Colour sits on the points, so it can change along the line. An
// interrupt keeps the lines drawn so far.
void
SIM_VectorFieldVisualization::buildStreamers(GU_Detail *gdp, const SIM_Options &options,
                                             const int div[3], const UT_Vector3 &color) const
{
    const SIM_VectorField &field = *getField();
    int a, b;
    const int f = G::planeAxes(G::getI(options, "guideplane", 0), a, b);
    const UT_Vector3 planepos = G::getV3(options, "guideplanepos", UT_Vector3(0, 0, 0));
    const float maxlen = (float)G::getF(options, "guidestreamerlen", 1.0);
    const float minspeed = (float)G::getF(options, "guidestreamerminspeed", 0.0);
    const int64 type = G::getI(options, "guidevistype", VIS_NONE);
    const int64 ramp = G::getI(options, "guidevismode", 0);
    const float visscale = (float)G::getF(options, "guidevisscale", 1.0);
    const int cd = gdp->addDiffuseAttribute(GEO_POINT_DICT);
    const UT_Vector3 half = field.getVoxelSize(0) * 0.5f;
    UT_BoundingBox box;
    field.getBBox(box);

    // Every step is at least the smallest half voxel long (or a unit), so
    // the length bounds the steps; a cap from the grid bounds the rest (a
    // closed loop with a huge or NaN length).
    int res[3];
    field.getField(0)->getVoxelRes(res[0], res[1], res[2]);
    const int64 hardcap = std::max<int64>(1024, 64 * (int64(res[0]) + res[1] + res[2]));
    const float minstep = std::min(1.0f, std::min(half.x(), std::min(half.y(), half.z())));
    int64 maxsteps = hardcap;
    if (std::isfinite(maxlen) && minstep > 0)
    {
        // A length of 1 with minstep 0.25 gives 4 + 1 = 5 steps. The result is compared as a
        // double before the cast, since a huge length wouldn't fit in int64.
        const double bylength = std::ceil(std::max(double(maxlen), 0.0) / minstep) + 1;
        if (bylength < double(hardcap))
            maxsteps = int64(bylength);
    }

    UT_Interrupt *boss = UTgetInterrupt();
    int64 polls = 0;
    for (int i = 0; i < div[a]; ++i)
        for (int j = 0; j < div[b]; ++j)
        {
            UT_Vector3 x;
            x[f] = planepos[f];
            // Seeds sit in the middle of equal strips: for div[a] = 4, at 1/8, 3/8, 5/8 and 7/8 of
            // the box.
            x[a] = box.minvec()[a] + (i + 0.5f) / div[a] * (box.maxvec()[a] - box.minvec()[a]);
            x[b] = box.minvec()[b] + (j + 0.5f) / div[b] * (box.maxvec()[b] - box.minvec()[b]);
            const UT_Vector3 origin = originColor(0.75f, float(i) / div[a], float(j) / div[b]);
            GU_PrimPoly *poly = nullptr;
            float travelled = 0;
            UT_Vector3 clr = color;
            for (int64 steps = 0; steps < maxsteps; ++steps)
            {
                // polls runs on across streamers, so an interrupt is looked for once in 128 steps
                // even if each line is short.
                if (((++polls) & 127) == 0 && boss->opInterrupt())
                    return;
                if (!box.isInside(x))
                    break;
                const UT_Vector3 v = field.getValue(x);
                if (isNearZero(v))
                    break;
                const float speed = v.length();
                // speed < minspeed is false for NaN, and so is the near-zero test above, so NaN
                // needs its own check.
                if (speed < minspeed || std::isnan(speed))
                    break;
                // The step is a unit direction, shrunk until no component exceeds half a voxel, so
                // speed has no effect on its length. The whole vector is scaled to keep the
                // direction: (0.6, 0.8, 0) with halves of 0.1 becomes (0.1, 0.133, 0), then
                // (0.075, 0.1, 0).
                UT_Vector3 step = v / speed;
                for (int ax = 0; ax < 3; ++ax)
                    if (std::fabs(step[ax]) > half[ax])
                        step *= half[ax] / std::fabs(step[ax]);
                // The polygon is made only once a step is certain, so a seed where the field is
                // still leaves nothing behind.
                if (!poly)
                {
                    poly = GU_PrimPoly::build(gdp, 1, 1, 1);
                    if (!poly)
                        return;
                    switch (type)
                    {
                    case VIS_NONE: clr = color; break;
                    case VIS_DISTANCE: clr = G::rampColor(ramp, 1.0f); break;
                    case VIS_SPEED: clr = G::rampColor(ramp, speed * visscale); break;
                    case VIS_ORIGIN: clr = origin; break;
                    case VIS_DIRECTION: clr = getColorFromDir(step); break;
                    default: break;
                    }
                    GEO_Point *first = poly->getVertex(0).getPt();
                    first->setPos(x);
                    G::setColor(first->getAttribData(), cd, clr);
                }
                // The box is tested at the top of the next round, so the last point may lie just
                // outside it.
                x += step;
                GEO_Point *pt = gdp->insertPoint();
                pt->setPos(x);
                poly->appendVertex(pt);
                // Capping at maxlen keeps travelled within the range given to the ramp. If maxlen
                // is NaN, std::min returns its first argument and the >= test below stays false,
                // which leaves the end to maxsteps.
                travelled = std::min(travelled + step.length(), maxlen);
                switch (type)
                {
                case VIS_NONE: clr = color; break;
                case VIS_DISTANCE:
                    clr = G::rampColor(ramp, 1.0f - G::rampParm(travelled, 0.0f, maxlen));
                    break;
                case VIS_SPEED: clr = G::rampColor(ramp, speed * visscale); break;
                case VIS_ORIGIN: clr = origin; break;
                case VIS_DIRECTION: clr = getColorFromDir(step); break;
                default: break;
                }
                G::setColor(pt->getAttribData(), cd, clr);
                if (travelled >= maxlen)
                    break;
            }
        }
}

// Places arrows in one of two ways. Normally it samples the whole vector at the cell centres of a
// div grid over the box. With guidepercomp it ignores div and visits the stored samples of each
// component, drawing along that component's axis. Colour is set per arrow and comes from the
// unscaled velocity, so guidescale changes length alone.
void
SIM_VectorFieldVisualization::buildArrows(GU_Detail *gdp, const SIM_Options &options,
                                          const int div[3], const UT_Vector3 &color) const
{
    const SIM_VectorField &field = *getField();
    const bool barbs = G::getB(options, "guidebarbs", true);
    const float scale = (float)G::getF(options, "guidescale", 1.0) * field.getVoxelDiameter(0);
    const int64 type = G::getI(options, "guidevistype", VIS_NONE);
    const int64 ramp = G::getI(options, "guidevismode", 0);
    const float visscale = (float)G::getF(options, "guidevisscale", 1.0);
    const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    UT_BoundingBox box;
    field.getBBox(box);
    auto colorOf = [&](const UT_Vector3 &v, const UT_Vector3 &origin) {
        switch (type)
        {
        case VIS_SPEED: return G::rampColor(ramp, v.length() * visscale);
        case VIS_ORIGIN: return origin;
        case VIS_DIRECTION: return getColorFromDir(v);
        // A single arrow has no distance travelled, so VIS_DISTANCE ends up here together with
        // VIS_NONE.
        default: return color;
        }
    };
    if (!G::getB(options, "guidepercomp", false))
    {
        const UT_Vector3 size = box.size();
        for (int k = 0; k < div[2]; ++k)
            for (int j = 0; j < div[1]; ++j)
                for (int i = 0; i < div[0]; ++i)
                {
                    // A zero in div skips the loops, so these divisions never meet it. u also
                    // serves as the origin colour, since it already lies in 0..1.
                    const UT_Vector3 u((i + 0.5f) / div[0], (j + 0.5f) / div[1],
                                       (k + 0.5f) / div[2]);
                    const UT_Vector3 x(box.xmin() + u.x() * size.x(),
                                       box.ymin() + u.y() * size.y(),
                                       box.zmin() + u.z() * size.z());
                    const UT_Vector3 v = field.getValue(x);
                    if (isNearZero(v))
                        continue;
                    createVectorGuide(gdp, x, v * scale, cd, colorOf(v, u), barbs);
                }
        return;
    }
    for (int n = 0; n < 3; ++n)
    {
        SIM_RawField *raw = field.getField(n);
        if (!raw || !raw->fieldNC())
            continue;
        UT_VoxelArrayIteratorF vit(raw->fieldNC());
        for (vit.rewind(); !vit.atEnd(); vit.advance())
        {
            UT_Vector3 x(0, 0, 0);
            field.indexToPos(n, vit.x(), vit.y(), vit.z(), x);
            UT_Vector3 v(0, 0, 0);
            v[n] = vit.getValue();
            if (isNearZero(v))
                continue;
            UT_Vector3 world(0, 0, 0);
            raw->indexToPos(vit.x(), vit.y(), vit.z(), world);
            createVectorGuide(gdp, x, v * scale, cd, colorOf(v, world), barbs);
        }
    }
}

// Makes its checks on the field and handle before taking the write lock, because once the detail
// is locked control has to reach the unlock at the end. Smoke wins over streamers, and streamers
// over arrows, when several options are on.
void
SIM_VectorFieldVisualization::buildGuideGeometrySubclass(const SIM_RootData &root,
                                                         const SIM_Options &options,
                                                         const GU_DetailHandle &gdh,
                                                         UT_DMatrix4 *, const SIM_Time &) const
{
    initAlternateRepresentation();
    const SIM_VectorField *field = getField();
    if (!field || gdh.isNull())
        return;
    for (int n = 0; n < 3; ++n)
        if (!field->getField(n) || !field->getField(n)->field())
            return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    // The box hash follows the field's own resolution, not the overridden divisions.
    int hash[3] = {0, 0, 0};
    if (G::getB(options, "guideuseboxhash", false))
        field->getField(0)->getVoxelRes(hash[0], hash[1], hash[2]);
    const UT_Vector3 color = G::getV3(options, "color", UT_Vector3(1, 1, 1));
    int div[3];
    field->getField(0)->getVoxelRes(div[0], div[1], div[2]);
    if (G::getB(options, "guideoverridediv", false))
    {
        const UT_Vector3 d = G::getV3(options, "guidediv", UT_Vector3(10, 10, 10));
        // Converting a NaN or an out-of-range float to int is undefined, so the value is limited
        // first: 2.9 gives 2, while -3 and infinity give 0. With a 0, the loops over that axis
        // draw nothing.
        for (int i = 0; i < 3; ++i)
            div[i] = std::isfinite(d[i]) ? int(std::max(0.0f, std::min(d[i], 1e6f))) : 0;
    }
    UT_BoundingBox box;
    field->getBBox(box);
    const bool usebox = G::getB(options, "guideusebox", false);
    if (G::getB(options, "guideusesmoke", false))
    {
        // Remembers where the new primitives begin, since gdp may already hold others. The loop
        // below colours at most three from there and stops early if fewer were added.
        const int first = gdp->getNumPrimitives();
        field->addSmokeRepresentation(root, gdp);
        const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        static const UT_Vector3 theAxisColors[3] = {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0),
                                                    UT_Vector3(0, 0, 1)};
        for (int n = 0; n < 3 && first + n < gdp->getNumPrimitives(); ++n)
            G::setColor(gdp->primitives()(first + n)->getAttribData(), cd, theAxisColors[n]);
        if (usebox)
            G::boxGuide(gdp, box, hash, color, false);
    }
    else if (G::getB(options, "guideusestreamers", false))
    {
        buildStreamers(gdp, options, div, color);
        if (usebox)
            G::boxGuide(gdp, box, hash, color, true);
    }
    else
    {
        buildArrows(gdp, options, div, color);
        if (usebox)
            G::boxGuide(gdp, box, hash, color, false);
    }
    gdh.unlock(gdp);
}

// Builds the parameter list on the first call and returns the same description each time. The
// names, range and menu are static because the templates are given pointers to them, which must
// stay valid as long as the description is in use.
const SIM_DopDescription *
SIM_VectorFieldVisualization::getVectorFieldVisualizationDopDescription()
{
    static PRM_Name theUseBoxName("guideusebox", "Bounding Box");
    static PRM_Name theUseBoxHashName("guideuseboxhash", "Bounding Box Hash");
    static PRM_Name theSmokeName("guideusesmoke", "Use Smoke");
    static PRM_Name theScaleName("guidescale", "Scale");
    static PRM_Name theOverrideName("guideoverridediv", "Override Divisions");
    static PRM_Name theDivName("guidediv", "Divisions");
    // Entry is held to at least 1, while 1000 is only the end of the slider, so larger numbers can
    // be typed.
    static PRM_Range theDivRange(PRM_RANGE_RESTRICTED, 1, PRM_RANGE_UI, 1000);
    static PRM_Name theBarbsName("guidebarbs", "Use Barbs on Vectors");
    static PRM_Name thePerCompName("guidepercomp", "Component Velocities");
    static PRM_Name theStreamersName("guideusestreamers", "Use Streamers");
    static PRM_Name theLenName("guidestreamerlen", "Streamer Length");
    static PRM_Name theMinSpeedName("guidestreamerminspeed", "Streamer Minimum Speed");
    static PRM_Name theVisTypeName("guidevistype", "Visualization Type");
    static PRM_Name theVisTypes[] = {PRM_Name("none", "None"), PRM_Name("distance", "Distance"),
                                     PRM_Name("speed", "Speed"), PRM_Name("origin", "Origin"),
                                     PRM_Name("dir", "Direction"), PRM_Name()};
    static PRM_ChoiceList theVisTypeMenu(PRM_CHOICELIST_SINGLE, theVisTypes);
    static PRM_Name theVisScaleName("guidevisscale", "Visualization Scale");
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxHashName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theSmokeName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theScaleName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theOverrideName, PRMzeroDefaults),
        PRM_Template(PRM_INT_XYZ_J, 3, &theDivName, PRMtenDefaults, nullptr, &theDivRange),
        PRM_Template(PRM_TOGGLE, 1, &theBarbsName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &thePerCompName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theStreamersName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theLenName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theMinSpeedName, &PRMfitToleranceDefault),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::planeName, PRMzeroDefaults, &PRMplaneMenu),
        PRM_Template(PRM_XYZ_J, 3, &sim_FieldGuide::planeposName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &theVisTypeName, PRMzeroDefaults, &theVisTypeMenu),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::vismodeName, PRMzeroDefaults,
                     &sim_FieldGuide::rampMenu),
        PRM_Template(PRM_FLT_J, 1, &theVisScaleName, PRMoneDefaults),
        PRM_Template()};
    // The data has an empty parameter list of its own; the controls above are attached as guide
    // templates.
    static SIM_DopDescription theDescription(true, "vectorfieldvisualization",
                                             "VectorFieldVisualization", "Visualization",
                                             "SIM_VectorFieldVisualization",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_VectorFieldVisualization, SIM_Data, "VectorFieldVisualization",
                       getVectorFieldVisualizationDopDescription())
