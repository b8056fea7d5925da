/*
 * Keeps a ray intersector built from the parent geometry. getRayIntersect triggers any pending
 * build, which arrives through initAlternateRepresentationSubclass at createRayIntersect.
 */
#include "SIM_RayIntersect.h"

#include "GU_Detail.h"
#include "SIM_Geometry.h"

SIM_RayIntersect::SIM_RayIntersect(const SIM_DataFactory *factory) : SIM_Data(factory) {}

SIM_RayIntersect::~SIM_RayIntersect() {}

GU_RayIntersect *
SIM_RayIntersect::getRayIntersect() const
{
    initAlternateRepresentation();
    return &myRayIntersect;
}

void
SIM_RayIntersect::createRayIntersect(const SIM_Geometry *geo)
{
    GU_DetailHandle gdh;
    if (geo)
        gdh = geo->getGeometry();
    if (gdh.isNull())
    {
        // Clearing goes through initialize, whose hook initializeSubclass empties the intersector.
        initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
        return;
    }
    const GU_Detail *gdp = gdh.readLock();
    myRayIntersect.init(gdp, nullptr, 1, 0);
    // Unlocked only after init, which reads the detail.
    gdh.unlock(gdp);
}

void
SIM_RayIntersect::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    myRayIntersect.init(nullptr, nullptr, 0, 0);
}

void
SIM_RayIntersect::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    const SIM_Geometry *geo =
        static_cast<const SIM_Geometry *>(castConstPointerToType(&parent, "SIM_Geometry"));
    // A parent that is not geometry leaves the intersector as it is.
    if (geo)
        createRayIntersect(geo);
}

SIM_IMPLEMENT_DATATYPE(SIM_RayIntersect, SIM_Data, "Geometry Ray Intersector",
                       SIM_Data::getEmptyDopDescription())
