#ifndef WIRE_VISUALIZATION_H
#define WIRE_VISUALIZATION_H

// The guide of a wire object: the force and torque attributes the wire
// solver wrote, each point's orientation axes and the impacts, chosen by
// guide options.

#include "SIM_DataUtils.h"
#include "SIM_Visualization.h"

// Kept under the wire object as "Visualization"; guide options only.
class WIRE_Visualization : public SIM_Visualization
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getVisualizationDopDescription();

    // Guide-option readers; valid during a guide build.
    // Whether the guide toggle key is on; valid during a guide build.
    bool isEnabled(const char *key) const;
    // The guide length (m) per N of the force arrows ("forcescale", default 0.1).
    fpreal32 getForceScale() const;

    // The force and torque attributes shown, with their colours, and their length scale.
    void getPointVectorAttribs(simVisualizationItemArray &items, fpreal32 &scale) const override;
    // The orientation axes shown (X, Y, Z of "orient") and their length (m).
    void getPointQuaternionAttribs(simVisualizationItemArray &items, UT_Vector3Array &axes,
                                   fpreal32 &scale) const override;
    // Whether the impacts are drawn, in getImpactColor, getImpactScale (m per N s) long.
    bool getShowImpacts() const override;
    // The colour of the impact arrows.
    UT_Vector3 getImpactColor() const override;
    // The length of an impact arrow per unit impulse (m per N s).
    fpreal32 getImpactScale() const override;
    // Whether the impacts of every substep are drawn, not only the last one's.
    bool getShowSubstepImpacts() const override;

protected:
    // Made by the data factory only.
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
