#ifndef IGES_ENTITYNAMEPROPERTY_H
#define IGES_ENTITYNAMEPROPERTY_H

#include "IGES_EntityProperty.h"

class GB_Group;

// Name property (type 406 form 15): its entities join the primitive group of the name.
class IGES_EntityNameProperty : public IGES_EntityProperty
{
public:
    explicit IGES_EntityNameProperty(IGES_File *file);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    int applyToPrimitive(GU_Detail *gdp, GEO_Primitive *prim) override;
    const char *getName() const { return myName.nonNullBuffer(); }

private:
    UT_String myName;
    GB_Group *myGroup = nullptr;
};

#endif
