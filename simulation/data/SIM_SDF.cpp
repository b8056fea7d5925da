/*
 * Holds a signed-distance volume derived from a parent geometry, along with its guide surface,
 * saving and parameters. Reading through getSDF or getMipMap first runs any pending rebuild, which
 * goes through initAlternateRepresentationSubclass to buildSDF. The volume and the mip map are raw
 * pointers owned by the item; mySDF is never null, while myMipMap may be. Drawing the guide passes
 * the volume to a plain callback through a static pointer.
 */
#include "SIM_SDF.h"

#include <string>

#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_SDF.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GuideShared.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix4.h"
#include "UT_VoxelMipMap.h"

#include <ostream>
#include <string>

namespace
{
// The volume being drawn by pointDensity; one guide build at a time.
const GU_SDF *theCurrentSDF = nullptr;

const UT_BoundingBox theEmptyBox(-1, -1, -1, 1, 1, 1);
} // namespace

SIM_SDF::SIM_SDF(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this), mySDF(new GU_SDF()), myMipMap(nullptr)
{
}

SIM_SDF::~SIM_SDF()
{
    deleteMipMap();
    delete mySDF;
}

void
SIM_SDF::deleteMipMap()
{
    delete myMipMap;
    // Reset so that a second call, or the destructor, does not delete the same map twice.
    myMipMap = nullptr;
}

const GU_SDF &
SIM_SDF::getSDF() const
{
    initAlternateRepresentation();
    return *mySDF;
}

const UT_VoxelMipMap<float> *
SIM_SDF::getMipMap() const
{
    initAlternateRepresentation();
    // May be null: buildSDF ends by dropping the map.
    return myMipMap;
}

void
SIM_SDF::setSDF(GU_SDF *sdf)
{
    // Takes ownership of sdf. Null is refused to keep mySDF valid, and the current pointer is
    // refused because it would be deleted and then kept.
    if (!sdf || sdf == mySDF)
        return;
    delete mySDF;
    mySDF = sdf;
}

GU_SDF *
SIM_SDF::stealSDF()
{
    GU_SDF *old = mySDF;
    // The caller now owns the old volume, and a fresh one takes its place so that mySDF still
    // points at something.
    mySDF = new GU_SDF();
    return old;
}

void
SIM_SDF::buildSDF(const SIM_Geometry *geometry)
{
    const SIM_Options &o = getOptions();
    const UT_Vector3 div = o.getOptionV3("div");
    // The options are floats and the casts truncate: 10.9 divisions become 10.
    const int dx = (int)div.x(), dy = (int)div.y(), dz = (int)div.z();
    GU_SDFParms parms;
    parms.setDivisions(dx, dy, dz);
    parms.setTol((fpreal32)o.getOptionF("tol"));
    parms.setInvert(o.getOptionB("invert"));
    parms.setOffset((fpreal32)o.getOptionF("offset"));
    static const int theModes[] = {GU_SDFParms::RAY_INTERSECT, GU_SDFParms::METABALL,
                                   GU_SDFParms::IMPLICIT_BOX, GU_SDFParms::IMPLICIT_SPHERE,
                                   GU_SDFParms::IMPLICIT_PLANE};
    const int64 mode = o.getOptionI("mode");
    // A mode outside 0 to 4 leaves the mode that GU_SDFParms starts with.
    if (mode >= 0 && mode <= 4)
        parms.setMode(theModes[mode]);
    parms.setLaserScan(o.getOptionB("laserscan"));
    parms.setFixSigns(o.getOptionB("fixsigns"));
    parms.setForceBounds(o.getOptionB("forcebounds"));

    const GU_DetailHandle gdh = geometry ? geometry->getGeometry() : GU_DetailHandle();
    if (!gdh.isNull())
    {
        const GU_Detail *gdp = gdh.readLock();
        UT_DMatrix4 xform;
        geometry->getTransform(xform);
        // The comparison is exact. Only a true identity skips the copy, so the slightest offset
        // still takes the transformed path.
        bool identity = true;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                identity = identity && xform(r, c) == (r == c ? 1.0 : 0.0);
        bool built;
        if (identity)
            built = mySDF->build(gdp, parms);
        else
        {
            // The geometry is locked for reading only, so the transform is applied to a private
            // copy and the field is built from that.
            GU_Detail copy;
            copy.duplicate(*gdp);
            copy.transform(UT_Matrix4(xform), nullptr, nullptr, 0, 1, 1, 1, 0);
            built = mySDF->build(&copy, parms);
        }
        // Released after both kinds of build, since each reads gdp.
        gdh.unlock(gdp);
        // An empty field collides with nothing: say why.
        if (!built)
        {
            // In the same order as theModes, as both are indexed by mode; an unknown mode uses the
            // first text.
            static const char *const theNeeds[] = {
                "closed polygons or surfaces", "metaball primitives", "points", "points",
                "a polygon"};
            const std::string msg =
                std::string("the signed-distance field (mode ") + std::to_string(mode) +
                ") could not be built: the geometry holds no " +
                theNeeds[mode >= 0 && mode <= 4 ? mode : 0] +
                " (or the grid would pass 2^28 voxels)";
            addError(nullptr, 0, msg.c_str(), UT_ERROR_WARNING);
        }
    }
    else
    {
        // Every voxel of the empty volume reads 1.  The data is not
        // re-initialised: that would reset its options and mark it out of
        // date again, so every request would build it anew.
        mySDF->initEmpty(theEmptyBox, dx, dy, dz);
        if (UT_VoxelArrayF *voxels = mySDF->getVoxelArray())
            voxels->constant(1.0f);
    }
    // The map belonged to the previous volume.
    deleteMipMap();
    // buildGuideGeometrySubclass can itself get here through getSDF, so a guide being built must
    // not be deleted.
    deleteGuideObjectIfNotBuilding();
}

fpreal32
SIM_SDF::pointDensity(const UT_Vector3 &pos)
{
    // polyIsoSurface hands its callback only a position, hence the static pointer. Without a
    // volume the answer is 1, the same value the empty volume gives.
    return theCurrentSDF ? theCurrentSDF->getDistance(pos) : 1.0f;
}

void
SIM_SDF::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    deleteMipMap();
    if (UT_VoxelArrayF *voxels = mySDF->getVoxelArray())
        voxels->constant(1.0f);
}

void
SIM_SDF::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    // Goes through getSDF, not mySDF, so that an outdated field is rebuilt before it is written.
    getSDF().save(os);
}

bool
SIM_SDF::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is) || !mySDF->load(is))
        return false;
    // The loaded field counts as current; otherwise the next getSDF would build over it from the
    // parent.
    setNeedsInitialization(false);
    return true;
}

SIM_Guide *
SIM_SDF::createGuideObjectSubclass() const
{
    return new SIM_GuideShared(this, false);
}

void
SIM_SDF::buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *,
                                    const SIM_Time &) const
{
    const GU_SDF &sdf = getSDF();
    // Without voxels or an analytic shape there is no surface to draw.
    if (gdh.isNull() || (!sdf.getVoxelArray() && !sdf.hasShape()))
        return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    const UT_Vector3 div = getOptions().getOptionV3("div");
    const int dx = (int)div.x(), dy = (int)div.y(), dz = (int)div.z();
    const UT_Vector3 color =
        options.hasOption("color") ? options.getOptionV3("color") : UT_Vector3(1, 1, 1);
    UT_BoundingBox box(sdf.getOrig(), sdf.getOrig() + sdf.getSize());
    if (sdf.hasShape())
        sdf.expandBounds(box, dx, dy, dz);
    // Set only around polyIsoSurface and cleared right after, so that pointDensity cannot later
    // read a volume that has been replaced.
    theCurrentSDF = &sdf;
    // Remembers where the new primitives begin, so that those already in the detail keep their
    // colour: with 4 present and 6 added, the loop covers 4 to 9.
    const int first = gdp->getNumPrimitives();
    const bool made = gdp->polyIsoSurface(pointDensity, box, dx, dy, dz) != nullptr;
    theCurrentSDF = nullptr;
    const int offset = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    if (made && offset >= 0)
    {
        GEO_AttributeHandle cd = gdp->getPrimAttribute("Cd");
        for (int i = first; i < gdp->getNumPrimitives(); ++i)
        {
            cd.setElement(gdp->primitives()(i));
            for (int c = 0; c < 3; ++c)
                cd.setF(color[c], c);
        }
    }
    gdh.unlock(gdp);
}

int64
SIM_SDF::getMemorySizeSubclass() const
{
    int64 mem = SIM_Data::getMemorySizeSubclass() + mySDF->getMemoryUsage();
    if (myMipMap)
        mem += myMipMap->getMemoryUsage();
    return mem;
}

void
SIM_SDF::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    // A parent that is not geometry arrives as null, and buildSDF then makes the empty volume.
    buildSDF(static_cast<const SIM_Geometry *>(
        SIM_Data::castConstPointerToType(&parent, "SIM_Geometry")));
}

const SIM_DopDescription *
SIM_SDF::getSDFDopDescription()
{
    static PRM_Name theModeName("mode", "Mode");
    // The position in this list is the number stored in "mode", so its order must match theModes
    // and theNeeds in buildSDF.
    static PRM_Name theModeChoices[] = {
        PRM_Name("rayintersect", "Ray Intersect"), PRM_Name("metafield", "Meta Balls"),
        PRM_Name("implicitbox", "Implicit Box"), PRM_Name("implicitsphere", "Implicit Sphere"),
        PRM_Name("implicitplane", "Implicit Plane"), PRM_Name()};
    static PRM_ChoiceList theModeMenu(PRM_CHOICELIST_SINGLE, theModeChoices);
    static PRM_Name theDivName("div", "Divisions");
    // The lower limit of 1 is enforced, while 1000 only bounds the slider and larger values can be
    // typed.
    static PRM_Range theDivRange(PRM_RANGE_RESTRICTED, 1, PRM_RANGE_UI, 1000);
    static PRM_Name theLaserName("laserscan", "Laser Scan");
    static PRM_Name theFixName("fixsigns", "Fix Signs");
    static PRM_Name theForceName("forcebounds", "Force Bounds");
    static PRM_Name theInvertName("invert", "Invert Sign");
    static PRM_Name theOffsetName("offset", "Offset Surface");
    static PRM_Name theTolName("tol", "Tolerance");
    static PRM_Default theTolDefault(0.001);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_ORD, 1, &theModeName, nullptr, &theModeMenu),
        PRM_Template(PRM_INT_XYZ_J, 3, &theDivName, PRMtenDefaults, nullptr, &theDivRange),
        PRM_Template(PRM_TOGGLE, 1, &theLaserName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theFixName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theForceName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theInvertName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theOffsetName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTolName, &theTolDefault),
        PRM_Template()};
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange),
        PRM_Template()};
    // Not const, unlike the templates, because the guide templates are attached afterwards;
    // repeated calls attach the same ones.
    static SIM_DopDescription theDescription(true, "volume", "Volume", "Volume", "SIM_SDF",
                                             theTemplates);
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_SDF, SIM_Data, "Volume", getSDFDopDescription())
