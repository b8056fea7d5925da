#ifndef UT_VECTOR2ARRAY_H
#define UT_VECTOR2ARRAY_H

#include "UT_RefArray.h"
#include "UT_Vector2.h"

// Growable array of UT_Vector2; new entries are zero vectors.
typedef UT_RefArray<UT_Vector2> UT_Vector2Array;

#endif
