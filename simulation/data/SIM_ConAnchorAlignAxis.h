#ifndef SIM_CONANCHORALIGNAXIS_H
#define SIM_CONANCHORALIGNAXIS_H

#include "SIM_ConAnchorRotational.h"

class SIM_ConAnchorSpatial;

// A rotational anchor that turns "objectaxis" onto the line from its first
// to its second positional sub-anchor.
class SIM_ConAnchorAlignAxis : public SIM_ConAnchorRotational
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorAlignAxisDopDescription();

    // The first and second direct sub-data that are positional anchors;
    // each out pointer is set only when that anchor exists.
    void getPositions(SIM_ConAnchorSpatial **a, SIM_ConAnchorSpatial **b);
    void getConstPositions(const SIM_ConAnchorSpatial **a, const SIM_ConAnchorSpatial **b) const;

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorAlignAxis(const SIM_DataFactory *factory);
    ~SIM_ConAnchorAlignAxis() override;

    // Initialised when both position anchors are; initialising passes to both.
    bool getNeedsInitSubclass() const override;
    void initAnchorSubclass(const SIM_Object *object) override;
    // The rotation that turns "objectaxis" onto the line from the first position to the second at
    // t (s) (the identity without both or for a zero length); no angular velocity.
    UT_Quaternion getOrientationSubclass(const SIM_Time &t) const override;
    UT_Vector3 getAngularVelocitySubclass(const SIM_Time &t) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorAlignAxis)
};

#endif
