#include "SIM_ScalarFieldVisualization.h"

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
#include "SIM_ScalarField.h"
#include "sim_FieldGuide.h"

const SIM_ScalarField *SIM_ScalarFieldVisualization::theCurrentField = nullptr;
float SIM_ScalarFieldVisualization::theCurrentIso = 0.0f;
bool SIM_ScalarFieldVisualization::theInvertGuide = false;
UT_BoundingBox SIM_ScalarFieldVisualization::theCurrentBBox;

SIM_ScalarFieldVisualization::SIM_ScalarFieldVisualization(const SIM_DataFactory *factory)
    : SIM_FieldVisualization(factory, "SIM_ScalarField", true)
{
}

SIM_ScalarFieldVisualization::~SIM_ScalarFieldVisualization() = default;

fpreal32
SIM_ScalarFieldVisualization::pointDensity(const UT_Vector3 &pos)
{
    if (!theCurrentField || !theCurrentBBox.isInside(pos))
        return 1.0f;
    const float v = theCurrentField->getValue(pos);
    return theInvertGuide ? theCurrentIso - v : v - theCurrentIso;
}

namespace
{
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
        corners[i]->setPos((i & 1) ? box.xmax() : box.xmin(), (i & 2) ? box.ymax() : box.ymin(),
                           (i & 4) ? box.zmax() : box.zmin());
        colorPoint(corners[i], pointcoloroffset, color);
    }
    const int div[3] = {xdiv, ydiv, zdiv};
    const UT_Vector3 size = box.size();
    UT_Vector3 step;
    for (int e = 0; e < 3; ++e)
        step[e] = div[e] ? size[e] / div[e] : size[e];
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
        {
            const int diff = i ^ j;
            if (diff != 1 && diff != 2 && diff != 4)
                continue;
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
            for (int k = 1; k < n; ++k)
            {
                const float len = (k % 100 == 0) ? 3.2f : ((k % 10 == 0) ? 0.8f : 0.2f);
                const UT_Vector3 p = box.minvec() + spacing * (float)k;
                GU_PrimPoly *hash = GU_PrimPoly::build(gdp, 2, 1, 1);
                if (!hash)
                    continue;
                GEO_Point *p0 = hash->getVertex(0).getPt();
                GEO_Point *p1 = hash->getVertex(1).getPt();
                p0->setPos(p);
                p1->setPos(p + tick * len);
                colorPoint(p0, pointcoloroffset, color);
                colorPoint(p1, pointcoloroffset, color);
                colorPrim(hash, primcoloroffset, color);
            }
        }
}

void
SIM_ScalarFieldVisualization::buildGuideGeometrySubclass(const SIM_RootData &root,
                                                         const SIM_Options &options,
                                                         const GU_DetailHandle &gdh,
                                                         UT_DMatrix4 *, const SIM_Time &) const
{
    initAlternateRepresentation();
    const SIM_ScalarField *field = getField();
    if (!field || gdh.isNull() || !field->getField() || !field->getField()->field())
        return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    typedef sim_FieldGuide G;
    const SIM_RawField &raw = *field->getField();
    int hash[3] = {0, 0, 0};
    if (G::getB(options, "useboxhash", false))
        raw.getVoxelRes(hash[0], hash[1], hash[2]);
    const UT_Vector3 color = G::getV3(options, "color", UT_Vector3(1, 1, 1));
    UT_BoundingBox box;
    field->getBBox(box);
    theCurrentIso = (float)G::getF(options, "guideiso", 0.0);
    theInvertGuide = G::getB(options, "guideinvert", false);
    const bool usebox = G::getB(options, "usebox", false);

    if (G::getB(options, "usesmoke", false))
    {
        field->addSmokeRepresentation(root, gdp);
        const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        if (gdp->getNumPrimitives() > 0)
            colorPrim(gdp->primitives()(0), cd, color);
        if (usebox)
            G::boxGuide(gdp, box, hash, color, false);
    }
    else if (G::getB(options, "guideuseplane", false))
    {
        const UT_VoxelArrayF &voxels = *raw.field();
        const int res[3] = {voxels.getXRes(), voxels.getYRes(), voxels.getZRes()};
        G::planeGuide(
            gdp, options, res,
            [field](int x, int y, int z, UT_Vector3 &p) { return field->indexToPos(x, y, z, p); },
            G::rampOf(options, [field](const UT_Vector3 &s) { return field->getValue(s); }), box,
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
SIM_ScalarFieldVisualization::getScalarFieldVisualizationDopDescription()
{
    static PRM_Name theUseBoxName("usebox", "Bounding Box");
    static PRM_Name theUseBoxHashName("useboxhash", "Bounding Box Hash");
    static PRM_Name theInvertName("guideinvert", "Invert Iso");
    static PRM_Name theSmokeName("usesmoke", "Use Smoke");
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseBoxHashName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &sim_FieldGuide::isoName, PRMzeroDefaults, nullptr, &PRMscaleRange),
        PRM_Template(PRM_TOGGLE, 1, &theInvertName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theSmokeName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &sim_FieldGuide::useplaneName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::planeName, PRMzeroDefaults, &PRMplaneMenu),
        PRM_Template(PRM_XYZ_J, 3, &sim_FieldGuide::planeposName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &sim_FieldGuide::vismodeName, PRMzeroDefaults,
                     &sim_FieldGuide::rampMenu),
        PRM_Template(PRM_XY_J, 2, &sim_FieldGuide::rangeName, sim_FieldGuide::rangeDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "scalarfieldvisualization",
                                             "ScalarFieldVisualization", "Visualization",
                                             "SIM_ScalarFieldVisualization",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ScalarFieldVisualization, SIM_Data, "ScalarFieldVisualization",
                       getScalarFieldVisualizationDopDescription())
