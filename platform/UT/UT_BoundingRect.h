/*
 * Tracks the extent of points in the plane: four floats start crossed and are pushed outward by
 * points or other rectangles. The sides are stored as given, and isValid tells whether they are in
 * order. The other queries compare or combine the sides without asking isValid, so width and
 * height come out negative for crossed sides.
 */
#ifndef UT_BOUNDINGRECT_H
#define UT_BOUNDINGRECT_H

#include "SYS_Types.h"

#include <algorithm>
#include <limits>

// Axis-aligned rectangle of floats.  A new rectangle is empty (minimum
// above maximum).
class UT_BoundingRect
{
public:
    UT_BoundingRect() { initBounds(); }
    UT_BoundingRect(fpreal32 xmin, fpreal32 ymin, fpreal32 xmax, fpreal32 ymax)
        : myXMin(xmin), myYMin(ymin), myXMax(xmax), myYMax(ymax)
    {
    }

    void initBounds()
    {
        myXMin = myYMin = std::numeric_limits<fpreal32>::max();
        myXMax = myYMax = -std::numeric_limits<fpreal32>::max();
    }
    void initBounds(fpreal32 x, fpreal32 y)
    {
        myXMin = myXMax = x;
        myYMin = myYMax = y;
    }
    void setBounds(fpreal32 xmin, fpreal32 ymin, fpreal32 xmax, fpreal32 ymax)
    {
        myXMin = xmin;
        myYMin = ymin;
        myXMax = xmax;
        myYMax = ymax;
    }
    void enlargeBounds(fpreal32 x, fpreal32 y)
    {
        // With the stored side as first argument, std::min and std::max keep it when the
        // comparison fails, so a NaN coordinate changes nothing.
        myXMin = std::min(myXMin, x);
        myXMax = std::max(myXMax, x);
        myYMin = std::min(myYMin, y);
        myYMax = std::max(myYMax, y);
    }
    void enlargeBounds(const UT_BoundingRect &r)
    {
        myXMin = std::min(myXMin, r.myXMin);
        myXMax = std::max(myXMax, r.myXMax);
        myYMin = std::min(myYMin, r.myYMin);
        myYMax = std::max(myYMax, r.myYMax);
    }

    // A single point or a line counts as valid, as equal sides pass.
    bool isValid() const { return myXMin <= myXMax && myYMin <= myYMax; }
    // Sides included.
    bool isInside(fpreal32 x, fpreal32 y) const
    {
        return x >= myXMin && x <= myXMax && y >= myYMin && y <= myYMax;
    }
    // Whether r lies wholly within this rectangle.
    bool isInside(const UT_BoundingRect &r) const
    {
        // A rectangle emptied by initBounds passes against finite sides, since its crossed
        // extremes meet all four tests.
        return r.myXMin >= myXMin && r.myXMax <= myXMax && r.myYMin >= myYMin && r.myYMax <= myYMax;
    }
    bool intersects(const UT_BoundingRect &r) const
    {
        // Apart when one lies wholly beyond a side of the other; shared edges count, so x ranges
        // 0..1 and 1..2 meet.
        return !(r.myXMin > myXMax || r.myXMax < myXMin || r.myYMin > myYMax || r.myYMax < myYMin);
    }

    fpreal32 xmin() const { return myXMin; }
    fpreal32 ymin() const { return myYMin; }
    fpreal32 xmax() const { return myXMax; }
    fpreal32 ymax() const { return myYMax; }
    fpreal32 width() const { return myXMax - myXMin; }
    fpreal32 height() const { return myYMax - myYMin; }
    fpreal32 centerX() const { return 0.5f * (myXMin + myXMax); }
    fpreal32 centerY() const { return 0.5f * (myYMin + myYMax); }

    bool operator==(const UT_BoundingRect &r) const
    {
        return myXMin == r.myXMin && myYMin == r.myYMin && myXMax == r.myXMax && myYMax == r.myYMax;
    }
    bool operator!=(const UT_BoundingRect &r) const { return !(*this == r); }

private:
    fpreal32 myXMin, myYMin, myXMax, myYMax;
};

#endif
