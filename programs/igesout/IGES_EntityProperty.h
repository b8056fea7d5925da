#ifndef IGES_ENTITYPROPERTY_H
#define IGES_ENTITYPROPERTY_H

#include "IGES_Entity.h"

// Property (type 406) of a form the converter does not use: it does
// nothing. The name and level-function forms derive from it.
class IGES_EntityProperty : public IGES_Entity
{
public:
    explicit IGES_EntityProperty(IGES_File *file);
    bool isProperty() const override { return true; }
    virtual int applyToPrimitive(GU_Detail *gdp, GEO_Primitive *prim);
    int applyToLevel(GU_Detail *gdp);

    bool myReferenced = false;
};

#endif
