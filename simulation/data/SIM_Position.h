#ifndef SIM_POSITION_H
#define SIM_POSITION_H

// Where an object sits in world space, behind one interface.  Subclasses
// supply the transform; everything else follows from it unless they say
// otherwise.

#include "SIM_DataUtils.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"

class SIM_Position : public SIM_Data
{
public:
    // The object-to-world transform (translation in m) and its inverse.
    void getTransform(UT_DMatrix4 &xform) const { getTransformSubclass(xform); }
    void getInverseTransform(UT_DMatrix4 &xform) const { getInverseTransformSubclass(xform); }
    // The rotation (unit quaternion), the position of the object's origin (m) and its pivot (m,
    // in object space).
    void getOrientation(UT_Quaternion &q) const { getOrientationSubclass(q); }
    void getPosition(UT_Vector3 &p) const { getPositionSubclass(p); }
    void getPivot(UT_Vector3 &p) const { getPivotSubclass(p); }
    // A point (m) taken from object to world space and back.
    UT_Vector3 selfToWorld(const UT_Vector3 &p) const { return selfToWorldSubclass(p); }
    UT_Vector3 worldToSelf(const UT_Vector3 &p) const { return worldToSelfSubclass(p); }

protected:
    // Made by the data factory only.
    explicit SIM_Position(const SIM_DataFactory *factory);
    ~SIM_Position() override;

    // Base: the identity.
    virtual void getTransformSubclass(UT_DMatrix4 &xform) const;
    // Base: the transform, inverted.
    virtual void getInverseTransformSubclass(UT_DMatrix4 &xform) const;
    // Base: the rotation part of the transform.
    virtual void getOrientationSubclass(UT_Quaternion &q) const;
    // Base: the translation row of the transform (m).
    virtual void getPositionSubclass(UT_Vector3 &p) const;
    // Base: the origin.
    virtual void getPivotSubclass(UT_Vector3 &p) const;
    virtual UT_Vector3 selfToWorldSubclass(const UT_Vector3 &p) const;
    virtual UT_Vector3 worldToSelfSubclass(const UT_Vector3 &p) const;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_Position)
};

#endif
