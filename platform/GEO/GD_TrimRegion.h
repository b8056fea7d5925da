#ifndef GD_TRIMREGION_H
#define GD_TRIMREGION_H

#include "SYS_Types.h"
#include "UT_LinkList.h"

class GD_TrimLoop;
class UT_BoundingRect;

// A trim region of a profile detail: a list of GD_TrimFace pieces that,
// joined end to end, bound a part of the surface's unit parameter square.
class GD_TrimRegion : public UT_LinkList
{
public:
    explicit GD_TrimRegion(int flags = 0) : myFlags(flags) {}

    int getFlags() const { return myFlags; }

    // Turns the region around: pieces in the opposite order, each run from
    // its end to its start.
    void reverse();

    // The region's boundary as one loop of Bezier pieces (a new loop the
    // caller owns).  Null when the region has no usable piece or a piece
    // leaves the rectangle by more than tol.  With close_it, a straight
    // piece closes a gap of more than tol between the last end and the
    // first start.
    GD_TrimLoop *getLoop(const UT_BoundingRect &rect, fpreal32 tol, int close_it) const;

private:
    int myFlags;
};

#endif
