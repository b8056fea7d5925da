#ifndef SIM_CONANCHOROBJSPATIAL_H
#define SIM_CONANCHOROBJSPATIAL_H

#include "SIM_ConAnchorSpatial.h"

// A positional anchor on the object that its "object" pattern names.
class SIM_ConAnchorObjSpatial : public SIM_ConAnchorSpatial
{
public:
    // Any component of "offset" outside [-1e-5, 1e-5].
    bool hasOffset() const;

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjSpatial(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjSpatial() override;

    // Needs initialising until its object is found (or while "useworldspacepos" is on);
    // initialising takes the object before the world position; the object pattern is "object"
    // (always true).
    bool getNeedsInitSubclass() const override;
    void initAnchorSubclass(const SIM_Object *object) override;
    bool getObjectSpecificationSubclass(UT_String &spec) const override;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConAnchorObjSpatial)
};

#endif
