#ifndef SIM_SCALARFIELDVISUALIZATION_H
#define SIM_SCALARFIELDVISUALIZATION_H

// The guide of a scalar field it is attached under: smoke, a plane slice
// coloured by a ramp, or an iso-surface, with an optional hashed box.

#include "SIM_FieldVisualization.h"
#include "UT_BoundingBox.h"

class GU_Detail;
class SIM_ScalarField;

class SIM_ScalarFieldVisualization : public SIM_FieldVisualization
{
public:
    // The density the iso-surface build polygonises.
    static fpreal32 pointDensity(const UT_Vector3 &pos);
    // The box's 12 edges over its 8 corners, with hash marks at the
    // divisions along the three edges from the minimum corner.  A negative
    // offset leaves that element class uncoloured.
    static void createBoundingBoxGuide(GU_Detail *gdp, const UT_BoundingBox &box, int xdiv,
                                       int ydiv, int zdiv, const UT_Vector3 &color,
                                       int primcoloroffset, int pointcoloroffset);

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getScalarFieldVisualizationDopDescription();

protected:
    explicit SIM_ScalarFieldVisualization(const SIM_DataFactory *factory);
    ~SIM_ScalarFieldVisualization() override = default;

    bool getGuideField(const SIM_RootData &root, const SIM_Options &options,
                       GuideField &field) const override;

    SIM_DECLARE_DATATYPE(SIM_ScalarFieldVisualization)

    // The field drawn; null before the representation is set up.
    const SIM_ScalarField *getField() const
    {
        return static_cast<const SIM_ScalarField *>(getVisualizedField());
    }

    static inline const SIM_ScalarField *theCurrentField = nullptr;
    static inline float theCurrentIso = 0.0f;
    static inline bool theInvertGuide = false;
    static inline UT_BoundingBox theCurrentBBox;
};

#endif
