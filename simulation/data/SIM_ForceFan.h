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
    // Made by the data factory only.
    explicit SIM_ForceFan(const SIM_DataFactory *factory);
    ~SIM_ForceFan() override;

    // The fan's push at a point inside its cone from "t" (m) along "direction": "flux" (N/m^2)
    // over the squared distance (at least 0.1 m), faded across the "falloffangle" band; zero
    // outside the cone or beyond "maxdistance" (m).
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const override;
    // The same times the circle's area (m^2) facing the fan (the whole area without a normal).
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

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceFan)
};

#endif
