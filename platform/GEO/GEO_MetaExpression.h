#ifndef GEO_METAEXPRESSION_H
#define GEO_METAEXPRESSION_H

#include "UT_Matrix3.h"
#include "UT_Vector3.h"
#include <vector>

class GEO_PrimMetaBall;

// The summed field of a set of metaballs, copied out of their detail so
// that it stays valid while the detail changes.
class GEO_MetaExpression
{
public:
    void append(const GEO_PrimMetaBall &ball);
    int entries() const { return int(myBalls.size()); }

    fpreal32 density(const UT_Vector3 &p) const;
    // The gradient of the field at p; the field value goes to *value.
    UT_Vector3 gradient(const UT_Vector3 &p, fpreal32 *value = nullptr) const;

private:
    struct Ball
    {
        UT_Vector3 myCenter;
        UT_Matrix3 myInverse;
        fpreal32 myWeight;
        int myKernel;
    };
    std::vector<Ball> myBalls;
};

#endif
