#ifndef PRM_RANGE_H
#define PRM_RANGE_H

// The range of a float parameter.  Each bound has a kind: FREE (none), UI
// (bounds the slider only: typed values may pass it), PRM (holds values but
// not the slider) or RESTRICTED (both; values are held to it).

#include "SYS_Types.h"

enum PRM_RangeFlag
{
    PRM_RANGE_FREE = 0,
    PRM_RANGE_UI = 1,
    PRM_RANGE_PRM = 2,
    PRM_RANGE_RESTRICTED = 3
};

class PRM_Range
{
public:
    constexpr PRM_Range(int minflag = PRM_RANGE_FREE, fpreal64 min = 0, int maxflag = PRM_RANGE_FREE,
                        fpreal64 max = 1)
        : myMinFlag(minflag), myMaxFlag(maxflag), myMin(min), myMax(max)
    {
    }

    constexpr PRM_RangeFlag getMinFlag() const { return PRM_RangeFlag(myMinFlag); }
    constexpr PRM_RangeFlag getMaxFlag() const { return PRM_RangeFlag(myMaxFlag); }
    constexpr fpreal64 getMin() const { return myMin; }
    constexpr fpreal64 getMax() const { return myMax; }
    constexpr bool hasParmMin() const { return (myMinFlag & PRM_RANGE_PRM) != 0; }
    constexpr bool hasParmMax() const { return (myMaxFlag & PRM_RANGE_PRM) != 0; }

    // The value held to the bounds that restrict values.
    constexpr fpreal64 clamp(fpreal64 v) const
    {
        return (hasParmMin() && v < myMin) ? myMin : (hasParmMax() && v > myMax) ? myMax : v;
    }

private:
    int myMinFlag;
    int myMaxFlag;
    fpreal64 myMin;
    fpreal64 myMax;
};

#endif
