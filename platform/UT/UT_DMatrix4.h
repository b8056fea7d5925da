#ifndef UT_DMATRIX4_H
#define UT_DMATRIX4_H

// UT_DMatrix4 is the double form of UT_Matrix4T.
#include "UT_Matrix4.h"

#endif
