#ifndef RBD_VISUALIZATION_H
#define RBD_VISUALIZATION_H

// The guide of a rigid object's recorded contacts: switches on the base's
// drawing of the object's impacts, as vectors and with substep impacts,
// in the colour and size of its guide options.

#include "SIM_DataUtils.h"
#include "SIM_Visualization.h"

class RBD_Visualization : public SIM_Visualization
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getVisualizationDopDescription();

protected:
    // Made and destroyed by the data factory only.
    explicit RBD_Visualization(const SIM_DataFactory *factory);
    ~RBD_Visualization() override;

    // Read the guide options of the build in progress; outside a build, and
    // for options that are absent, the parameter defaults.
    bool getShowImpacts() const override;
    UT_Vector3 getImpactColor() const override;
    fpreal32 getImpactScale() const override;
    bool getImpactShowAsVector() const override { return true; }
    bool getShowSubstepImpacts() const override { return true; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(RBD_Visualization)
};

#endif
