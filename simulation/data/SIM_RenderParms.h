#ifndef SIM_RENDERPARMS_H
#define SIM_RENDERPARMS_H

// How an object is displayed and rendered: a material path and two
// switches, read by the host.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_RenderParms : public SIM_Data, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getRenderParmsDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_RenderParms(const SIM_DataFactory *factory);
    ~SIM_RenderParms() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RenderParms)
};

#endif
