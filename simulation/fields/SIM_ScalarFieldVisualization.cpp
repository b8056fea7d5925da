/*
 * Fills in a GuideField, a set of callbacks and values from which the base class draws a scalar
 * field, and builds the hashed bounding box. The density callback is a plain function with no
 * argument for the field, so field, iso value, inversion and box travel through static members.
 * bindDensity(true) must therefore run before pointDensity is used and bindDensity(false) after
 * it, with one build at a time. The callbacks hold the field, options, root and guide by pointer
 * or reference, so these must outlive them.
 */
#include "SIM_ScalarFieldVisualization.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "SIM_Options.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "sim_FieldGuide.h"

namespace
{
// Box and smoke toggles without the "guide" prefix, an invert toggle.
const SIM_FieldVisualization::GuideKind theKind = {
    "scalarfieldvisualization", "ScalarFieldVisualization", "SIM_ScalarFieldVisualization",
    false, false, true, true, false};

void
colorPoint(GEO_Point *pt, int offset, const UT_Vector3 &c)
{
    if (offset >= 0)
        sim_FieldGuide::setColor(pt->getAttribData(), offset, c);
}

void
colorPrim(GEO_Primitive *prim, int offset, const UT_Vector3 &c)
{
    if (prim && offset >= 0)
        sim_FieldGuide::setColor(prim->getAttribData(), offset, c);
}
} // namespace

fpreal32
SIM_ScalarFieldVisualization::pointDensity(const UT_Vector3 &pos)
{
    // Outside the box, or with no field bound, the result is 1 whether or not the guide is
    // inverted. Inside, with an iso value of 0.5, a voxel value of 0.2 gives -0.3, or 0.3
    // inverted.
    if (!theCurrentField || !theCurrentBBox.isInside(pos))
        return 1.0f;
    const float v = theCurrentField->getValue(pos);
    return theInvertGuide ? theCurrentIso - v : v - theCurrentIso;
}

const SIM_DopDescription *
SIM_ScalarFieldVisualization::getScalarFieldVisualizationDopDescription()
{
    // The constructor passes the same theKind to the base, which keeps the parameters offered here
    // in step with the guide that reads them.
    return guideDescription<theKind>();
}

void
SIM_ScalarFieldVisualization::createBoundingBoxGuide(GU_Detail *gdp, const UT_BoundingBox &box,
                                                     int xdiv, int ydiv, int zdiv,
                                                     const UT_Vector3 &color, int primcoloroffset,
                                                     int pointcoloroffset)
{
    GEO_Point *corners[8];
    for (int i = 0; i < 8; ++i)
    {
        corners[i] = gdp->insertPoint();
        // The bits of i pick the side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
        // 101) is at xmax, ymin, zmax.
        corners[i]->setPos((i & 1) ? box.xmax() : box.xmin(), (i & 2) ? box.ymax() : box.ymin(),
                           (i & 4) ? box.zmax() : box.zmin());
        colorPoint(corners[i], pointcoloroffset, color);
    }
    const int div[3] = {xdiv, ydiv, zdiv};
    const UT_Vector3 size = box.size();
    UT_Vector3 step;
    // A zero division count takes the whole side as its step, which avoids dividing by zero.
    for (int e = 0; e < 3; ++e)
        step[e] = div[e] ? size[e] / div[e] : size[e];
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
        {
            // Two corners share an edge when their numbers differ in a single bit. Corners 1 and 3
            // differ by 2, an edge along y; corners 2 and 5 differ by 7, a diagonal, and are
            // skipped. Of the 28 pairs, 12 pass.
            const int diff = i ^ j;
            if (diff != 1 && diff != 2 && diff != 4)
                continue;
            // Built without points of its own, so the edges share the eight corner points.
            GU_PrimPoly *edge = GU_PrimPoly::build(gdp, 0, 1, 0);
            if (!edge)
                continue;
            edge->appendVertex(corners[i]);
            edge->appendVertex(corners[j]);
            colorPrim(edge, primcoloroffset, color);
            if (i != 0)
                continue;
            const int e = diff == 1 ? 0 : (diff == 2 ? 1 : 2);
            const int n = div[e];
            UT_Vector3 spacing(0, 0, 0);
            spacing[e] = step[e];
            UT_Vector3 tick = step;
            tick[e] = 0;
            // Marks lie strictly between the ends, n - 1 of them; a count of 0 or 1 gives none.
            for (int k = 1; k < n; ++k)
            {
                // Hundreds are tested first because they are multiples of ten too.
                const float len = (k % 100 == 0) ? 3.2f : ((k % 10 == 0) ? 0.8f : 0.2f);
                const UT_Vector3 p = box.minvec() + spacing * (float)k;
                GU_PrimPoly *hash = GU_PrimPoly::build(gdp, 2, 1, 1);
                if (!hash)
                    continue;
                GEO_Point *p0 = hash->getVertex(0).getPt();
                GEO_Point *p1 = hash->getVertex(1).getPt();
                p0->setPos(p);
                // The tick has no component along the edge, so it slants across the other two
                // axes. On the x edge with steps of 0.1, mark 10 reaches 0.08 in both y and z.
                p1->setPos(p + tick * len);
                colorPoint(p0, pointcoloroffset, color);
                colorPoint(p1, pointcoloroffset, color);
                colorPrim(hash, primcoloroffset, color);
            }
        }
}

bool
SIM_ScalarFieldVisualization::getGuideField(const SIM_RootData &root, const SIM_Options &options,
                                            GuideField &guide) const
{
    const SIM_ScalarField *field = getField();
    if (!field || !field->getField() || !field->getField()->field())
        return false;
    setGuideRes(*field->getField(), guide);
    field->getBBox(guide.box);
    guide.density = pointDensity;
    // Iso value, inversion and box are read when the hook is called, not when it is made. Passing
    // false clears just the field, which is enough to make pointDensity return 1.
    guide.bindDensity = [field, &guide, &options](bool on) {
        theCurrentIso = (float)sim_FieldGuide::getF(options, "guideiso", 0.0);
        theInvertGuide = sim_FieldGuide::getB(options, "guideinvert", false);
        theCurrentBBox = guide.box;
        theCurrentField = on ? field : nullptr;
    };
    guide.indexToPos = [field](int x, int y, int z, UT_Vector3 &p) {
        return field->indexToPos(x, y, z, p);
    };
    guide.colorAt = sim_FieldGuide::rampOf(
        options, [field](const UT_Vector3 &s) { return field->getValue(s); });
    // One volume primitive, in the guide colour.
    guide.smoke = [field, &root](GU_Detail *gdp, const UT_Vector3 &color) {
        field->addSmokeRepresentation(root, gdp);
        const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        // Colours the first primitive in gdp, so the volume has to be the first one there to
        // receive the guide colour.
        if (gdp->getNumPrimitives() > 0)
            colorPrim(gdp->primitives()(0), cd, color);
    };
    return true;
}

// The type name given here must agree with the static_cast in getField.
SIM_ScalarFieldVisualization::SIM_ScalarFieldVisualization(const SIM_DataFactory *factory)
    : SIM_FieldVisualization(factory, "SIM_ScalarField", true, &theKind)
{
}

SIM_IMPLEMENT_DATATYPE(SIM_ScalarFieldVisualization, SIM_Data, "ScalarFieldVisualization",
                       getScalarFieldVisualizationDopDescription())
