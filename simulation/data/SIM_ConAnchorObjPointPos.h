#ifndef SIM_CONANCHOROBJPOINTPOS_H
#define SIM_CONANCHOROBJPOINTPOS_H

#include "SIM_ConAnchorObjSpatial.h"

// A position at one point of the object's geometry plus "offset", in the
// geometry's space; the leaves say how the point is stored.
class SIM_ConAnchorObjPointPos : public SIM_ConAnchorObjSpatial
{
public:
    // The geometry point the anchor follows (-1: none), and choosing it.
    int getPoint() const { return getPointSubclass(); }
    void setPoint(int ptnum) { setPointSubclass(ptnum); }

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjPointPos(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjPointPos() override;

    // The point nearest to pos (m) in the object's frame (-1 without geometry); the point's world
    // position plus "offset" (m) at t (s) ("offset" alone without the object), and its velocity
    // (m/s; 0 without the object).
    void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                 const SIM_Object *object) override;
    UT_Vector3 getPositionSubclass(const SIM_Time &t) const override;
    UT_Vector3 getVelocitySubclass(const SIM_Time &t) const override;

    // The point, and setting it, as each kind of anchor names points.
    virtual int getPointSubclass() const = 0;
    virtual void setPointSubclass(int ptnum) = 0;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConAnchorObjPointPos)
};

#endif
