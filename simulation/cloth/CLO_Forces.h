#ifndef CLO_FORCES_H
#define CLO_FORCES_H

// The force model of a cloth object ("ClothForces"): adds the object's
// internal forces and their derivatives into a shared output.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_Vector2Array.h"

class CLO_Forces_Output;
class CLO_GeometryHandle;
class CLO_Vector;

class CLO_Forces : public SIM_Data, public SIM_OptionsUser
{
public:
    // Adds the forces (N) of object obj (positions x, m; material coordinates
    // uv, m, at 3 p + i for vertex i of primitive p; velocities v, m/s); with
    // energy the energies (J) go to the merged geometry's attributes.
    virtual void calcSubclass(CLO_Forces_Output &out, CLO_GeometryHandle &handle, int obj,
                              const CLO_Vector &x, const UT_Vector2Array &uv,
                              const CLO_Vector &v, bool energy) const = 0;

protected:
    // Made by the data factory only.
    explicit CLO_Forces(const SIM_DataFactory *factory);
    ~CLO_Forces() override;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(CLO_Forces)
};

#endif
