/*
 * Opposes motion with a force and a torque proportional to linear and angular velocity. The point
 * hook computes both, the circle hook scales its result, and the Jacobian hook gives the point
 * formula's derivative by velocity. The point and Jacobian hooks read the same options separately,
 * so a change to one formula needs the matching change in the other.
 */
#include "SIM_ForceDrag.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "UT_DMatrix3.h"
#include "UT_Matrix.h"

#include <cmath>

SIM_ForceDrag::SIM_ForceDrag(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceDrag::~SIM_ForceDrag() {}

void
SIM_ForceDrag::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                const fpreal32 mass, UT_Vector3 &force, UT_Vector3 &torque) const
{
    force = velocity;
    torque = angvel;
    // Multiplying by the mass makes the acceleration independent of it: velocity 3 and
    // "forcescale" 0.5 give force -3 at mass 2 and -6 at mass 4, an acceleration of -1.5 both
    // times. The torque takes no such factor.
    if (getOptions().getOptionB("ignoremass"))
        force *= mass;
    applyNoise(position, force, torque);
    force *= -(fpreal32)getOptions().getOptionF("forcescale");
    torque *= -(fpreal32)getOptions().getOptionF("torquescale");
}

void
SIM_ForceDrag::getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                        const UT_Vector3 &normal, const fpreal32 radius,
                                        const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                        const fpreal32 mass, UT_Vector3 &force,
                                        UT_Vector3 &torque) const
{
    getForce(object, position, velocity, angvel, mass, force, torque);
    const fpreal32 area = (fpreal32)((fpreal64)radius * (fpreal64)radius * M_PI);
    fpreal32 scale = area;
    // A normal of no length has no facing: the bare area.
    if (!normal.equalZero())
    {
        UT_Vector3 n = normal;
        n.normalize();
        // The force already grows with velocity, so head-on drag grows with its square. Radius 1,
        // normal (0, 0, 2) and velocity (3, 0, 4) give 3.1416 * 4, about 12.57; motion within the
        // disc's plane gives 0.
        scale = area * std::fabs(n.dot(velocity));
    }
    force *= scale;
    torque *= scale;
}

void
SIM_ForceDrag::getForceJacobianSubclass(const SIM_Object &, const UT_Vector3 &, const UT_Vector3 &,
                                        const UT_Vector3 &, const fpreal32 mass, UT_Matrix &,
                                        UT_Matrix &dfdv) const
{
    fpreal64 f = -getOptions().getOptionF("forcescale");
    if (getOptions().getOptionB("ignoremass"))
        f *= mass;
    const fpreal64 t = -getOptions().getOptionF("torquescale");
    // Force by linear velocity, then torque by angular velocity; the remaining entries keep the
    // zeros set by getForceJacobian.
    dfdv.setSubmatrix3(1, 1, UT_DMatrix3(f));
    dfdv.setSubmatrix3(4, 4, UT_DMatrix3(t));
}

const SIM_DopDescription *
SIM_ForceDrag::getForceDragDopDescription()
{
    // Static because the template below holds its address; the token must match the option name
    // the hooks read.
    static PRM_Name theIgnoreMassName("ignoremass", "Ignore Mass");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &theIgnoreMassName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMforcescaleName, PRMoneDefaults, nullptr,
                     &PRMnonNegativeRange, nullptr, &PRM_SpareData::unitsDrag),
        PRM_Template(PRM_FLT_J, 1, &SIMtorquescaleName, PRMoneDefaults, nullptr,
                     &PRMnonNegativeRange, nullptr, &PRM_SpareData::unitsAngDrag),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "drag", "Drag Force", "Forces/Drag",
                                             "SIM_ForceDrag", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceDrag, SIM_Force, "Drag Force", getForceDragDopDescription())
