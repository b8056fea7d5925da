#ifndef CLO_VISUALIZATION_H
#define CLO_VISUALIZATION_H

// The guide of a cloth object: the force vectors, energies, impacts and
// contact states that the cloth solver wrote into its geometry, chosen by
// guide options.

#include "SIM_DataUtils.h"
#include "SIM_Visualization.h"

class CLO_Visualization : public SIM_Visualization
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getVisualizationDopDescription();

    // Guide-option readers; valid during a guide build (absent options read
    // as off or their defaults).
    bool isEnabled(const char *name) const;
    fpreal32 getEnergyScale() const;
    bool getShowCollisionState() const;

protected:
    // Made by the data factory only.
    explicit CLO_Visualization(const SIM_DataFactory *factory);
    ~CLO_Visualization() override;

    // SIM_Visualization's hooks: the contact states as point colours after the base's points.
    void renderPointAttribs() const override;
    // The force vectors (N, times scale) and energies (J, times getEnergyScale) the guide
    // options choose, a highlighted edge, and the impacts (shown with "impacts", coloured
    // "impactscolor", scaled "impactsscale" m per N s, not by impulse, the substep's with
    // "impactssubstep").
    void getPointVectorAttribs(simVisualizationItemArray &items, fpreal32 &scale) const override;
    void getPrimFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const override;
    void getEdgeFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const override;
    void highlightEdge(const GEO_PrimPoly *poly, int edge, const UT_Vector3 &color) const override;
    bool getShowImpacts() const override;
    UT_Vector3 getImpactColor() const override;
    fpreal32 getImpactScale() const override;
    bool getImpactScaleByImpulse() const override { return false; }
    bool getShowSubstepImpacts() const override;

private:
    UT_Vector3 colorOption(const char *name, const UT_Vector3 &def) const;
    void getPointVectorAttrib(simVisualizationItemArray &items, const char *toggle,
                              const char *attrib, const char *color,
                              const UT_Vector3 &def) const;
    void getPointVectorAttrib2(simVisualizationItemArray &items, const char *first,
                               const char *second, const char *color,
                               const UT_Vector3 &def) const;
    void getForceDampingVectorAttrib(simVisualizationItemArray &items, const char *toggle,
                                     const char *type, const char *force, const char *damp,
                                     const char *color, const UT_Vector3 &def) const;
    void getPrimFloatAttrib(simVisualizationItemArray &items, const char *toggle,
                            const char *attrib, const char *color, const UT_Vector3 &def) const;

    SIM_DECLARE_DATATYPE(CLO_Visualization)
};

#endif
