#ifndef UT_BOUNDINGSPHERE_H
#define UT_BOUNDINGSPHERE_H

#include "UT_Vector3.h"

// A sphere that grows to enclose the points and spheres added to it.  Every
// addition keeps everything added inside; computeBound then settles on the
// smaller of the grown sphere and the sphere around the box of what was
// added.
class UT_BoundingSphere
{
public:
    UT_BoundingSphere() { initialize(1); }

    // Forgets everything: the sphere becomes empty (radius -1).  The flag is
    // taken for callers that pass one; every value empties.
    void initialize(int empty = 1);

    void addPoint(const UT_Vector3 &p);
    void addSphere(const UT_Vector3 &c, fpreal32 radius);
    void computeBound();

    bool isEmpty() const { return myRadius < 0.0f; }
    const UT_Vector3 &getCenter() const { return myCenter; }
    // -1 when empty.
    fpreal32 getRadius() const { return myRadius; }
    // The radius about c of the sphere that encloses this one (0 when empty).
    fpreal32 computeRadius(const UT_Vector3 &c) const
    {
        return isEmpty() ? 0.0f : distance(myCenter, c) + myRadius;
    }

private:
    UT_Vector3 myCenter;
    fpreal32 myRadius;
    UT_Vector3 myBoxMin;
    UT_Vector3 myBoxMax;
};

#endif
