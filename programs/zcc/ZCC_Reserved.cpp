/*
 * Tests names against a fixed word list and against the parameter list of one operator family. The
 * second test works only after reservedParameters has run, and uses the family of its latest call.
 */
#include "ZCC_Reserved.h"

#include <OP_Operator.h>
#include <UT_StringArray.h>

#include <cstring>

namespace
{
bool theFirstCall = true;
const UT_StringArray *theKept = nullptr;
const char *const theWords[] = {"color", "point", "normal", "vector2", "char",
                                "struct", "typedef", "union"};
}

const char *
operatorFamily(int type)
{
    switch (type)
    {
    case 256: return "Chop";
    case 1024: return "Pop";
    case 2048: return "Sop";
    case 4096: return "Cop2";
    // Any type value without a case of its own lands here.
    default: return "Shop";
    }
}

const UT_StringArray &
reservedParameters(int type)
{
    if (theFirstCall)
    {
        // Cleared before registering, so the registrations run once per process.
        theFirstCall = false;
        POPregisterReservedParameters(true);
        SOPregisterReservedParameters(true);
        COP2registerReservedParameters(true);
        CHOPregisterReservedParameters(true);
        SHOPregisterReservedParameters();
    }
    theKept = &OP_Operator::getReservedParameters(operatorFamily(type));
    return *theKept;
}

bool
isReservedWord(const char *name)
{
    if (!name)
        return false;
    for (const char *w : theWords)
        if (!strcmp(w, name))
            return true;
    return false;
}

int
checkReservedName(const char *name)
{
    // Tested first, so a name found in both lists yields 1.
    if (isReservedWord(name))
        return 1;
    if (name && theKept && theKept->find(name) >= 0)
        return 2;
    return 0;
}

void
reservedNameHook()
{
}
