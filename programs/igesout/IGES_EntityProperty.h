#ifndef IGES_ENTITYPROPERTY_H
#define IGES_ENTITYPROPERTY_H

#include "IGES_Entity.h"

class GB_Group;

// Property (type 406) of a form the converter does not use: it does
// nothing. The name and level-function forms derive from it.
class IGES_EntityProperty : public IGES_Entity
{
public:
    explicit IGES_EntityProperty(IGES_File *file);
    bool isProperty() const override { return true; }
    virtual int applyToPrimitive(GU_Detail *gdp, GEO_Primitive *prim);
    int applyToLevel(GU_Detail *gdp);

protected:
    // What the name and level-function forms share: the primitive group
    // of the name, made once; a primitive joins it.
    int buildNamedGroup(GU_Detail *gdp, const UT_String &name, GB_Group *&group);
    int addToNamedGroup(GU_Detail *gdp, GEO_Primitive *prim, GB_Group *group);

public:
    bool myReferenced = false;
};

#endif
