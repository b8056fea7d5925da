#ifndef WIRE_VISUALIZATION_H
#define WIRE_VISUALIZATION_H

// The guide of a wire object: the force and torque attributes the wire
// solver wrote, each point's orientation axes and the impacts, chosen by
// guide options.

#include "SIM_DataUtils.h"
#include "SIM_Visualization.h"

class WIRE_Visualization : public SIM_Visualization
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getVisualizationDopDescription();

    // Guide-option readers; valid during a guide build.
    bool isEnabled(const char *key) const;
    fpreal32 getForceScale() const;

    void getPointVectorAttribs(simVisualizationItemArray &items, fpreal32 &scale) const override;
    void getPointQuaternionAttribs(simVisualizationItemArray &items, UT_Vector3Array &axes,
                                   fpreal32 &scale) const override;
    bool getShowImpacts() const override;
    UT_Vector3 getImpactColor() const override;
    fpreal32 getImpactScale() const override;
    bool getShowSubstepImpacts() const override;

protected:
    explicit WIRE_Visualization(const SIM_DataFactory *factory);
    ~WIRE_Visualization() override;

private:
    UT_Vector3 colorOption(const char *key, const UT_Vector3 &def) const;
    void getPointVectorAttrib(simVisualizationItemArray &items, const char *toggle,
                              const char *attrib, const char *color,
                              const UT_Vector3 &def) const;
    void wireAddAxis(int offset, simVisualizationItemArray &items, const char *color,
                     const UT_Vector3 &def) const;

    SIM_DECLARE_DATATYPE(WIRE_Visualization)
};

#endif
