/*
 * Turns the difference in motion between two frames into a force on a body. The old frame is the
 * SIM_Motion found beneath this data, and the new one is the "Position" motion of an object looked
 * up by name on every evaluation. The same local coordinates are carried to world space through
 * each motion, the two point velocities there are subtracted, and the difference becomes a force
 * over one engine step. Noise is added last, in the old frame's axes.
 */
#include "SIM_ForceReferenceFrame.h"

#include "PRM_Name.h"
#include "PRM_Template.h"
#include "SIM_DataFilterByName.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "UT_Quaternion.h"

namespace
{
// The token must stay equal to the option name that getForceSubclass reads.
PRM_Name theNewFrameObjectName("newframeobject", "New frame object");
} // namespace

SIM_ForceReferenceFrame::SIM_ForceReferenceFrame(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceReferenceFrame::~SIM_ForceReferenceFrame() {}

void
SIM_ForceReferenceFrame::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                          const UT_Vector3 &, const UT_Vector3 &,
                                          const fpreal32 mass, UT_Vector3 &force,
                                          UT_Vector3 &torque) const
{
    // Cleared first, so that both early returns below leave a zero force and torque, without
    // noise.
    force.assign(0, 0, 0);
    torque.assign(0, 0, 0);
    const SIM_Motion *oldmotion = static_cast<const SIM_Motion *>(castConstPointerToType(
        getNthConstSubData(nullptr, SIM_DataFilterByType("SIM_Motion"), 0, nullptr,
                           SIM_DataFilterNone()),
        "SIM_Motion"));
    UT_String name;
    getOptions().getOptionS("newframeobject", name);
    const SIM_Object *frameobj =
        getEngine().getNthSimulationObject(SIM_DataFilterByName(name.nonNullBuffer()), 0);
    if (!frameobj)
        return;
    const SIM_Motion *newmotion = static_cast<const SIM_Motion *>(castConstPointerToType(
        frameobj->getNthConstSubData(nullptr, SIM_DataFilterByType("SIM_Motion"), 0, nullptr,
                                     SIM_DataFilterByName("Position")),
        "SIM_Motion"));
    if (!oldmotion || !newmotion)
        return;
    // position is local, so the two world points differ wherever the frames do; each velocity is
    // taken at its own frame's point.
    const UT_Vector3 a = oldmotion->selfToWorld(position);
    const UT_Vector3 b = newmotion->selfToWorld(position);
    const UT_Vector3 dv =
        newmotion->getVelocityAtPosition(b) - oldmotion->getVelocityAtPosition(a);
    const fpreal32 invdt = 1.0f / (fpreal32)getEngine().getTimeStep();
    // With dv (2, 0, 0), mass 3 and a step of 0.5 this is (12, 0, 0); an identity "orient" then
    // makes the result (-12, 0, 0).
    force = dv * mass * invdt;
    const UT_Quaternion q = oldmotion->getOptions().getOptionQ("orient");
    force = -q.rotateInverse(force);
    applyNoise(position, force, torque);
}

const SIM_DopDescription *
SIM_ForceReferenceFrame::getForceReferenceFrameDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theNewFrameObjectName), PRM_Template()};
    static SIM_DopDescription theDescription(true, "referenceframeforce", "Reference Frame Force",
                                             "Forces/ReferenceFrame", "SIM_ForceReferenceFrame",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    theDescription.setDefaultShareData(2);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceReferenceFrame, SIM_Force, "Reference Frame Force",
                       getForceReferenceFrameDopDescription())
