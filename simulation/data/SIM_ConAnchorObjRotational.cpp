/*
 * Gives rotational anchors their link to an object: the pattern that names it, the initialisation
 * that records it, and its angular velocity. Subclasses supply the conversion of a world position
 * into their own options.
 */
#include "SIM_ConAnchorObjRotational.h"

#include "SIM_Engine.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "SIM_Position.h"

SIM_ConAnchorObjRotational::SIM_ConAnchorObjRotational(const SIM_DataFactory *factory)
    : SIM_ConAnchorRotational(factory)
{
}

SIM_ConAnchorObjRotational::~SIM_ConAnchorObjRotational() {}

bool
SIM_ConAnchorObjRotational::getNeedsInitSubclass() const
{
    return !getReferencedObject(getEngine().getSimulationTime());
}

void
SIM_ConAnchorObjRotational::initAnchorSubclass(const SIM_Object *object)
{
    // The reference is set before the conversion, so that a subclass can already look the object
    // up while converting.
    setReferencedObject(object);
    if (!getOptions().getOptionB("useworldspacepos"))
        return;
    initParmsFromWorldSpacePosition(getOptions().getOptionV3("worldspacepos"), object);
    // Cleared once used, so that a later initialisation does not overwrite the converted options.
    getOptions().setOptionB("useworldspacepos", false);
}

bool
SIM_ConAnchorObjRotational::getObjectSpecificationSubclass(UT_String &spec) const
{
    getOptions().getOptionS("object", spec);
    return true;
}

UT_Vector3
SIM_ConAnchorObjRotational::getAngularVelocitySubclass(const SIM_Time &t) const
{
    const SIM_Object *object = getReferencedObject(t);
    // The angular velocity lives in the object's position data, and only if that is a SIM_Motion;
    // otherwise the result is zero.
    const SIM_Motion *motion =
        object ? static_cast<const SIM_Motion *>(
                     castConstPointerToType(object->getPosition(), "SIM_Motion"))
               : nullptr;
    if (!motion)
        return UT_Vector3(0, 0, 0);
    UT_Vector3 w = motion->getOptions().getOptionV3("angvel");
    // The option is in degrees per second: 180 becomes about 3.1416.
    w.degToRad();
    return w;
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConAnchorObjRotational, SIM_ConAnchorRotational)
