/*
 * Supplies the shared guide build with what is particular to an index field: its box, resolutions,
 * plane colours and a two-valued density. The density is a plain function pointer with no room for
 * state, so bindDensity parks the field, index, invert flag and box in class-wide statics that
 * pointDensity reads. One field can be bound at a time, and the binding must surround the surface
 * build.
 */
#include "SIM_IndexFieldVisualization.h"

#include "SIM_IndexField.h"
#include "SIM_Options.h"
#include "SIM_RawIndexField.h"
#include "UT_Color.h"
#include "sim_FieldGuide.h"

namespace
{
typedef sim_FieldGuide G;

const int64 theUniqueMode = 4;

// Box toggles without the "guide" prefix; the index in place of the iso
// value, an invert toggle, no smoke, a colour per index.
const SIM_FieldVisualization::GuideKind theKind = {
    "indexfieldvisualization", "IndexFieldVisualization", "SIM_IndexFieldVisualization",
    false, true, true, false, true};
} // namespace

fpreal32
SIM_IndexFieldVisualization::pointDensity(const UT_Vector3 &pos)
{
    // Outside the box the result stays 1 even when inverted, so an inverted hull still closes at
    // the box. Inside, a match without invert gives -1, and so does a mismatch with invert.
    if (!theCurrentField || !theCurrentBBox.isInside(pos))
        return 1.0f;
    const bool match = theCurrentField->getValue(pos) == theCurrentIso;
    return (match != theInvertGuide) ? -1.0f : 1.0f;
}

const SIM_DopDescription *
SIM_IndexFieldVisualization::getIndexFieldVisualizationDopDescription()
{
    return guideDescription<theKind>();
}

bool
SIM_IndexFieldVisualization::getGuideField(const SIM_RootData &, const SIM_Options &options,
                                           GuideField &guide) const
{
    const SIM_IndexField *field = getField();
    if (!field || !field->getField() || !field->getField()->field())
        return false;
    field->getBBox(guide.box);
    setGuideRes(*field->getField(), guide);
    guide.indexToPos = [field](int x, int y, int z, UT_Vector3 &p) {
        return field->indexToPos(x, y, z, p);
    };
    guide.density = pointDensity;
    // The lambda holds guide and options by reference, so both must outlive its last call.
    guide.bindDensity = [field, &guide, &options](bool on) {
        theCurrentIso = G::getI(options, "guideindex", 0);
        theInvertGuide = G::getB(options, "guideinvert", false);
        theCurrentBBox = guide.box;
        theCurrentField = on ? field : nullptr;
    };
    // Neighbouring labels need not be related, so this mode colours by identity instead of by
    // size.
    if (G::getI(options, "guidevismode", 0) == theUniqueMode)
        guide.colorAt = [field](const UT_Vector3 &s) {
            float r, g, b;
            UT_Color::getUniqueColor(field->getValue(s)).getRGB(&r, &g, &b);
            return UT_Vector3(r, g, b);
        };
    else
        guide.colorAt = G::rampOf(
            options, [field](const UT_Vector3 &s) { return float(field->getValue(s)); });
    return true;
}

SIM_IndexFieldVisualization::SIM_IndexFieldVisualization(const SIM_DataFactory *factory)
    : SIM_FieldVisualization(factory, "SIM_IndexField", true, &theKind)
{
}

SIM_IMPLEMENT_DATATYPE(SIM_IndexFieldVisualization, SIM_Data, "IndexFieldVisualization",
                       getIndexFieldVisualizationDopDescription())
