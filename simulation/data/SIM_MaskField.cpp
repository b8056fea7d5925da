/*
 * Computes noise as a product of masks taken from the fields directly below the data. Each query
 * reads the options into a simMaskOptions, collects fields by type name, samples them at the
 * position and passes each sample through simCalcMask. Both forms start from 1, so a field whose
 * mask is 0 zeroes the scalar result or, for a vector field, the matching component.
 */
#include "SIM_MaskField.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

// As a signed distance, a value at or below offset gives scale and one above it gives 0; invert
// flips the sign before offset is subtracted. With offset 0.1 and scale 1, a value of -0.2 gives d
// = -0.3 and so 1, while inverted it gives d = 0.1 and so 0.
float
simCalcMask(float value, bool invert, float offset, float scale, bool treatAsSDF)
{
    // Plain values use scale alone; invert and offset have no effect on them.
    if (!treatAsSDF)
        return value * scale;
    const float d = (invert ? -value : value) - offset;
    return d > 0.0f ? 0.0f : scale;
}

namespace
{
// Holds the options for one query, so the lookups by name aren't repeated for every sample.
struct simMaskOptions
{
    explicit simMaskOptions(const SIM_Options &o)
        : invert(o.getOptionB("invert")), offset((float)o.getOptionF("offset")),
          scale((float)o.getOptionF("scale")), treatAsSDF(o.getOptionB("treatassdf"))
    {
    }
    float mask(float value) const { return simCalcMask(value, invert, offset, scale, treatAsSDF); }

    bool invert;
    float offset, scale;
    bool treatAsSDF;
};

// The direct sub-data of a type, in sub-data order.
void
simDirectFields(const SIM_Data &data, const char *type, SIM_ConstDataArray &fields)
{
    data.filterConstSubData(fields, nullptr, SIM_DataFilterByType(type), nullptr,
                            SIM_DataFilterNone());
}
} // namespace

SIM_MaskField::SIM_MaskField(const SIM_DataFactory *factory)
    : SIM_Noise(factory)
{
}

SIM_MaskField::~SIM_MaskField() {}

void
SIM_MaskField::getNoiseLimitsSubclass(float &lo, float &hi) const
{
    lo = 0.0f;
    hi = 1.0f;
}

float
SIM_MaskField::getNoiseSubclass(const UT_Vector3 &pos) const
{
    const simMaskOptions o(getOptions());
    SIM_ConstDataArray fields;
    simDirectFields(*this, "SIM_ScalarField", fields);
    float value = 1.0f;
    for (int i = 0; i < (int)fields.entries(); ++i)
        value *= o.mask(static_cast<const SIM_ScalarField *>(
                            SIM_Data::castConstPointerToType(fields(i), "SIM_ScalarField"))
                            ->getValue(pos));
    return value;
}

void
SIM_MaskField::getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &value) const
{
    const simMaskOptions o(getOptions());
    value.assign(1, 1, 1);
    SIM_ConstDataArray scalars, vectors;
    // Scalar masks multiply all three components alike, before the vector fields act on them one
    // by one.
    simDirectFields(*this, "SIM_ScalarField", scalars);
    for (int i = 0; i < (int)scalars.entries(); ++i)
        value *= o.mask(static_cast<const SIM_ScalarField *>(
                            SIM_Data::castConstPointerToType(scalars(i), "SIM_ScalarField"))
                            ->getValue(pos));
    simDirectFields(*this, "SIM_VectorField", vectors);
    for (int i = 0; i < (int)vectors.entries(); ++i)
    {
        const UT_Vector3 v = static_cast<const SIM_VectorField *>(
                                 SIM_Data::castConstPointerToType(vectors(i), "SIM_VectorField"))
                                 ->getValue(pos);
        // With treatassdf on, invert off, offset 0 and scale 1, a sample of (-1, 2, -3) multiplies
        // value by (1, 0, 1).
        for (int c = 0; c < 3; ++c)
            value[c] *= o.mask(v[c]);
    }
}

const SIM_DopDescription *
SIM_MaskField::getMaskFieldDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMtreatassdfName),
        PRM_Template(PRM_TOGGLE, 1, &SIMinvertsignName),
        PRM_Template(PRM_FLT_J, 1, &SIMoffsetName),
        PRM_Template(PRM_FLT_J, 1, &SIMscaleName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMminvalueName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMmaxvalueName, PRMoneDefaults),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "mask", "Mask Field", "MaskField",
                                                   "SIM_MaskField", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_MaskField, SIM_Noise, "Mask Field", getMaskFieldDopDescription())
