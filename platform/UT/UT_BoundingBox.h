/*
 * Keeps an axis-aligned region of space as two corner vectors and answers questions about it.
 * Points and boxes flow in through enlargeBounds, which only pushes the sides outward, so a box is
 * emptied or set first and then grown in any order. The setters store the corners as given,
 * without sorting them: a box whose minimum exceeds its maximum on some axis counts as empty, and
 * isValid is the test for it. The other queries here read the corners directly, without that test.
 */
#ifndef UT_BOUNDINGBOX_H
#define UT_BOUNDINGBOX_H

#include "UT_Vector3.h"

#include <algorithm>

// Axis-aligned box of floats.  A new box is empty (minimum above maximum),
// so that the first enlargeBounds makes it the point given.
class UT_BoundingBox
{
public:
    UT_BoundingBox() { initBounds(); }
    UT_BoundingBox(fpreal32 xmin, fpreal32 ymin, fpreal32 zmin, fpreal32 xmax, fpreal32 ymax,
                   fpreal32 zmax)
        : myMin(xmin, ymin, zmin), myMax(xmax, ymax, zmax)
    {
    }
    UT_BoundingBox(const UT_Vector3 &lo, const UT_Vector3 &hi) : myMin(lo), myMax(hi) {}

    // Empty.
    void initBounds()
    {
        const fpreal32 big = std::numeric_limits<fpreal32>::max();
        myMin.assign(big, big, big);
        myMax.assign(-big, -big, -big);
    }
    // The single point p.
    void initBounds(const UT_Vector3 &p)
    {
        myMin = p;
        myMax = p;
    }
    void initBounds(fpreal32 x, fpreal32 y, fpreal32 z) { initBounds(UT_Vector3(x, y, z)); }
    void initBounds(const UT_Vector3 &lo, const UT_Vector3 &hi)
    {
        myMin = lo;
        myMax = hi;
    }
    void setBounds(fpreal32 xmin, fpreal32 ymin, fpreal32 zmin, fpreal32 xmax, fpreal32 ymax,
                   fpreal32 zmax)
    {
        myMin.assign(xmin, ymin, zmin);
        myMax.assign(xmax, ymax, zmax);
    }

    // Grows the box to hold the point, or the other box.
    void enlargeBounds(const UT_Vector3 &p)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Two separate tests, not an else: the first point put into an empty box has to set
            // both sides. With x = 2, 2 is below the huge minimum and above the huge negative
            // maximum, so both become 2. A NaN coordinate fails both tests and changes nothing.
            if (p[i] < myMin[i])
                myMin[i] = p[i];
            if (p[i] > myMax[i])
                myMax[i] = p[i];
        }
    }
    void enlargeBounds(fpreal32 x, fpreal32 y, fpreal32 z) { enlargeBounds(UT_Vector3(x, y, z)); }
    void enlargeBounds(const UT_BoundingBox &b)
    {
        // A box emptied by initBounds adds nothing, as its crossed extremes pass neither test
        // against finite sides.
        for (int i = 0; i < 3; ++i)
        {
            if (b.myMin[i] < myMin[i])
                myMin[i] = b.myMin[i];
            if (b.myMax[i] > myMax[i])
                myMax[i] = b.myMax[i];
        }
    }
    // Moves every side outward by the amount of its axis.
    void expandBounds(fpreal32 dx, fpreal32 dy, fpreal32 dz)
    {
        // Negative amounts shrink the box and can empty it: sides 0 and 1 with dx = -1 become 1
        // and 0.
        myMin -= UT_Vector3(dx, dy, dz);
        myMax += UT_Vector3(dx, dy, dz);
    }
    void translate(const UT_Vector3 &d)
    {
        myMin += d;
        myMax += d;
    }
    // The box of the transformed box (row vectors: corners times m).
    void transform(const UT_Matrix4 &m);
    // Sums are formed in the matrix's own element type and narrowed to fpreal32 at the end; an
    // empty box is left as it is.
    void transform(const UT_DMatrix4 &m);

    // No point lies in an empty box.
    bool isValid() const
    {
        return myMin.x() <= myMax.x() && myMin.y() <= myMax.y() && myMin.z() <= myMax.z();
    }
    // Sides included.
    bool isInside(const UT_Vector3 &p) const
    {
        return p.x() >= myMin.x() && p.x() <= myMax.x() && p.y() >= myMin.y() &&
               p.y() <= myMax.y() && p.z() >= myMin.z() && p.z() <= myMax.z();
    }
    bool isInside(fpreal32 x, fpreal32 y, fpreal32 z) const { return isInside(UT_Vector3(x, y, z)); }
    // Whether the two boxes share a point.
    bool intersects(const UT_BoundingBox &b) const
    {
        // A gap on one axis is enough to keep the boxes apart. Touching counts as sharing: 0..1
        // and 1..2 meet at 1.
        for (int i = 0; i < 3; ++i)
            if (b.myMin[i] > myMax[i] || b.myMax[i] < myMin[i])
                return false;
        return true;
    }

    fpreal32 xmin() const { return myMin.x(); }
    fpreal32 ymin() const { return myMin.y(); }
    fpreal32 zmin() const { return myMin.z(); }
    fpreal32 xmax() const { return myMax.x(); }
    fpreal32 ymax() const { return myMax.y(); }
    fpreal32 zmax() const { return myMax.z(); }
    const UT_Vector3 &minvec() const { return myMin; }
    const UT_Vector3 &maxvec() const { return myMax; }
    UT_Vector3 &minvec() { return myMin; }
    UT_Vector3 &maxvec() { return myMax; }
    UT_Vector3 center() const { return (myMin + myMax) * 0.5f; }
    UT_Vector3 size() const { return myMax - myMin; }
    fpreal32 sizeX() const { return myMax.x() - myMin.x(); }
    fpreal32 sizeY() const { return myMax.y() - myMin.y(); }
    fpreal32 sizeZ() const { return myMax.z() - myMin.z(); }
    fpreal32 sizeMax() const { return std::max(sizeX(), std::max(sizeY(), sizeZ())); }

    bool operator==(const UT_BoundingBox &b) const { return myMin == b.myMin && myMax == b.myMax; }
    bool operator!=(const UT_BoundingBox &b) const { return !(*this == b); }

private:
    UT_Vector3 myMin;
    UT_Vector3 myMax;
};

#endif
