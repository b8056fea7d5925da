#ifndef SIM_INDEXFIELDVISUALIZATION_H
#define SIM_INDEXFIELDVISUALIZATION_H

// The guide of an index field it is attached under: a plane slice with a
// colour per index, or the closed hull of the voxels holding one index.

#include "SIM_FieldVisualization.h"
#include "UT_BoundingBox.h"

class SIM_IndexField;

class SIM_IndexFieldVisualization : public SIM_FieldVisualization
{
public:
    // -1 where the index is the one looked for, +1 elsewhere (swapped when
    // inverted); 1 outside the box.
    static fpreal32 pointDensity(const UT_Vector3 &pos);

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getIndexFieldVisualizationDopDescription();

protected:
    explicit SIM_IndexFieldVisualization(const SIM_DataFactory *factory);
    ~SIM_IndexFieldVisualization() override = default;

    bool getGuideField(const SIM_RootData &root, const SIM_Options &options,
                       GuideField &field) const override;

    SIM_DECLARE_DATATYPE(SIM_IndexFieldVisualization)

    // The field drawn; null before the representation is set up.
    const SIM_IndexField *getField() const
    {
        return static_cast<const SIM_IndexField *>(getVisualizedField());
    }

    static inline const SIM_IndexField *theCurrentField = nullptr;
    static inline int64 theCurrentIso = 0;
    static inline bool theInvertGuide = false;
    static inline UT_BoundingBox theCurrentBBox;
};

#endif
