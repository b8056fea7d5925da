#ifndef UT_VECTOR3ARRAY_H
#define UT_VECTOR3ARRAY_H

#include "UT_RefArray.h"
#include "UT_Vector3.h"

// Growable array of UT_Vector3; new entries are zero vectors.
typedef UT_RefArray<UT_Vector3> UT_Vector3Array;

#endif
