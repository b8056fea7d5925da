#ifndef WIRE_PHYSICALPARMS_H
#define WIRE_PHYSICALPARMS_H

// Width, density, mass and contact properties of a wire object, kept as
// options: computemass, density, mass, width, bounce, friction,
// dynamicfriction.

#include "SIM_PhysicalParms.h"

// Kept under the wire object as "PhysicalParms"; width in m, density in kg/m^3, mass in kg.
class WIRE_PhysicalParms : public SIM_PhysicalParms
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getPhysicalParmsDopDescription();

protected:
    // Made by the data factory only.
    explicit WIRE_PhysicalParms(const SIM_DataFactory *factory);
    ~WIRE_PhysicalParms() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(WIRE_PhysicalParms)
};

#endif
