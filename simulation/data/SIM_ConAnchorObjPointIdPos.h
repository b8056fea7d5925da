#ifndef SIM_CONANCHOROBJPOINTIDPOS_H
#define SIM_CONANCHOROBJPOINTIDPOS_H

#include "SIM_ConAnchorObjPointPos.h"

// The point chosen by the value "pointid" of its integer attribute "idattribname".
class SIM_ConAnchorObjPointIdPos : public SIM_ConAnchorObjPointPos
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorObjPointIdPosDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjPointIdPos(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjPointIdPos() override;

    // The point by its "id" attribute, and set by number through its id.
    int getPointSubclass() const override;
    void setPointSubclass(int ptnum) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorObjPointIdPos)
};

#endif
