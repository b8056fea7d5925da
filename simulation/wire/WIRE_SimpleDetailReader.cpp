/*
 * Looks up width and collision marks on a wire under read locks. The constructor locks both
 * geometries, then binds the width and "nocollide" attributes on the input and the velocity on the
 * live geometry. Sub-data that is missing is tolerated: its geometry pointer stays null and the
 * lookups on it are not bound.
 */
#include "WIRE_SimpleDetailReader.h"

#include "GB_AttribType.h"
#include "GEO_Detail.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"
#include "WIRE_PhysicalParms.h"

// The lock is allocated because it has to outlive this call; the caller owns it and gives it to
// wireReleaseGeo. Both references should be null on entry, since they are not reset when the
// sub-data is missing.
void
wireLockGeo(const SIM_Object &object, const char *name, GU_DetailHandleAutoReadLock *&lock,
            const GU_Detail *&geometry)
{
    const SIM_Geometry *geo = static_cast<const SIM_Geometry *>(
        SIM_Data::castConstPointerToType(object.getConstNamedSubData(name), "SIM_Geometry"));
    if (!geo)
        return;
    lock = new GU_DetailHandleAutoReadLock(GU_ConstDetailHandle(geo->getGeometry()));
    geometry = lock->getGdp();
}

void
wireReleaseGeo(GU_DetailHandleAutoReadLock *&lock, const GU_Detail *&geometry)
{
    if (lock)
    {
        lock->unlock();
        delete lock;
    }
    lock = nullptr;
    geometry = nullptr;
}

WIRE_SimpleDetailReader::WIRE_SimpleDetailReader(const SIM_Object &object)
    : myInputLock(nullptr), myLiveLock(nullptr), myInput(nullptr), myLive(nullptr),
      myVelocityOffset(-1)
{
    // Used when the object has no WIRE_PhysicalParms; otherwise replaced below.
    myWidth.myBase = 0.01f;
    SIMgetGeometryTransform(myTransform, object);
    wireLockGeo(object, "InputGeometry", myInputLock, myInput);
    wireLockGeo(object, "Geometry", myLiveLock, myLive);
    if (const WIRE_PhysicalParms *parms = static_cast<const WIRE_PhysicalParms *>(
            SIM_Data::castConstPointerToType(object.getConstNamedSubData("PhysicalParms"),
                                             "WIRE_PhysicalParms")))
        myWidth.myBase = (fpreal32)parms->getOptions().getOptionF("width");
    if (myLive)
        myVelocityOffset = myLive->pointAttribs().getOffset(
            GEO_Detail::getStdAttributeName(GEO_ATTRIBUTE_VELOCITY), 12, GB_ATTRIB_VECTOR);
    if (myInput)
    {
        myWidth.myAttrib = WIRE_InputDetail::findAttribute(myInput, "width", 4, GB_ATTRIB_FLOAT);
        myNoCollide = WIRE_InputDetail::findAttribute(myInput, "nocollide", 4, GB_ATTRIB_INT);
    }
}

WIRE_SimpleDetailReader::~WIRE_SimpleDetailReader()
{
    wireReleaseGeo(myInputLock, myInput);
    wireReleaseGeo(myLiveLock, myLive);
}

fpreal32
WIRE_SimpleDetailReader::getWidth(int prim, int vertex) const
{
    return WIRE_InputDetail::scaledValue(myInput, myWidth, prim, vertex);
}

bool
WIRE_SimpleDetailReader::getNoCollide(int prim, int vertex) const
{
    // Without the attribute, or without data for this vertex, the answer is false, so a wire
    // collides unless it is marked.
    if (myNoCollide.myOffset < 0)
        return false;
    const void *d = WIRE_InputDetail::attribData(myInput, myNoCollide, prim, vertex);
    return d && *static_cast<const int32 *>(d) != 0;
}
