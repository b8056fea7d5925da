/*
 * Hands out meta-object ids from a process-wide counter and prints a bounded list of object names.
 */
#include "SIM_MetaObject.h"

#include "SIM_Object.h"
#include "UT_WorkBuffer.h"

int64 SIM_MetaObject::theLastMetaObjectId = 0;

SIM_MetaObject::SIM_MetaObject() : myOrder(-1), myId(theLastMetaObjectId++), myOnStack(false) {}

SIM_MetaObject::~SIM_MetaObject() {}

void
SIM_MetaObject::getObjectList(UT_WorkBuffer &buf, int limit) const
{
    unsigned i = 0;
    for (; i < myObjects.entries(); ++i)
    {
        // Tested before each append, so the last name may run past limit.
        if (buf.length() >= limit)
            break;
        if (!buf.isEmpty())
            buf.append(", ");
        buf.append(myObjects(i)->getName().nonNullBuffer());
    }
    if (i < myObjects.entries())
        buf.append(", ...");
}
