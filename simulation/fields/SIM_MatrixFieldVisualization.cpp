#include "SIM_MatrixFieldVisualization.h"

#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_MatrixField.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "SIM_RawField.h"
#include "UT_Matrix3.h"
#include "sim_FieldGuide.h"

#include <cmath>

const SIM_MatrixField *SIM_MatrixFieldVisualization::theCurrentField = nullptr;
float SIM_MatrixFieldVisualization::theCurrentIso = 0.0f;
UT_BoundingBox SIM_MatrixFieldVisualization::theCurrentBBox;

namespace
{
typedef sim_FieldGuide G;

float
normAt(const SIM_MatrixField &field, const UT_Vector3 &pos)
{
    return std::sqrt(field.getValue(pos).getEuclideanNorm2());
}
} // namespace

SIM_MatrixFieldVisualization::SIM_MatrixFieldVisualization(const SIM_DataFactory *factory)
    : SIM_FieldVisualization(factory, "SIM_MatrixField", false)
{
}

SIM_MatrixFieldVisualization::~SIM_MatrixFieldVisualization() = default;

fpreal32
SIM_MatrixFieldVisualization::pointDensity(const UT_Vector3 &pos)
{
    if (!theCurrentField || !theCurrentBBox.isInside(pos))
        return 1.0f;
    return normAt(*theCurrentField, pos) - theCurrentIso;
}

void
SIM_MatrixFieldVisualization::buildGuideGeometrySubclass(const SIM_RootData &root,
                                                         const SIM_Options &options,
                                                         const GU_DetailHandle &gdh,
                                                         UT_DMatrix4 *, const SIM_Time &) const
{
    initAlternateRepresentation();
    const SIM_MatrixField *field = getField();
    if (!field || gdh.isNull())
        return;
    for (int n = 0; n < 9; ++n)
        if (!field->getField(n / 3, n % 3) || !field->getField(n / 3, n % 3)->field())
            return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    const SIM_RawField &raw = *field->getField(0, 0);
    int hash[3] = {0, 0, 0};
    if (G::getB(options, "guideuseboxhash", false))
        raw.getVoxelRes(hash[0], hash[1], hash[2]);
    UT_Vector3 color = G::getV3(options, "color", UT_Vector3(1, 1, 1));
    UT_BoundingBox box;
    field->getBBox(box);
    theCurrentIso = (float)G::getF(options, "guideiso", 0.0);
    const bool usebox = G::getB(options, "guideusebox", false);

    if (G::getB(options, "guideusesmoke", false))
    {
        const int first = gdp->getNumPrimitives();
        field->addSmokeRepresentation(root, gdp);
        const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        for (int n = 0; n < 9 && first + n < gdp->getNumPrimitives(); ++n)
        {
            UT_Vector3 c(0, 0, 0);
            c[n / 3] += 0.5f;
            c[n % 3] += 0.5f;
            G::setColor(gdp->primitives()(first + n)->getAttribData(), cd, c);
        }
        color = G::getV3(options, "color", UT_Vector3(1, 1, 1));
        if (usebox)
            G::boxGuide(gdp, box, hash, color, false);
    }
    else if (G::getB(options, "guideuseplane", false))
    {
        const UT_VoxelArrayF &voxels = *raw.field();
        const int res[3] = {voxels.getXRes(), voxels.getYRes(), voxels.getZRes()};
        G::planeGuide(
            gdp, options, res,
            [field](int x, int y, int z, UT_Vector3 &p) {
                return field->indexToPos(0, 0, x, y, z, p);
            },
            G::rampOf(options, [field](const UT_Vector3 &s) { return normAt(*field, s); }), box,
            hash, color, usebox);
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
SIM_MatrixFieldVisualization::getMatrixFieldVisualizationDopDescription()
{
    static PRM_Name theUseBoxName("guideusebox", "Bounding Box");
    static PRM_Name theUseBoxHashName("guideuseboxhash", "Bounding Box Hash");
    static PRM_Name theSmokeName("guideusesmoke", "Use Smoke");
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxHashName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &sim_FieldGuide::isoName, PRMzeroDefaults, nullptr,
                     &PRMscaleRange),
        PRM_Template(PRM_TOGGLE, 1, &theSmokeName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &sim_FieldGuide::useplaneName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::planeName, PRMzeroDefaults, &PRMplaneMenu),
        PRM_Template(PRM_XYZ_J, 3, &sim_FieldGuide::planeposName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::vismodeName, PRMzeroDefaults,
                     &sim_FieldGuide::rampMenu),
        PRM_Template(PRM_XY_J, 2, &sim_FieldGuide::rangeName, sim_FieldGuide::rangeDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "matrixfieldvisualization",
                                             "MatrixFieldVisualization", "Visualization",
                                             "SIM_MatrixFieldVisualization",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_MatrixFieldVisualization, SIM_Data, "MatrixFieldVisualization",
                       getMatrixFieldVisualizationDopDescription())
