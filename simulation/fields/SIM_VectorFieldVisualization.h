#ifndef SIM_VECTORFIELDVISUALIZATION_H
#define SIM_VECTORFIELDVISUALIZATION_H

// The guide of a vector field it is attached under: smoke, streamers
// traced from seeds on a plane, or arrows on a grid or per component.

#include "SIM_FieldVisualization.h"
#include "UT_Vector3.h"

class GU_Detail;
class SIM_VectorField;

class SIM_VectorFieldVisualization : public SIM_FieldVisualization
{
public:
    // An open polygon p, p + v and, with barbs, a hook back from the tip.
    static void createVectorGuide(GU_Detail *gdp, const UT_Vector3 &pos, const UT_Vector3 &vec,
                                  int primcoloroffset, const UT_Vector3 &color, bool barbs);
    static UT_Vector3 getColorFromDir(UT_Vector3 dir);

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getVectorFieldVisualizationDopDescription();

protected:
    explicit SIM_VectorFieldVisualization(const SIM_DataFactory *factory);
    ~SIM_VectorFieldVisualization() override;

    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    SIM_DECLARE_DATATYPE(SIM_VectorFieldVisualization)

    void buildStreamers(GU_Detail *gdp, const SIM_Options &options, const int div[3],
                        const UT_Vector3 &color) const;
    void buildArrows(GU_Detail *gdp, const SIM_Options &options, const int div[3],
                     const UT_Vector3 &color) const;

    // The field drawn; null before the representation is set up.
    const SIM_VectorField *getField() const
    {
        return static_cast<const SIM_VectorField *>(getVisualizedField());
    }
};

#endif
