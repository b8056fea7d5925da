#ifndef SIM_CONANCHOROBJPOINTNUMROT_H
#define SIM_CONANCHOROBJPOINTNUMROT_H

#include "SIM_ConAnchorObjPointRot.h"

// The point chosen by its number "pointnum".
class SIM_ConAnchorObjPointNumRot : public SIM_ConAnchorObjPointRot
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorObjPointNumRotDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjPointNumRot(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjPointNumRot() override;

    // The point by its number ("pointnum"), read and set.
    int getPointSubclass() const override;
    void setPointSubclass(int ptnum) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorObjPointNumRot)
};

#endif
