#ifndef UT_VECTOR4ARRAY_H
#define UT_VECTOR4ARRAY_H

#include "UT_RefArray.h"
#include "UT_Vector4.h"

// Growable array of UT_Vector4; new entries are zero vectors.
typedef UT_RefArray<UT_Vector4> UT_Vector4Array;

#endif
