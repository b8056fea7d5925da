#ifndef GB_ATTRIBUTEHANDLE_H
#define GB_ATTRIBUTEHANDLE_H

#include "GEO_AttributeHandle.h"

// The element-independent name of an attribute handle.
typedef GEO_AttributeHandle GB_AttributeHandle;

#endif
