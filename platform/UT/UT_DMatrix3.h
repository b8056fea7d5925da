#ifndef UT_DMATRIX3_H
#define UT_DMATRIX3_H

// UT_DMatrix3 is the double form of UT_Matrix3T.
#include "UT_Matrix3.h"

#endif
