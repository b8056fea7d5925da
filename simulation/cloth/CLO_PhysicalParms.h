#ifndef CLO_PHYSICALPARMS_H
#define CLO_PHYSICALPARMS_H

// Cloth physical parameters: area density, thickness, friction and
// dynamic friction scale.

#include "SIM_PhysicalParms.h"

class CLO_PhysicalParms : public SIM_PhysicalParms
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getPhysicalParmsDopDescription();

protected:
    // Made by the data factory only.
    explicit CLO_PhysicalParms(const SIM_DataFactory *factory);
    ~CLO_PhysicalParms() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(CLO_PhysicalParms)
};

#endif
