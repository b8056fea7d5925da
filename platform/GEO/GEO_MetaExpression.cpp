/*
 * Sums the fields of several metaballs at a position. append stores each ball's centre and inverse
 * transform, so that density and gradient can take a position into the ball's local space and look
 * up its kernel there.
 */
#include "GEO_MetaExpression.h"

#include "GEO_PrimMetaBall.h"

void
GEO_MetaExpression::append(const GEO_PrimMetaBall &ball)
{
    Ball b;
    b.myCenter = ball.getCenter();
    if (ball.getTransform().invert(b.myInverse) != 0)
        return; // a flat ball has no field
    b.myWeight = ball.getWeight();
    b.myKernel = ball.getKernelIndex();
    myBalls.push_back(b);
}

fpreal32
GEO_MetaExpression::density(const UT_Vector3 &p) const
{
    fpreal32 sum = 0;
    for (const Ball &b : myBalls)
    {
        const UT_Vector3 l = rowVecMult(p - b.myCenter, b.myInverse);
        sum += b.myWeight * GEO_MetaPrim::evalKernel(b.myKernel, l.length2());
    }
    return sum;
}

UT_Vector3
GEO_MetaExpression::gradient(const UT_Vector3 &p, fpreal32 *value) const
{
    UT_Vector3 g(0, 0, 0);
    fpreal32 sum = 0;
    for (const Ball &b : myBalls)
    {
        const UT_Vector3 l = rowVecMult(p - b.myCenter, b.myInverse);
        fpreal32 d;
        sum += b.myWeight * GEO_MetaPrim::evalKernel(b.myKernel, l.length2(), &d);
        // With s = |l|^2, the chain rule gives d times 2 * inverse * l, scaled by the weight.
        g += colVecMult(b.myInverse, l) * (2 * d * b.myWeight);
    }
    if (value)
        *value = sum;
    return g;
}
