#ifndef SIM_CONANCHOROBJPOINTIDROT_H
#define SIM_CONANCHOROBJPOINTIDROT_H

#include "SIM_ConAnchorObjPointRot.h"

// The point chosen by the value "pointid" of its integer attribute "idattribname".
class SIM_ConAnchorObjPointIdRot : public SIM_ConAnchorObjPointRot
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorObjPointIdRotDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjPointIdRot(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjPointIdRot() override;

    // The point by its "id" attribute, and set by number through its id.
    int getPointSubclass() const override;
    void setPointSubclass(int ptnum) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorObjPointIdRot)
};

#endif
