#ifndef SIM_FORCEFAN_H
#define SIM_FORCEFAN_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// Blows away from "t" inside a cone about "direction": "flux" over the
// squared distance, cut off beyond "maxdistance" and outside the cone,
// fading out over a band along the cone's rim.  Over a circle it acts on
// the area facing the fan's axis.  Its guide is a cone.
class SIM_ForceFan : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceFanDopDescription();

    // Half of "coneangle", held to 0 .. 90 degrees, in radians.
    fpreal32 getAdjustedConeAngle() const;
    // The half-angle of full strength inside the cone of half-angle cone:
    // cone less half of "falloffangle", never negative; radians.
    fpreal32 getAdjustedFalloffAngle(fpreal32 cone) const;

protected:
    explicit SIM_ForceFan(const SIM_DataFactory *factory);
    ~SIM_ForceFan() override;

    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const override;
    void getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const UT_Vector3 &normal, const fpreal32 radius,
                                  const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                  const fpreal32 mass, UT_Vector3 &force,
                                  UT_Vector3 &torque) const override;

    // One cone shared by every fan, each placing it by its transform.
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    SIM_DECLARE_DATATYPE(SIM_ForceFan)
};

#endif
