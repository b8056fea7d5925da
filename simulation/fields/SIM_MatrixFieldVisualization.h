#ifndef SIM_MATRIXFIELDVISUALIZATION_H
#define SIM_MATRIXFIELDVISUALIZATION_H

// The guide of a matrix field it is attached under: the nine component
// volumes, or a plane slice or iso-surface of the matrix norm.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_BoundingBox.h"

class SIM_MatrixField;

class SIM_MatrixFieldVisualization : public SIM_Data, public SIM_OptionsUser
{
public:
    // The norm at the position minus the iso value; 1 outside the box.
    static fpreal32 pointDensity(const UT_Vector3 &pos);

    static const SIM_DopDescription *getMatrixFieldVisualizationDopDescription();

protected:
    explicit SIM_MatrixFieldVisualization(const SIM_DataFactory *factory);
    ~SIM_MatrixFieldVisualization() override;

    void initializeSubclass() override;
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    SIM_DECLARE_DATATYPE(SIM_MatrixFieldVisualization)

    const SIM_MatrixField *visualizedField;

    static const SIM_MatrixField *theCurrentField;
    static float theCurrentIso;
    static UT_BoundingBox theCurrentBBox;
};

#endif
