/*
 * Grows a sphere and, beside it, an axis-aligned box over the same input. Points enter as spheres
 * of radius 0, and a negative myRadius marks the empty state. More can be added after
 * computeBound, since the sphere it settles on still holds everything added before.
 */
#include "UT_BoundingSphere.h"

#include <algorithm>

void UT_BoundingSphere::initialize(int)
{
    myCenter = UT_Vector3();
    myRadius = -1.0f;
    myBoxMin = UT_Vector3();
    myBoxMax = UT_Vector3();
}

void UT_BoundingSphere::addPoint(const UT_Vector3 &p)
{
    addSphere(p, 0.0f);
}

void UT_BoundingSphere::addSphere(const UT_Vector3 &c, fpreal32 radius)
{
    if (radius < 0.0f)
        return;
    const UT_Vector3 r(radius);
    if (isEmpty())
    {
        myCenter = c;
        myRadius = radius;
        myBoxMin = c - r;
        myBoxMax = c + r;
        return;
    }
    // Comes before the early returns, so the box also covers additions that leave the sphere
    // unchanged.
    for (int i = 0; i < 3; ++i)
    {
        myBoxMin[i] = std::min(myBoxMin[i], c[i] - radius);
        myBoxMax[i] = std::max(myBoxMax[i], c[i] + radius);
    }
    const fpreal32 d = distance(myCenter, c);
    if (d + radius <= myRadius)
        return;
    if (d + myRadius <= radius)
    {
        myCenter = c;
        myRadius = radius;
        return;
    }
    // The smallest sphere around both; the new centre lies on the line of
    // centres.
    const UT_Vector3 oldCenter = myCenter;
    const fpreal32 oldRadius = myRadius;
    // Here d is above 0, as equal centres pass one of the tests above. Radii 1 and 1 at distance 4
    // give nr = 3 and move the centre by 2.
    const fpreal32 nr = 0.5f * (myRadius + d + radius);
    myCenter += (c - myCenter) * ((nr - myRadius) / d);
    // Guard against rounding: both spheres stay inside.
    myRadius = std::max(nr, std::max(distance(myCenter, c) + radius,
                                     distance(myCenter, oldCenter) + oldRadius));
}

void UT_BoundingSphere::computeBound()
{
    if (isEmpty())
        return;
    // The sphere around the box is sometimes the tighter.
    const UT_Vector3 bc = (myBoxMin + myBoxMax) * 0.5f;
    const fpreal32 br = 0.5f * distance(myBoxMin, myBoxMax) * (1.0f + 1e-6f);
    if (br < myRadius)
    {
        myCenter = bc;
        myRadius = br;
    }
}
