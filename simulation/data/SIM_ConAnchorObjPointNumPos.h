#ifndef SIM_CONANCHOROBJPOINTNUMPOS_H
#define SIM_CONANCHOROBJPOINTNUMPOS_H

#include "SIM_ConAnchorObjPointPos.h"

// The point chosen by its number "pointnum".
class SIM_ConAnchorObjPointNumPos : public SIM_ConAnchorObjPointPos
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorObjPointNumPosDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjPointNumPos(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjPointNumPos() override;

    // The point by its number ("pointnum"), read and set.
    int getPointSubclass() const override;
    void setPointSubclass(int ptnum) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorObjPointNumPos)
};

#endif
