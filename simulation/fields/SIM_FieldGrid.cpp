/*
 * Turns the shared grid options into a voxel layout, and builds the parameter rows and volume
 * primitives that go with it. The layout is a chain: getMasterAxis picks the axis that sets the
 * voxel size, getDivisions derives the counts, getSize refits the box to them, and getOrigin and
 * getBBox place that box around t. Nothing is cached, so a changed option shows in the next call.
 */
#include "SIM_FieldGrid.h"

#include "UT_EnvControl.h"

#include "GU_Detail.h"
#include "GEO_Point.h"
#include "GU_PrimVolume.h"
#include "PRM_ChoiceList.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_Options.h"
#include "SIM_RawField.h"
#include "SIM_RootData.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix3.h"
#include "UT_String.h"

#include <cstring>

namespace
{
// The range is tested on the 64-bit value before the cast; otherwise 2^32 + 1 could be cut down to
// 1 and pass as the x axis.
int
simUniform(const SIM_Options &options)
{
    const int64 u = options.getOptionI("uniformvoxels");
    return u >= 0 && u <= 3 ? (int)u : 0;
}

// NaN needs its own test because it fails both comparisons and would be returned. Fractions
// survive: 10.7 stays 10.7 until getResolution cuts it to 10.
float
simClampDivision(float d)
{
    if (std::isnan(d) || d < 1.0f)
        return 1.0f;
    // the setting bounds an axis below MAX_DIVISIONS
    const float most = (float)std::min<int64>(SIM_FieldGrid::MAX_DIVISIONS,
                                              UT_EnvControl::getInt(ENV_CORVANE_SIM_MAX_FIELD_AXIS));
    if (d > most)
        return most;
    return d;
}

bool
simTooManyVoxels(const UT_Vector3 &d)
{
    return (double)d[0] * d[1] * d[2]
           > (double)UT_EnvControl::getInt(ENV_CORVANE_SIM_MAX_FIELD_VOXELS);
}

int64
simTileCount(const UT_Vector3 &d)
{
    int64 n = 1;
    // Partial tiles count as whole ones: 16 divisions need (16 + 15) / 16 = 1 tile, 17 need 2.
    for (int i = 0; i < 3; ++i)
        n *= ((int64)d[i] + 15) / 16;
    return n;
}

PRM_Name theUniformName("uniformvoxels", "Uniform Voxels");
PRM_Name theTwoDName("twod", "Two Dimensional");
PRM_Name thePlaneName("voxelplane", "Plane");
PRM_Name theDivName("div", "Divisions");
PRM_Name theCenterName("t", "Center");
PRM_Name theSizeName("size", "Size");
PRM_Name theSampleName("voxelsample", "Voxel Sampling");

// An entry's position is the stored value: simUniform reads 1 to 3 as x, y and z.
PRM_Name theUniformChoices[] = {PRM_Name("nonsquare", "Non Square"), PRM_Name("x", "X Axis"),
                                PRM_Name("y", "Y Axis"), PRM_Name("z", "Z Axis"), PRM_Name()};
PRM_ChoiceList theUniformMenu(PRM_CHOICELIST_SINGLE, theUniformChoices);
PRM_Name theScalarSampleChoices[] = {
    PRM_Name("center", "Center"), PRM_Name("facex", "Face X"), PRM_Name("facey", "Face Y"),
    PRM_Name("facez", "Face Z"),  PRM_Name("edgexy", "Edge XY"), PRM_Name("edgexz", "Edge XZ"),
    PRM_Name("edgeyz", "Edge YZ"), PRM_Name("corner", "Corner"), PRM_Name()};
PRM_ChoiceList theScalarSampleMenu(PRM_CHOICELIST_SINGLE, theScalarSampleChoices);
PRM_Default theOneDefault(1);
PRM_Range theDivRange(PRM_RANGE_RESTRICTED, 1, PRM_RANGE_UI, 1000);
} // namespace

// The master axis must not be the one twod flattens to a single division, so a clash moves it to
// the next axis: x to y for plane 1, z to x for plane 0, y to z for plane 2.
int
SIM_FieldGrid::getMasterAxis(const SIM_Options &options)
{
    const int u = simUniform(options);
    if (u == 0)
        return -1;
    int a = u - 1;
    if (options.getOptionB("twod"))
    {
        const int64 plane = options.getOptionI("voxelplane");
        if (plane == 1 && a == 0)
            a = 1;
        else if (plane == 0 && a == 2)
            a = 0;
        else if (plane == 2 && a == 1)
            a = 2;
    }
    return a;
}

// With size (1, 2, 0.5), 10 divisions and x as master, the voxel is 0.1 wide, so y gets 20
// divisions and z gets 5.
UT_Vector3
SIM_FieldGrid::getDivisions(const SIM_Options &options)
{
    UT_Vector3 d = options.getOptionV3("div");
    for (int i = 0; i < 3; ++i)
        d[i] = simClampDivision(d[i]);
    const int a = getMasterAxis(options);
    if (a >= 0)
    {
        const UT_Vector3 s = options.getOptionV3("size");
        const float v = s[a] / d[a];
        // A master axis of zero size gives no usable voxel size, so the other axes fall back to
        // one division instead of dividing by zero.
        for (int i = 0; i < 3; ++i)
            if (i != a)
                d[i] = v != 0.0f && std::isfinite(v)
                           ? simClampDivision(std::floor(s[i] / v + 0.5f))
                           : 1.0f;
    }
    // Flattening follows the uniform step, which would overwrite the 1, and precedes the limit
    // loop, so that the flattened layout is what gets counted.
    if (options.getOptionB("twod"))
    {
        const int64 plane = options.getOptionI("voxelplane");
        if (plane == 0)
            d[2] = 1;
        else if (plane == 1)
            d[0] = 1;
        else if (plane == 2)
            d[1] = 1;
    }
    // Too many tiles or voxels: halve the largest axis until the layout fits.
    while (simTileCount(d) > MAX_TILES || simTooManyVoxels(d))
    {
        // A tie goes to the lower axis: 2048 on all three is 2^21 tiles, so the tile limit halves
        // x, y and z in turn to 1024, which is exactly MAX_TILES.
        int big = 0;
        for (int i = 1; i < 3; ++i)
            if (d[i] > d[big])
                big = i;
        d[big] = simClampDivision(std::floor(d[big] * 0.5f));
    }
    return d;
}

// With x as master, size 1 and 10 divisions, a y size of 0.26 rounds to 3 voxels and comes back as
// 0.3. The option itself is unchanged.
UT_Vector3
SIM_FieldGrid::getSize(const SIM_Options &options)
{
    UT_Vector3 s = options.getOptionV3("size");
    const int a = getMasterAxis(options);
    if (a < 0)
        return s;
    const UT_Vector3 d = getDivisions(options);
    const float v = s[a] / d[a];
    return UT_Vector3(d[0] * v, d[1] * v, d[2] * v);
}

UT_Vector3
SIM_FieldGrid::getOrigin(const SIM_Options &options)
{
    return options.getOptionV3("t") - getSize(options) * 0.5f;
}

void
SIM_FieldGrid::getBBox(const SIM_Options &options, UT_BoundingBox &box)
{
    const UT_Vector3 o = getOrigin(options);
    box = UT_BoundingBox(o, o + getSize(options));
}

void
SIM_FieldGrid::getResolution(const SIM_Options &options, int res[3])
{
    const UT_Vector3 d = getDivisions(options);
    for (int i = 0; i < 3; ++i)
        res[i] = (int)d[i];
}

// The table follows the order of theScalarSampleChoices, not the enum's bit values: entry 3, Face
// Z, is 4 and entry 4, Edge XY, is 3. Other values give the centre.
SIM_FieldSample
SIM_FieldGrid::getScalarSample(int64 menu)
{
    static const SIM_FieldSample theSamples[] = {
        SIM_SAMPLE_CENTER, SIM_SAMPLE_FACEX,  SIM_SAMPLE_FACEY,  SIM_SAMPLE_FACEZ,
        SIM_SAMPLE_EDGEXY, SIM_SAMPLE_EDGEXZ, SIM_SAMPLE_EDGEYZ, SIM_SAMPLE_CORNER};
    return menu >= 0 && menu <= 7 ? theSamples[menu] : SIM_SAMPLE_CENTER;
}

// dst keeps its own t and voxelsample.
void
SIM_FieldGrid::matchOptions(SIM_Options &dst, const SIM_Options &src)
{
    dst.setOptionI("uniformvoxels", src.getOptionI("uniformvoxels"));
    dst.setOptionB("twod", src.getOptionB("twod"));
    dst.setOptionI("voxelplane", src.getOptionI("voxelplane"));
    dst.setOptionV3("div", src.getOptionV3("div"));
    dst.setOptionV3("size", src.getOptionV3("size"));
}

// Both switches must be off, or getDivisions would recompute two axes from the size or force one
// to 1.
void
SIM_FieldGrid::setDivisions(SIM_Options &options, const UT_Vector3 &div)
{
    options.setOptionI("uniformvoxels", 0);
    options.setOptionB("twod", false);
    options.setOptionV3("div", div);
}

void
SIM_FieldGrid::setSize(SIM_Options &options, const UT_Vector3 &size)
{
    options.setOptionI("uniformvoxels", 0);
    options.setOptionB("twod", false);
    options.setOptionV3("size", size);
}

bool
SIM_FieldGrid::isTriggerKey(const char *name, const char *const *keys)
{
    if (!name)
        return true;
    for (; *keys; ++keys)
        if (std::strcmp(name, *keys) == 0)
            return true;
    return false;
}

// own may be null; otherwise it must end with a terminator, which is not copied, so the result has
// a single one at its end.
std::vector<PRM_Template>
SIM_FieldGrid::makeTemplates(const PRM_ChoiceList *sampleMenu, const PRM_Template *own)
{
    std::vector<PRM_Template> t = {
        PRM_Template(PRM_ORD, 1, &theUniformName, &theOneDefault, &theUniformMenu),
        PRM_Template(PRM_TOGGLE, 1, &theTwoDName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &thePlaneName, PRMzeroDefaults, &PRMplaneMenu),
        PRM_Template(PRM_INT_XYZ_J, 3, &theDivName, PRMtenDefaults, nullptr, &theDivRange),
        PRM_Template(PRM_XYZ_J, 3, &theCenterName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_XYZ_J, 3, &theSizeName, PRMoneDefaults, nullptr, &PRMrulerRange,
                     nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_ORD, 1, &theSampleName, PRMzeroDefaults, sampleMenu)};
    for (; own && !own->isTerminator(); ++own)
        t.push_back(*own);
    t.push_back(PRM_Template());
    return t;
}

const PRM_ChoiceList *
SIM_FieldGrid::getScalarSampleMenu()
{
    return &theScalarSampleMenu;
}

void
SIM_FieldGrid::getDataName(const SIM_RootData &root, const SIM_Data &data, std::string &name)
{
    UT_String path, dir, file;
    root.appendFullDataPath(&data, false, path);
    path.splitPath(dir, file);
    name = file.isstring() ? file.buffer() : "";
}

// Lives here because the header only forward-declares GU_Detail, which its template needs to
// create.
GU_Detail *
SIM_FieldGrid::newDetail()
{
    return new GU_Detail();
}

void
SIM_FieldGrid::addNameAttribute(GU_Detail *gdp)
{
    GB_AttributeDict *dict = gdp->getAttribDict(GEO_PRIMITIVE_DICT);
    if (dict && !dict->find("name"))
    {
        const int32 def = -1;
        dict->append("name", 4, GB_ATTRIB_INDEX, &def);
    }
}

// Call addNameAttribute first, or the volume stays unnamed. The primitive spans -1 to 1 locally,
// so it is centred and scaled by half the sample box: origin 0 and size 2 give centre 1 and scale
// 1.
void
SIM_FieldGrid::addVolume(GU_Detail *gdp, const SIM_RawField &field, const std::string &name)
{
    GU_PrimVolume *vol = GU_PrimVolume::build(gdp);
    if (!vol)
        return;
    const UT_Vector3 half = field.getSize() * 0.5f;
    vol->getVertex(0).getPt()->setPos(field.getOrig() + half);
    UT_Matrix3 xform;
    for (int i = 0; i < 3; ++i)
        xform(i, i) = half[i];
    vol->setTransform(xform);
    vol->setVoxels(*field.field());
    GEO_AttributeHandle h = gdp->getPrimAttribute("name");
    if (h.isAttributeValid())
    {
        h.setElement(vol);
        h.setString(name.c_str());
    }
}
