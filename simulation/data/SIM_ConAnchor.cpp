/*
 * Gives anchor types a shared base: a cached object pointer, conversion between point numbers and
 * ids, projection matrices for the constraint types and helpers for guide drawing.
 * setReferencedObject stores the pointer with the engine's time, and getReferencedObject hands it
 * back only while the engine stays at that time. getPointById and setPointById go through this
 * cache, so the object has to be set in the current step before either is called. The default
 * hooks draw nothing, set nothing up and return false.
 */
#include "SIM_ConAnchor.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimSphere.h"
#include "PRM_Shared.h"
#include "GEO_PointTree.h"
#include "GU_DetailHandle.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_PointMapping.h"
#include "SIM_PointTree.h"

#include <cmath>
#include <cstring>
#include <string>

SIM_ConAnchor::SIM_ConAnchor(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this), myReferencedObject(nullptr),
      myReferenceTime(-1.0)
{
}

SIM_ConAnchor::~SIM_ConAnchor() {}

const SIM_Object *
SIM_ConAnchor::getReferencedObject(const SIM_Time &t) const
{
    const SIM_Time now = getEngine().getSimulationTime();
    // A pointer stored at time 1.0 is refused once the engine stands at 1.04, since 0.04 exceeds
    // the tolerance of 1e-5. This keeps an object remembered in an earlier step from being used in
    // a later one.
    if (!myReferencedObject || (fpreal32)std::abs(myReferenceTime - now) > 1e-5f)
        return nullptr;
    if ((fpreal32)std::abs(t - now) <= 1e-5f)
        return myReferencedObject;
    return getEngine().getObjectAtTime(*myReferencedObject, t, true);
}

void
SIM_ConAnchor::setReferencedObject(const SIM_Object *object)
{
    myReferencedObject = object;
    myReferenceTime = getEngine().getSimulationTime();
}

void
SIM_ConAnchor::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_ConAnchor *src =
        static_cast<const SIM_ConAnchor *>(castConstPointerToType(source, "SIM_ConAnchor"));
    if (src)
    {
        // A modifiable copy made during initialisation keeps the cache.
        myReferencedObject = src->myReferencedObject;
        myReferenceTime = src->myReferenceTime;
    }
}

bool SIM_ConAnchor::getNeedsInitSubclass() const { return false; }
void SIM_ConAnchor::initAnchorSubclass(const SIM_Object *) {}
void SIM_ConAnchor::buildAnchorGuideGeometrySubclass(const SIM_Options &,
                                                     const GU_DetailHandle &,
                                                     const SIM_Relationship &,
                                                     const SIM_Time &) const
{
}
bool SIM_ConAnchor::getObjectSpecificationSubclass(UT_String &) const { return false; }

// con and uncon sum to the identity in every branch, so a vector splits into a held and a free
// part. For d = (0, 1, 0), ddt is diag(0, 1, 0): type 1 holds y and frees x and z, and type 2 does
// the reverse. A zero d makes ddt zero, so type 1 then holds nothing and type 2 holds everything.
void
SIM_ConAnchor::getConDOFFilters(int condof, const UT_Vector3 &d, UT_Matrix3 &con,
                                UT_Matrix3 &uncon)
{
    UT_Matrix3 ddt;
    // outerproductUpdate adds to what the matrix already holds, so it has to start at zero.
    ddt.zero();
    ddt.outerproductUpdate(1.0f, d, d);
    UT_Matrix3 id;
    id.identity();
    switch (condof)
    {
    case 1:
        con = ddt;
        uncon = id;
        uncon -= ddt;
        break;
    case 2:
        con = id;
        con -= ddt;
        uncon = ddt;
        break;
    case 3:
        con = id;
        uncon.zero();
        break;
    default:
        con.zero();
        uncon = id;
        break;
    }
}

UT_Vector3
SIM_ConAnchor::getConDir() const
{
    UT_Vector3 d = getOptions().getOptionV3("condir");
    d.normalize();
    return d;
}

fpreal32
SIM_ConAnchor::guideRadius(const SIM_Options &options)
{
    const char *name = PRMradiusName.getToken();
    return options.hasOption(name) ? (fpreal32)options.getOptionF(name) : 0.1f;
}

UT_Vector3
SIM_ConAnchor::guideColor(const SIM_Options &options)
{
    return options.hasOption("color") ? options.getOptionV3("color") : UT_Vector3(1, 1, 1);
}

int
SIM_ConAnchor::findNearestPoint(const SIM_Object &object, const UT_Vector3 &local)
{
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return -1;
    const SIM_PointTree *tree = static_cast<const SIM_PointTree *>(castConstPointerToType(
        geo->getOrCreateAlternateRepresentation("PointTree", "SIM_PointTree"), "SIM_PointTree"));
    const GEO_PointTree *t = tree ? tree->getTree() : nullptr;
    return t ? t->findNearestIdx(local) : -1;
}

int
SIM_ConAnchor::findPointWithId(const SIM_Object *object, const UT_String &attrib, int id)
{
    const SIM_Geometry *geo = object ? object->getGeometry() : nullptr;
    if (!geo)
        return -1;
    const char *name = attrib.isstring() ? attrib.buffer() : "id";
    // Each attribute name gets its own mapping, such as PointMapping_id, so lookups by different
    // attributes do not overwrite one another's setting.
    const std::string altname = std::string("PointMapping_") + name;
    SIM_PointMapping *map = static_cast<SIM_PointMapping *>(
        castPointerToType(geo->getOrCreateAlternateRepresentation(altname.c_str(),
                                                                  "SIM_PointMapping"),
                          "SIM_PointMapping"));
    if (!map)
        return -1;
    UT_String current;
    map->getOptions().getOptionS("attributename", current);
    // The mapping has to carry the attribute name before the lookup below. A name that already
    // matches is not written again.
    if (std::strcmp(current.nonNullBuffer(), name) != 0)
        map->getOptions().setOptionS("attributename", name);
    return map->getPointWithAttributeValue(id);
}

int
SIM_ConAnchor::findIdOfPoint(const SIM_Object *object, const UT_String &attrib, int ptnum)
{
    const SIM_Geometry *geo = object ? object->getGeometry() : nullptr;
    if (!geo)
        return -1;
    const char *name = attrib.isstring() ? attrib.buffer() : "id";
    int id = -1;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    if (gdp && ptnum >= 0 && ptnum < gdp->getNumPoints())
    {
        // The offset is negative unless the points carry an integer attribute of this name and a
        // size of 4 bytes; id then stays -1.
        const int off = gdp->pointAttribs().getOffset(name, 4, GB_ATTRIB_INT);
        if (off >= 0)
            id = *gdp->points()(ptnum)->castAttribData<int32>(off);
    }
    gdh.unlock(gdp);
    return id;
}

int
SIM_ConAnchor::getPointById() const
{
    UT_String attrib;
    getOptions().getOptionS("idattribname", attrib);
    return findPointWithId(getReferencedObject(getEngine().getSimulationTime()), attrib,
                           (int)getOptions().getOptionI("pointid"));
}

// Stores the id and not the number: if point 7 carries id 42, "pointid" becomes 42. Without a
// current object, a point number in range or the attribute, it becomes -1.
void
SIM_ConAnchor::setPointById(int ptnum)
{
    UT_String attrib;
    getOptions().getOptionS("idattribname", attrib);
    getOptions().setOptionI(
        "pointid",
        findIdOfPoint(getReferencedObject(getEngine().getSimulationTime()), attrib, ptnum));
}

void
simCreateSphere(GU_Detail *gdp, GEO_Point *pt, const UT_Matrix4 &xform, int cdoffset,
                const UT_Vector3 &color)
{
    GU_PrimSphereParms parms(gdp, pt);
    parms.xform = xform;
    GEO_Primitive *sphere = GU_PrimSphere::build(parms, GEOPRIMSPHERE);
    // A negative cdoffset leaves the sphere uncoloured; any other value must address three floats
    // in the primitive's attributes.
    if (sphere && cdoffset >= 0)
    {
        fpreal32 *v = sphere->castAttribData<fpreal32>(cdoffset);
        v[0] = color.x();
        v[1] = color.y();
        v[2] = color.z();
    }
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConAnchor, SIM_Data)
