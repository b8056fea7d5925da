/*
 * Draws the guide geometry of a visualized field as smoke, a coloured plane or an iso surface. A
 * GuideKind drives both halves: GuideDescription turns it into parameter rows, and
 * buildGuideGeometrySubclass reads the matching options back. The field's data comes from
 * getGuideField, which a subclass overrides, while the parent data is remembered in
 * myVisualizedField each time the alternate representation is initialized.
 */
#include "SIM_FieldVisualization.h"

#include "GU_DetailHandle.h"
#include "PRM_Shared.h"
#include "SIM_GuideShared.h"
#include "SIM_PRMShared.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"

namespace
{
typedef sim_FieldGuide G;

// The box toggles and the smoke toggle, without and with the "guide" prefix.
const PRM_Name theUseBoxNames[2] = {PRM_Name("usebox", "Bounding Box"),
                                    PRM_Name("guideusebox", "Bounding Box")};
const PRM_Name theUseBoxHashNames[2] = {PRM_Name("useboxhash", "Bounding Box Hash"),
                                        PRM_Name("guideuseboxhash", "Bounding Box Hash")};
const PRM_Name theSmokeNames[2] = {PRM_Name("usesmoke", "Use Smoke"),
                                   PRM_Name("guideusesmoke", "Use Smoke")};
const PRM_Name theIndexName("guideindex", "Index To Visualize");
const PRM_Name theInvertName("guideinvert", "Invert Iso");
// "unique", a colour per index.
const PRM_Default theUniqueModeDefault(4);

// Keeps the two resolutions apart because they differ on axes the sample shifts: 10 cells sampled
// on x faces have 11 voxels along x.
template <typename RAW>
void
setRes(const RAW &raw, int cellres[3], int voxelres[3])
{
    raw.getVoxelRes(cellres[0], cellres[1], cellres[2]);
    voxelres[0] = raw.field()->getXRes();
    voxelres[1] = raw.field()->getYRes();
    voxelres[2] = raw.field()->getZRes();
}
} // namespace

// kind may be null, in which case no guide is drawn.
SIM_FieldVisualization::SIM_FieldVisualization(const SIM_DataFactory *factory,
                                               const char *fieldtype, bool selectsobject,
                                               const GuideKind *kind)
    : SIM_Data(factory), SIM_OptionsUser(this), myFieldType(fieldtype), myKind(kind),
      myVisualizedField(nullptr)
{
    if (selectsobject)
        setSelectionRepresentsObject(true);
}

SIM_FieldVisualization::~SIM_FieldVisualization() = default;

// Drops the pointer to the earlier parent, which this object does not own, until the next
// initAlternateRepresentation sets it again.
void
SIM_FieldVisualization::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    myVisualizedField = nullptr;
}

SIM_Guide *
SIM_FieldVisualization::createGuideObjectSubclass() const
{
    return new SIM_GuideShared(this, false);
}

// Reached through initAlternateRepresentation, which buildGuideGeometrySubclass calls before it
// asks for the guide field.
void
SIM_FieldVisualization::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    myVisualizedField = SIM_Data::castConstPointerToType(&parent, myFieldType);
}

// Fills myGuideTemplates in place, then hands it to the description. With both invert and smoke
// there are 12 rows plus the terminator, so the array needs room for 13; a new row needs one more.
SIM_FieldVisualization::GuideDescription::GuideDescription(const GuideKind &kind)
    : myDescription(true, kind.dopname, kind.english, "Visualization", kind.datatype,
                    SIM_Data::getEmptyTemplateList())
{
    // buildGuideGeometrySubclass picks its option names with the same index, so both must choose
    // alike.
    const int p = kind.prefixed ? 1 : 0;
    PRM_Template *out = myGuideTemplates;
    *out++ = PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults);
    *out++ = PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange);
    *out++ = PRM_Template(PRM_TOGGLE, 1, &theUseBoxNames[p], PRMzeroDefaults);
    *out++ = PRM_Template(PRM_TOGGLE, 1, &theUseBoxHashNames[p], PRMzeroDefaults);
    // An index field is drawn for one chosen index, other fields at an iso value, so a kind gets
    // just one of these rows.
    if (kind.index)
        *out++ = PRM_Template(PRM_INT_J, 1, &theIndexName, PRMzeroDefaults);
    else
        *out++ = PRM_Template(PRM_FLT_J, 1, &G::isoName, PRMzeroDefaults, nullptr, &PRMscaleRange);
    if (kind.invert)
        *out++ = PRM_Template(PRM_TOGGLE, 1, &theInvertName, PRMzeroDefaults);
    if (kind.smoke)
        *out++ = PRM_Template(PRM_TOGGLE, 1, &theSmokeNames[p], PRMzeroDefaults);
    *out++ = PRM_Template(PRM_TOGGLE, 1, &G::useplaneName, PRMzeroDefaults);
    *out++ = PRM_Template(PRM_ORD, 1, &G::planeName, PRMzeroDefaults, &PRMplaneMenu);
    *out++ = PRM_Template(PRM_XYZ_J, 3, &G::planeposName, PRMzeroDefaults);
    if (kind.uniquecolor)
        *out++ = PRM_Template(PRM_ORD, 1, &G::vismodeName, &theUniqueModeDefault,
                              &G::uniqueMenu);
    else
        *out++ = PRM_Template(PRM_ORD, 1, &G::vismodeName, PRMzeroDefaults, &G::rampMenu);
    *out++ = PRM_Template(PRM_XY_J, 2, &G::rangeName, G::rangeDefaults);
    *out = PRM_Template();
    // Comes last, once the closing empty row is in place.
    myDescription.setGuideTemplates(myGuideTemplates);
}

void
SIM_FieldVisualization::setGuideRes(const SIM_RawField &raw, GuideField &field)
{
    setRes(raw, field.cellres, field.voxelres);
}

void
SIM_FieldVisualization::setGuideRes(const SIM_RawIndexField &raw, GuideField &field)
{
    setRes(raw, field.cellres, field.voxelres);
}

// Returning false makes buildGuideGeometrySubclass stop before it locks the geometry, which stays
// untouched.
bool
SIM_FieldVisualization::getGuideField(const SIM_RootData &, const SIM_Options &,
                                      GuideField &) const
{
    return false;
}

void
SIM_FieldVisualization::buildGuideGeometrySubclass(const SIM_RootData &root,
                                                   const SIM_Options &options,
                                                   const GU_DetailHandle &gdh, UT_DMatrix4 *,
                                                   const SIM_Time &) const
{
    // Must precede getGuideField, so that an override finds myVisualizedField set for the current
    // parent.
    initAlternateRepresentation();
    GuideField field;
    if (!myKind || !getGuideField(root, options, field))
        return;
    // The early returns all come before a lock is held; a new one added further down would have to
    // unlock gdp first.
    GU_Detail *gdp = gdh.isNull() ? nullptr : gdh.writeLock();
    if (!gdp)
        return;
    const int p = myKind->prefixed ? 1 : 0;
    // Stays zero unless the hash toggle is on, and then counts cells rather than voxels, so a
    // face-sampled axis of 10 cells gives 10, not 11.
    int hash[3] = {0, 0, 0};
    if (G::getB(options, theUseBoxHashNames[p].getToken(), false))
        for (int i = 0; i < 3; ++i)
            hash[i] = field.cellres[i];
    const UT_Vector3 color = G::getV3(options, "color", UT_Vector3(1, 1, 1));
    const bool usebox = G::getB(options, theUseBoxNames[p].getToken(), false);

    // Smoke wins over the plane, and the plane over the iso surface: with both toggles on, only
    // the smoke is drawn. Smoke adds its box here, whereas the other two guides take usebox as an
    // argument.
    if (myKind->smoke && G::getB(options, theSmokeNames[p].getToken(), false))
    {
        field.smoke(gdp, color);
        if (usebox)
            G::boxGuide(gdp, field.box, hash, color, false);
    }
    else if (G::getB(options, "guideuseplane", false))
        G::planeGuide(gdp, options, field.voxelres, field.indexToPos, field.colorAt, field.box,
                      hash, color, usebox);
    else
    {
        // Brackets the use of field.density: it is bound just before isoGuide reads it and
        // released right after.
        field.bindDensity(true);
        G::isoGuide(gdp, field.density, field.box, field.cellres, hash, color, usebox);
        field.bindDensity(false);
    }
    gdh.unlock(gdp);
}
