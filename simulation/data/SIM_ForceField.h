#ifndef SIM_FORCEFIELD_H
#define SIM_FORCEFIELD_H

// A force field from attached data: the force and torque attributes of the
// geometry point nearest to the sample (within "maxdistance" when
// "usemaxdistance" is on), plus the gradient of a scalar field and the
// value of a vector field.  With "treataswind" the field is a wind
// velocity and the force the relative velocity, acting on the area that
// faces the wind.
#include "SIM_Force.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix4.h"

class GB_AttributeDict;

class SIM_ForceField : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceFieldDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceField(const SIM_DataFactory *factory);
    ~SIM_ForceField() override;

    // The force (N) and torque (N m) attributes of the field geometry's point nearest the
    // position (within "maxdistance", m, when used), turned into world space; zero without one.
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                          const fpreal32 mass, UT_Vector3 &force,
                          UT_Vector3 &torque) const override;
    // The same times the circle's area (m^2), facing the force with "treataswind".
    void getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const UT_Vector3 &normal, const fpreal32 radius,
                                  const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                  const fpreal32 mass, UT_Vector3 &force,
                                  UT_Vector3 &torque) const override;
    // Sampled once per object as wind ("treataswind"), else per point.
    int getOptimalForceSamplingSubclass() const override;

    // The guide: the field's points with their force and torque lines ("guidecolorf",
    // "guidecolort"), one geometry for the first root shown.
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    // The frame of the force (its position sub-data) and its inverse;
    // identity without one.
    void getPositionTransform(UT_DMatrix4 &xform) const;
    void getPositionInverseTransform(UT_DMatrix4 &xform) const;
    // Offsets of the force and torque point attributes (3 floats, stored
    // as floats or as a vector); -1 for a missing one.
    void getAttribOffsets(const GB_AttributeDict &dict, int &forceoff, int &torqueoff) const;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceField)
};

#endif
