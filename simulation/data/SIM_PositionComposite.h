#ifndef SIM_POSITIONCOMPOSITE_H
#define SIM_POSITIONCOMPOSITE_H

// A position made of the positions directly beneath it, combined by the
// option poscompositeop: "first", "inorder", "reverse" or "blend"; any
// other value gives the identity.

#include "SIM_OptionsUser.h"
#include "SIM_Position.h"

class SIM_PositionComposite : public SIM_Position, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getPositionCompositeDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_PositionComposite(const SIM_DataFactory *factory);
    ~SIM_PositionComposite() override;

    // Its position sub-data combined by "poscompositeop": the first, the product in order or
    // reversed, or a blend (the identity without any).
    void getTransformSubclass(UT_DMatrix4 &xform) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_PositionComposite)
};

#endif
