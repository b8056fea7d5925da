#ifndef SIM_CONRELHARD_H
#define SIM_CONRELHARD_H

#include "SIM_ConRel.h"

// The two anchors must coincide; keeps the force the solver needed.
class SIM_ConRelHard : public SIM_ConRel
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConRelHardDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConRelHard(const SIM_DataFactory *factory);
    ~SIM_ConRelHard() override;

    // Keeps the force (N or N m) the solver recorded, in single precision.
    void setStateForceSubclass(fpreal64 force) override { myStateForce = (fpreal32)force; }
    fpreal64 getStateForceSubclass() const override { return myStateForce; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConRelHard)

    // The recorded force (N or N m).
    fpreal32 myStateForce;
};

#endif
