#include "SIM_IndexFieldVisualization.h"

#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_IndexField.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "SIM_RawIndexField.h"
#include "UT_Color.h"
#include "sim_FieldGuide.h"

const SIM_IndexField *SIM_IndexFieldVisualization::theCurrentField = nullptr;
int64 SIM_IndexFieldVisualization::theCurrentIso = 0;
bool SIM_IndexFieldVisualization::theInvertGuide = false;
UT_BoundingBox SIM_IndexFieldVisualization::theCurrentBBox;

namespace
{
typedef sim_FieldGuide G;

const int64 theUniqueMode = 4;
} // namespace

SIM_IndexFieldVisualization::SIM_IndexFieldVisualization(const SIM_DataFactory *factory)
    : SIM_FieldVisualization(factory, "SIM_IndexField", true)
{
}

SIM_IndexFieldVisualization::~SIM_IndexFieldVisualization() = default;

fpreal32
SIM_IndexFieldVisualization::pointDensity(const UT_Vector3 &pos)
{
    if (!theCurrentField || !theCurrentBBox.isInside(pos))
        return 1.0f;
    const bool match = theCurrentField->getValue(pos) == theCurrentIso;
    return (match != theInvertGuide) ? -1.0f : 1.0f;
}

void
SIM_IndexFieldVisualization::buildGuideGeometrySubclass(const SIM_RootData &,
                                                        const SIM_Options &options,
                                                        const GU_DetailHandle &gdh,
                                                        UT_DMatrix4 *, const SIM_Time &) const
{
    initAlternateRepresentation();
    const SIM_IndexField *field = getField();
    if (!field || gdh.isNull() || !field->getField() || !field->getField()->field())
        return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    const SIM_RawIndexField &raw = *field->getField();
    int hash[3] = {0, 0, 0};
    if (G::getB(options, "useboxhash", false))
        raw.getVoxelRes(hash[0], hash[1], hash[2]);
    const UT_Vector3 color = G::getV3(options, "color", UT_Vector3(1, 1, 1));
    UT_BoundingBox box;
    field->getBBox(box);
    theCurrentIso = G::getI(options, "guideindex", 0);
    theInvertGuide = G::getB(options, "guideinvert", false);
    const bool usebox = G::getB(options, "usebox", false);

    if (G::getB(options, "guideuseplane", false))
    {
        const UT_VoxelArrayI &voxels = *raw.field();
        const int res[3] = {voxels.getXRes(), voxels.getYRes(), voxels.getZRes()};
        G::ColorAt colorAt;
        if (G::getI(options, "guidevismode", 0) == theUniqueMode)
            colorAt = [field](const UT_Vector3 &s) {
                float r, g, b;
                UT_Color::getUniqueColor(field->getValue(s)).getRGB(&r, &g, &b);
                return UT_Vector3(r, g, b);
            };
        else
            colorAt = G::rampOf(options, [field](const UT_Vector3 &s) {
                return float(field->getValue(s));
            });
        G::planeGuide(
            gdp, options, res,
            [field](int x, int y, int z, UT_Vector3 &p) { return field->indexToPos(x, y, z, p); },
            colorAt, box, hash, color, usebox);
    }
    else
    {
        int res[3];
        raw.getVoxelRes(res[0], res[1], res[2]);
        theCurrentBBox = box;
        theCurrentField = field;
        G::isoGuide(gdp, pointDensity, box, res, hash, color, usebox);
        theCurrentField = nullptr;
    }
    gdh.unlock(gdp);
}

const SIM_DopDescription *
SIM_IndexFieldVisualization::getIndexFieldVisualizationDopDescription()
{
    static PRM_Name theUseBoxName("usebox", "Bounding Box");
    static PRM_Name theUseBoxHashName("useboxhash", "Bounding Box Hash");
    static PRM_Name theIndexName("guideindex", "Index To Visualize");
    static PRM_Name theInvertName("guideinvert", "Invert Iso");
    static PRM_Name theModes[] = {PRM_Name("false", "Infra-Red"),
                                  PRM_Name("pink", "White to Red"), PRM_Name("mono", "Grayscale"),
                                  PRM_Name("blackbody", "Black Body"),
                                  PRM_Name("unique", "Unique Color"), PRM_Name()};
    static PRM_ChoiceList theModeMenu(PRM_CHOICELIST_SINGLE, theModes);
    static PRM_Default theModeDefault(4);
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxHashName, PRMzeroDefaults),
        PRM_Template(PRM_INT_J, 1, &theIndexName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theInvertName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &sim_FieldGuide::useplaneName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::planeName, PRMzeroDefaults, &PRMplaneMenu),
        PRM_Template(PRM_XYZ_J, 3, &sim_FieldGuide::planeposName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::vismodeName, &theModeDefault, &theModeMenu),
        PRM_Template(PRM_XY_J, 2, &sim_FieldGuide::rangeName, sim_FieldGuide::rangeDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "indexfieldvisualization",
                                             "IndexFieldVisualization", "Visualization",
                                             "SIM_IndexFieldVisualization",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_IndexFieldVisualization, SIM_Data, "IndexFieldVisualization",
                       getIndexFieldVisualizationDopDescription())
