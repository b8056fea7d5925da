#ifndef GD_TRIMPIECE_H
#define GD_TRIMPIECE_H

#include "SYS_Types.h"
#include "UT_Vector3.h"
#include <vector>

// One Bezier span of a trim loop: order control points (u, v, w) with w the
// weight, the span's start parameter on its curve and its parameter length.
// Pieces of a loop are chained through next, which the loop owns.
class GD_TrimPiece
{
public:
    GD_TrimPiece() : myStart(0), myLength(0), myNext(nullptr) {}

    int getOrder() const { return int(myCVs.size()); }
    std::vector<UT_Vector3> &cvs() { return myCVs; }
    const std::vector<UT_Vector3> &cvs() const { return myCVs; }
    fpreal32 getStartParam() const { return myStart; }
    fpreal32 getLength() const { return myLength; }
    void setParams(fpreal32 start, fpreal32 length)
    {
        myStart = start;
        myLength = length;
    }
    GD_TrimPiece *next() const { return myNext; }
    void setNext(GD_TrimPiece *p) { myNext = p; }

private:
    std::vector<UT_Vector3> myCVs;
    fpreal32 myStart;
    fpreal32 myLength;
    GD_TrimPiece *myNext;
};

#endif
