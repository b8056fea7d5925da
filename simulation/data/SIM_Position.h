#ifndef SIM_POSITION_H
#define SIM_POSITION_H

// An object's position, pivot and rotation (options t, p, r in degrees).

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"

class SIM_Position : public SIM_Data, public SIM_OptionsUser
{
public:
    void getTransform(UT_DMatrix4 &xform) const;
    void getInverseTransform(UT_DMatrix4 &xform) const;
    void getOrientation(UT_Quaternion &q) const;

    static const SIM_DopDescription *getPositionDopDescription();

protected:
    explicit SIM_Position(const SIM_DataFactory *factory);
    ~SIM_Position() override;

    SIM_DECLARE_DATATYPE(SIM_Position)
};

#endif
