#ifndef GEO_POINT_H
#define GEO_POINT_H

#include "GB_Element.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

// A point: a homogeneous position and an attribute record.
class GEO_Point : public GB_Element
{
public:
    GEO_Point() : myPos(0, 0, 0, 1) {}

    const UT_Vector4 &getPos() const { return myPos; }
    UT_Vector4 &getPos() { return myPos; }
    void setPos(const UT_Vector4 &p) { myPos = p; }
    // Sets x, y and z; keeps w.
    void setPos(const UT_Vector3 &p) { myPos.assign(p.x(), p.y(), p.z(), myPos.w()); }
    void setPos(fpreal32 x, fpreal32 y, fpreal32 z) { myPos.assign(x, y, z, myPos.w()); }
    void setPos(fpreal32 x, fpreal32 y, fpreal32 z, fpreal32 w) { myPos.assign(x, y, z, w); }

private:
    UT_Vector4 myPos;
};

#endif
