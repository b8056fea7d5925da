#ifndef SIM_CONRELNONE_H
#define SIM_CONRELNONE_H

#include "SIM_ConRel.h"

// No link between the anchors; keeps the distance the solver measured and
// draws no line (the anchors still draw theirs).
class SIM_ConRelNone : public SIM_ConRel
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConRelNoneDopDescription();

    // Draws no link.
    void buildConRelGuideSpatial(const GU_DetailHandle &, const SIM_Options &,
                                 const UT_Vector3 &, const UT_Vector3 &) const override
    {
    }

protected:
    // Made by the data factory only.
    explicit SIM_ConRelNone(const SIM_DataFactory *factory);
    ~SIM_ConRelNone() override;

    // Keeps the distance (m or rad) the solver recorded, in single precision.
    void setStateDistanceSubclass(fpreal64 d) override { myStateDistance = (fpreal32)d; }
    fpreal64 getStateDistanceSubclass() const override { return myStateDistance; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConRelNone)

    // The recorded distance (m or rad).
    fpreal32 myStateDistance;
};

#endif
