#ifndef SIM_CONANCHOROBJROTATIONAL_H
#define SIM_CONANCHOROBJROTATIONAL_H

#include "SIM_ConAnchorRotational.h"

// A rotational anchor on the object that its "object" pattern names; it
// turns with the object's motion.
class SIM_ConAnchorObjRotational : public SIM_ConAnchorRotational
{
public:
    // Sets the options so that the anchor sits at the world position (m) on the object.
    void initParmsFromWorldSpacePosition(const UT_Vector3 &pos, const SIM_Object *object)
    {
        initParmsFromWorldSpacePositionSubclass(pos, object);
    }

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjRotational(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjRotational() override;

    // Needs initialising until its object is found; initialising takes the object and, with
    // "useworldspacepos", the world position; the object pattern is "object" (always true).
    bool getNeedsInitSubclass() const override;
    void initAnchorSubclass(const SIM_Object *object) override;
    bool getObjectSpecificationSubclass(UT_String &spec) const override;
    // The object's motion "angvel" in radians per second.
    UT_Vector3 getAngularVelocitySubclass(const SIM_Time &t) const override;

    // Turns a world position (m) into the anchor's own parameters, as each kind names them.
    virtual void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                         const SIM_Object *object) = 0;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConAnchorObjRotational)
};

#endif
