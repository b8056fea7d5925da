#include "SIM_ConAnchorObjSpatial.h"

#include "SIM_Engine.h"

#include <cmath>

SIM_ConAnchorObjSpatial::SIM_ConAnchorObjSpatial(const SIM_DataFactory *factory)
    : SIM_ConAnchorSpatial(factory)
{
}

SIM_ConAnchorObjSpatial::~SIM_ConAnchorObjSpatial() {}

bool
SIM_ConAnchorObjSpatial::hasOffset() const
{
    const UT_Vector3 off = getOptions().getOptionV3("offset");
    for (int i = 0; i < 3; ++i)
        if (std::abs(off[i]) > 1e-5f)
            return true;
    return false;
}

bool
SIM_ConAnchorObjSpatial::getNeedsInitSubclass() const
{
    return SIM_ConAnchorSpatial::getNeedsInitSubclass() ||
           !getReferencedObject(getEngine().getSimulationTime());
}

void
SIM_ConAnchorObjSpatial::initAnchorSubclass(const SIM_Object *object)
{
    // The object is known before the world position is converted, so that
    // anchors that look their point up through the object (by id) find it.
    setReferencedObject(object);
    SIM_ConAnchorSpatial::initAnchorSubclass(object);
}

bool
SIM_ConAnchorObjSpatial::getObjectSpecificationSubclass(UT_String &spec) const
{
    getOptions().getOptionS("object", spec);
    return true;
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConAnchorObjSpatial, SIM_ConAnchorSpatial)
