#ifndef UT_VECTORTYPES_H
#define UT_VECTORTYPES_H

// Forward declarations of the small vector and matrix types.  The float and
// double forms are instances of one template each, so they cannot be
// declared with "class UT_Vector3;": include this header instead.

#include "SYS_Types.h"

template <typename T> class UT_Vector2T;
template <typename T> class UT_Vector3T;
template <typename T> class UT_Vector4T;
template <typename T> class UT_Matrix2T;
template <typename T> class UT_Matrix3T;
template <typename T> class UT_Matrix4T;

typedef UT_Vector2T<fpreal32> UT_Vector2;
typedef UT_Vector3T<fpreal32> UT_Vector3;
typedef UT_Vector4T<fpreal32> UT_Vector4;
typedef UT_Vector2T<fpreal64> UT_Vector2D;
typedef UT_Vector3T<fpreal64> UT_Vector3D;
typedef UT_Vector4T<fpreal64> UT_Vector4D;

typedef UT_Matrix2T<fpreal32> UT_Matrix2;
typedef UT_Matrix3T<fpreal32> UT_Matrix3;
typedef UT_Matrix4T<fpreal32> UT_Matrix4;
typedef UT_Matrix2T<fpreal64> UT_DMatrix2;
typedef UT_Matrix3T<fpreal64> UT_DMatrix3;
typedef UT_Matrix4T<fpreal64> UT_DMatrix4;

class UT_Quaternion;
class UT_XformOrder;
class UT_BoundingBox;
class UT_BoundingSphere;
class UT_BoundingRect;

#endif
