#ifndef SIM_FORCEMAGNET_H
#define SIM_FORCEMAGNET_H

// A force shaped by the metaballs of the attached geometry: along the
// gradient of their summed field, as strong as the field value there,
// times "forcescale" (negative to reverse).
#include "SIM_Force.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix4.h"

class SIM_ForceMagnet : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceMagnetDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceMagnet(const SIM_DataFactory *factory);
    ~SIM_ForceMagnet() override;

    // The force along the gradient of the geometry's metaball field at the position, as long as
    // the field's density there, times "forcescale", with noise (zero without a field).
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                          const fpreal32 mass, UT_Vector3 &force,
                          UT_Vector3 &torque) const override;

    // The guide: the metaballs again, weighted by |"forcescale"|, one geometry for the first root
    // shown.
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    // Geometry transform followed by the force's position; and the inverse.
    void getGeometryToWorldTransform(UT_DMatrix4 &xform) const;
    void getWorldToGeometryTransform(UT_DMatrix4 &xform) const;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceMagnet)
};

#endif
