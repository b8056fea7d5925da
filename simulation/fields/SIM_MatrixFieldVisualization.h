#ifndef SIM_MATRIXFIELDVISUALIZATION_H
#define SIM_MATRIXFIELDVISUALIZATION_H

// The guide of a matrix field it is attached under: the nine component
// volumes, or a plane slice or iso-surface of the matrix norm.

#include "SIM_FieldVisualization.h"
#include "UT_BoundingBox.h"

class SIM_MatrixField;

class SIM_MatrixFieldVisualization : public SIM_FieldVisualization
{
public:
    // The norm at the position minus the iso value; 1 outside the box.
    static fpreal32 pointDensity(const UT_Vector3 &pos);

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getMatrixFieldVisualizationDopDescription();

protected:
    explicit SIM_MatrixFieldVisualization(const SIM_DataFactory *factory);
    ~SIM_MatrixFieldVisualization() override = default;

    bool getGuideField(const SIM_RootData &root, const SIM_Options &options,
                       GuideField &field) const override;

    SIM_DECLARE_DATATYPE(SIM_MatrixFieldVisualization)

    // The field drawn; null before the representation is set up.
    const SIM_MatrixField *getField() const
    {
        return static_cast<const SIM_MatrixField *>(getVisualizedField());
    }

    static inline const SIM_MatrixField *theCurrentField = nullptr;
    static inline float theCurrentIso = 0.0f;
    static inline UT_BoundingBox theCurrentBBox;
};

#endif
