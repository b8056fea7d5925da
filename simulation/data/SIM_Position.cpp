/*
 * Derives an object's placement from a single transform, the identity unless a subclass overrides
 * it. The inverse, orientation, position and point conversions go through the public getters, so
 * overriding getTransformSubclass alone keeps them consistent. The pivot does not follow the
 * transform and stays at the origin.
 */
#include "SIM_Position.h"

#include "UT_Matrix3.h"

SIM_Position::SIM_Position(const SIM_DataFactory *factory) : SIM_Data(factory) {}

SIM_Position::~SIM_Position() {}

void
SIM_Position::getTransformSubclass(UT_DMatrix4 &xform) const
{
    xform.identity();
}

void
SIM_Position::getInverseTransformSubclass(UT_DMatrix4 &xform) const
{
    getTransform(xform);
    xform.invert();
}

void
SIM_Position::getOrientationSubclass(UT_Quaternion &q) const
{
    UT_DMatrix4 xform;
    getTransform(xform);
    UT_DMatrix3 rot;
    xform.extractRotate(rot);
    q.updateFromRotationMatrix(rot);
}

void
SIM_Position::getPositionSubclass(UT_Vector3 &p) const
{
    UT_DMatrix4 xform;
    getTransform(xform);
    // Points are row vectors multiplied from the left, so the translation sits in the fourth row
    // of the matrix, not the fourth column.
    p.assign((fpreal32)xform(3, 0), (fpreal32)xform(3, 1), (fpreal32)xform(3, 2));
}

void
SIM_Position::getPivotSubclass(UT_Vector3 &p) const
{
    p.assign(0, 0, 0);
}

UT_Vector3
SIM_Position::selfToWorldSubclass(const UT_Vector3 &p) const
{
    UT_DMatrix4 xform;
    getTransform(xform);
    return rowVecMult(p, xform);
}

UT_Vector3
SIM_Position::worldToSelfSubclass(const UT_Vector3 &p) const
{
    UT_DMatrix4 xform;
    // This undoes selfToWorldSubclass: for an object moved by 5 along x, a world x of 7 becomes 2.
    getInverseTransform(xform);
    return rowVecMult(p, xform);
}

SIM_IMPLEMENT_CLASSTYPE(SIM_Position, SIM_Data)
