#ifndef SIM_MASKFIELD_H
#define SIM_MASKFIELD_H

// A noise whose value comes from the scalar and vector fields directly
// below it: their values scaled, or, treated as signed distances, 1 inside
// and 0 outside.  The raw mask lies in [0, 1] and getNoise maps it onto
// [minvalue, maxvalue].

#include "SIM_Noise.h"

// The mask of one field value.
float simCalcMask(float value, bool invert, float offset, float scale, bool treatAsSDF);

class SIM_MaskField : public SIM_Noise
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getMaskFieldDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_MaskField(const SIM_DataFactory *factory);
    ~SIM_MaskField() override;

    // SIM_Noise's hooks: values in [0, 1]; the product of the masks of the scalar fields at
    // pos (m) (for a vector, of each component of the vector fields too), 1 without fields.
    void getNoiseLimitsSubclass(float &lo, float &hi) const override;
    float getNoiseSubclass(const UT_Vector3 &pos) const override;
    void getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &value) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_MaskField)
};

#endif
