#ifndef SIM_PHYSICALPARMS_H
#define SIM_PHYSICALPARMS_H

// Friction, dynamic friction and bounce (coefficients, no unit) and
// temperature of an object.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Property.h"

class SIM_PhysicalParms : public SIM_Data, public SIM_OptionsUser
{
public:
    // The value of a property; 1 for any other code.
    fpreal32 getProperty(const SIM_Property &property) const;

    // Its parameters: "friction", "dynamicfriction", "bounce", "temperature".
    static const SIM_DopDescription *getPhysicalParmsDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_PhysicalParms(const SIM_DataFactory *factory);
    ~SIM_PhysicalParms() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_PhysicalParms)
};

#endif
