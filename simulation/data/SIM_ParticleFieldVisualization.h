#ifndef SIM_PARTICLEFIELDVISUALIZATION_H
#define SIM_PARTICLEFIELDVISUALIZATION_H

// The guide of the geometry data it is attached under: a sphere per point
// or one particle primitive of sprites, sized by "pscale".

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_Geometry;

class SIM_ParticleFieldVisualization : public SIM_Data, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getParticleFieldVisualizationDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ParticleFieldVisualization(const SIM_DataFactory *factory);
    ~SIM_ParticleFieldVisualization() override;

    // SIM_Data's hooks: no field; the guide, one geometry for every root: the field's points as
    // markers of radius "scale" (times "pscale", m) in "color"; derived from the geometry it
    // shows, which it keeps.
    void initializeSubclass() override;
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ParticleFieldVisualization)

    // The geometry shown (not owned; null: none).
    const SIM_Geometry *visualizedField;
};

#endif
