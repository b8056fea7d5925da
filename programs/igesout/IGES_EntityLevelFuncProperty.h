/*
 * Ties a name read from the file to a primitive group that primitives can join.
 */
#ifndef IGES_ENTITYLEVELFUNCPROPERTY_H
#define IGES_ENTITYLEVELFUNCPROPERTY_H

#include "IGES_EntityProperty.h"

class GB_Group;

// Level-function property (type 406 form 3): a primitive group named by the function description.
class IGES_EntityLevelFuncProperty : public IGES_EntityProperty
{
public:
    explicit IGES_EntityLevelFuncProperty(IGES_File *file);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    int applyToPrimitive(GU_Detail *gdp, GEO_Primitive *prim) override;
    const char *getName() const { return myName.nonNullBuffer(); }

private:
    // Holds the name after forceValidVariableName(), so it can differ from the text in the file.
    UT_String myName;
    int myFunctionCode = 0;
    // Null until buildGeometry() has run.
    GB_Group *myGroup = nullptr;
};

#endif
