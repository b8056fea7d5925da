#ifndef SIM_POSITIONSIMPLE_H
#define SIM_POSITIONSIMPLE_H

// A position kept in options: translation t, pivot p (object space) and
// orientation orient.  An Euler rotation r (degrees) is accepted on input
// and turned into orient as soon as it arrives.

#include "SIM_OptionsUser.h"
#include "SIM_Position.h"

class SIM_PositionSimple : public SIM_Position, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getPositionSimpleDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_PositionSimple(const SIM_DataFactory *factory);
    ~SIM_PositionSimple() override;

    // SIM_Position's hooks from "t" (m), "p" pivot (m) and "orient": the transform and its
    // inverse, the orientation, the position, points (m) carried into and out of the frame; a
    // change of "r" (degrees) sets "orient" and drops "r".
    void getTransformSubclass(UT_DMatrix4 &xform) const override;
    void getInverseTransformSubclass(UT_DMatrix4 &xform) const override;
    void getOrientationSubclass(UT_Quaternion &q) const override;
    void getPositionSubclass(UT_Vector3 &p) const override;
    UT_Vector3 selfToWorldSubclass(const UT_Vector3 &p) const override;
    UT_Vector3 worldToSelfSubclass(const UT_Vector3 &p) const override;
    void optionChangedSubclass(const char *name) override;
    // The type's defaults with "r" already turned into "orient", made once.
    void initializeSubclass() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_PositionSimple)
};

#endif
