#ifndef SIM_CONANCHOROBJPOINTROT_H
#define SIM_CONANCHOROBJPOINTROT_H

#include "SIM_ConAnchorObjRotational.h"

// An orientation "r" (degrees) relative to the frame of one point of the
// object's geometry: its orient attribute, or else its up and out
// attributes, under the object's transforms.
class SIM_ConAnchorObjPointRot : public SIM_ConAnchorObjRotational
{
public:
    // The geometry point whose orientation the anchor follows (-1: none), and choosing it.
    int getPoint() const { return getPointSubclass(); }
    void setPoint(int ptnum) { setPointSubclass(ptnum); }

    // The frame with X = up x out, Y = up and Z = out, up made
    // perpendicular to out; false (frame untouched) when out is zero or up
    // has no part across out.
    static bool buildUpOutFrame(const UT_Vector3 &up, const UT_Vector3 &out, UT_DMatrix4 &frame);

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjPointRot(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjPointRot() override;

    // The point nearest to pos (m) in the object's frame (-1 without geometry); the point's world
    // position (m) at t (s) for the guide; the object's frame (turned by the point's
    // "orientattribname" attribute when it has one) times "r" (degrees; "r" alone without the
    // object).
    void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                 const SIM_Object *object) override;
    UT_Vector3 getGuidePositionSubclass(const SIM_Time &t) const override;
    UT_Quaternion getOrientationSubclass(const SIM_Time &t) const override;

    // The point, and setting it, as each kind of anchor names points.
    virtual int getPointSubclass() const = 0;
    virtual void setPointSubclass(int ptnum) = 0;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConAnchorObjPointRot)
};

#endif
