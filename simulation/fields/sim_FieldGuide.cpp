/*
 * Builds the guide geometry that field visualisations share: a coloured plane slice, an
 * iso-surface and a bounding box. Options are read through getters that fall back to a default, so
 * a missing guide parameter does not stop the drawing. rampOf turns a value sampler into a colour
 * sampler of the kind planeGuide calls at each mesh point, and both surface guides hand over to
 * boxGuide when the box is wanted. Colours are written as raw floats at the offset that
 * addDiffuseAttribute returned.
 */
#include "sim_FieldGuide.h"

#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_PrimMesh.h"
#include "SIM_Options.h"
#include "SIM_ScalarFieldVisualization.h"
#include "UT_BoundingBox.h"
#include "UT_Color.h"

#include <cmath>
#include <cstring>

PRM_Name sim_FieldGuide::useplaneName("guideuseplane", "Use Plane");
PRM_Name sim_FieldGuide::planeName("guideplane", "Plane Orientation");
PRM_Name sim_FieldGuide::planeposName("guideplanepos", "Plane Position");
PRM_Name sim_FieldGuide::vismodeName("guidevismode", "Visualization Mode");
PRM_Name sim_FieldGuide::rangeName("guiderange", "Guide Range");
PRM_Name sim_FieldGuide::isoName("guideiso", "Iso Offset");
PRM_Default sim_FieldGuide::rangeDefaults[2] = {PRM_Default(0), PRM_Default(1)};

namespace
{
// The nameless last entry ends the list; without it the menu would read past the array.
PRM_Name theRampChoices[] = {PRM_Name("false", "Infra-Red"), PRM_Name("pink", "White to Red"),
                             PRM_Name("mono", "Grayscale"), PRM_Name("blackbody", "Black Body"),
                             PRM_Name()};
// The first four entries repeat theRampChoices in the same order. rampColor has no ramp for a mode
// of 4 and uses the infra-red one, so per-index colours have to come from the caller.
PRM_Name theUniqueChoices[] = {PRM_Name("false", "Infra-Red"), PRM_Name("pink", "White to Red"),
                               PRM_Name("mono", "Grayscale"), PRM_Name("blackbody", "Black Body"),
                               PRM_Name("unique", "Unique Color"), PRM_Name()};
} // namespace

// The menus refer to the name arrays, which must stay above them: statics of one file are
// constructed in order of definition.
PRM_ChoiceList sim_FieldGuide::rampMenu(PRM_CHOICELIST_SINGLE, theRampChoices);
PRM_ChoiceList sim_FieldGuide::uniqueMenu(PRM_CHOICELIST_SINGLE, theUniqueChoices);

bool
sim_FieldGuide::getB(const SIM_Options &o, const char *name, bool def)
{
    return o.hasOption(name) ? o.getOptionB(name) : def;
}

int64
sim_FieldGuide::getI(const SIM_Options &o, const char *name, int64 def)
{
    return o.hasOption(name) ? o.getOptionI(name) : def;
}

fpreal64
sim_FieldGuide::getF(const SIM_Options &o, const char *name, fpreal64 def)
{
    return o.hasOption(name) ? o.getOptionF(name) : def;
}

UT_Vector2
sim_FieldGuide::getV2(const SIM_Options &o, const char *name, const UT_Vector2 &def)
{
    return o.hasOption(name) ? o.getOptionV2(name) : def;
}

UT_Vector3
sim_FieldGuide::getV3(const SIM_Options &o, const char *name, const UT_Vector3 &def)
{
    return o.hasOption(name) ? o.getOptionV3(name) : def;
}

UT_Vector3
sim_FieldGuide::rampColor(int64 mode, float t)
{
    const UT_ColorRamp ramp = (mode >= 0 && mode <= 3) ? UT_ColorRamp(mode) : UT_COLORRAMP_FALSE;
    float r, g, b;
    UT_Color::getRampColor(ramp, t).getRGB(&r, &g, &b);
    return UT_Vector3(r, g, b);
}

float
sim_FieldGuide::rampParm(float v, float lo, float hi)
{
    // The result is not clamped: over 2 to 4, a value of 3 gives 0.5 and 5 gives 1.5. A reversed
    // range flips the ramp, so 0.25 over 1 to 0 gives 0.75. In the step case a NaN value compares
    // false and gives 0.
    const float span = hi - lo;
    if (span == 0.0f || !std::isfinite(span))
        return v > lo ? 1.0f : 0.0f;
    return (v - lo) / span;
}

int
sim_FieldGuide::planeAxes(int64 plane, int &a, int &b)
{
    if (plane < 0)
        plane = 0;
    if (plane > 2)
        plane = 2;
    // Plane 0 fixes z (f = 2, a = 0, b = 1), plane 1 fixes x (0, 1, 2) and plane 2 fixes y (1, 2,
    // 0). Stepping cyclically from the fixed axis keeps the three distinct.
    static const int theFixed[3] = {2, 0, 1};
    const int f = theFixed[plane];
    a = (f + 1) % 3;
    b = (a + 1) % 3;
    return f;
}

void
sim_FieldGuide::setColor(void *record, int offset, const UT_Vector3 &c)
{
    // A negative offset means there is no such attribute, so nothing is written. The offset counts
    // bytes, hence the char pointer below.
    if (!record || offset < 0)
        return;
    fpreal32 v[3] = {c.x(), c.y(), c.z()};
    std::memcpy(static_cast<char *>(record) + offset, v, sizeof(v));
}

sim_FieldGuide::ColorAt
sim_FieldGuide::rampOf(const SIM_Options &o, const ValueAt &value)
{
    const int64 mode = getI(o, "guidevismode", 0);
    const UT_Vector2 range = getV2(o, "guiderange", UT_Vector2(0, 1));
    // Everything is captured by copy, so the returned function may outlive both the options and
    // the sampler, and later option changes do not reach it.
    return [mode, range, value](const UT_Vector3 &s) {
        return rampColor(mode, rampParm(value(s), range.x(), range.y()));
    };
}

void
sim_FieldGuide::boxGuide(GU_Detail *gdp, const UT_BoundingBox &box, const int hash[3],
                         const UT_Vector3 &color, bool onpoints)
{
    // The guide takes a primitive offset followed by a point offset; the one not in use is passed
    // as -1, so the colour lands on a single kind of element.
    const int cd = gdp->addDiffuseAttribute(onpoints ? GEO_POINT_DICT : GEO_PRIMITIVE_DICT);
    SIM_ScalarFieldVisualization::createBoundingBoxGuide(gdp, box, hash[0], hash[1], hash[2],
                                                         color, onpoints ? -1 : cd,
                                                         onpoints ? cd : -1);
}

void
sim_FieldGuide::planeGuide(GU_Detail *gdp, const SIM_Options &o, const int res[3],
                           const IndexToPos &indexToPos, const ColorAt &colorAt,
                           const UT_BoundingBox &box, const int hash[3], const UT_Vector3 &color,
                           bool usebox)
{
    int a, b;
    const int f = planeAxes(getI(o, "guideplane", 0), a, b);
    const UT_Vector3 pos = getV3(o, "guideplanepos", UT_Vector3(0, 0, 0));
    const int cd = gdp->addDiffuseAttribute(GEO_POINT_DICT);
    GU_PrimMesh *mesh = GU_PrimMesh::build(gdp, res[a], res[b], GEO_PATCH_QUADS, 0, 0, 1);
    for (int i = 0; mesh && i < res[a]; ++i)
        for (int j = 0; j < res[b]; ++j)
        {
            // Only the two in-plane indices vary. The fixed index can stay 0 because just the a
            // and b components of q are used, while the plane position supplies the third. For
            // plane 0 this visits (i, j, 0) and places the point at (q.x, q.y, pos.z).
            int idx[3];
            idx[a] = i;
            idx[b] = j;
            idx[f] = 0;
            UT_Vector3 q(0, 0, 0);
            indexToPos(idx[0], idx[1], idx[2], q);
            UT_Vector3 s;
            s[f] = pos[f];
            s[a] = q[a];
            s[b] = q[b];
            GEO_Point *pt = mesh->getVertex(i, j).getPt();
            if (!pt)
                continue;
            pt->setPos(s);
            setColor(pt->getAttribData(), cd, colorAt(s));
        }
    if (usebox)
        boxGuide(gdp, box, hash, color, true);
}

void
sim_FieldGuide::isoGuide(GU_Detail *gdp, fpreal32 (*density)(const UT_Vector3 &),
                         const UT_BoundingBox &box, const int res[3], const int hash[3],
                         const UT_Vector3 &color, bool usebox)
{
    UT_BoundingBox grown = box;
    const UT_Vector3 size = box.size();
    // An axis with zero resolution grows by nothing instead of dividing by zero. A size of 2 over
    // 4 voxels expands by 0.5 and is polygonised with 10 divisions.
    grown.expandBounds(res[0] ? size.x() / res[0] : 0.0f, res[1] ? size.y() / res[1] : 0.0f,
                       res[2] ? size.z() / res[2] : 0.0f);
    GEO_Primitive *first =
        gdp->polyIsoSurface(density, grown, 2 * (res[0] + 1), 2 * (res[1] + 1), 2 * (res[2] + 1));
    const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    // The detail may already hold other primitives, so colouring starts at the first one the
    // surface returned and runs to the end of the list. This has to happen before boxGuide adds
    // its own primitives; a null surface colours nothing.
    bool found = false;
    for (int i = 0; first && i < gdp->getNumPrimitives(); ++i)
    {
        GEO_Primitive *prim = gdp->primitives()(i);
        found = found || prim == first;
        if (found)
            setColor(prim->getAttribData(), cd, color);
    }
    if (usebox)
        boxGuide(gdp, box, hash, color, false);
}
