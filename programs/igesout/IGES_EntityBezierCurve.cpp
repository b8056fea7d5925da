/*
 * Answers the curve queries for a Bezier source so that it can be written in B-spline form. The
 * breakpoints in its basis are expanded to a full knot vector by writeBezierKnots, and the point
 * count follows from breakpoints and order.
 */
#include "IGES_EntityBezierCurve.h"

#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

#include "GB_Basis.h"
#include "GEO_Curve.h"

// src must not be null, since the methods use it without a test.
IGES_EntityBezierCurve::IGES_EntityBezierCurve(IGES_File *file, const GEO_Curve *src) : IGES_EntityCurve(file), mySource(src)
{
    myPrimitive = const_cast<GEO_Curve *>(src);
}

int
IGES_EntityBezierCurve::getNumVertices() const
{
    return mySource->getVertexCount();
}

bool
IGES_EntityBezierCurve::isClosed() const
{
    return mySource->isClosed();
}

bool
IGES_EntityBezierCurve::isRational() const
{
    return mySource->isRational();
}

bool
IGES_EntityBezierCurve::isPeriodic() const
{
    return false;
}

int
IGES_EntityBezierCurve::getOrder() const
{
    return mySource->getOrder();
}

// Each of the b - 1 segments adds order - 1 points after the first: 3 breakpoints of order 4 give
// 6, for 7 points.
int
IGES_EntityBezierCurve::getUpperIndex() const
{
    const int b = mySource->getBasis() ? mySource->getBasis()->getLength() : 0;
    return (b - 1) * (getOrder() - 1);
}

void
IGES_EntityBezierCurve::writeKnots()
{
    if (mySource->getBasis())
        iges_CurveSource::writeBezierKnots(*myParmText, mySource->getBasis()->getKnots(),
                                           getOrder());
}

// Must use the same wrapOrder arguments as writeControlPoints, so that weights and points stay in
// step.
void
IGES_EntityBezierCurve::writeWeights()
{
    iges_CurveSource::writeWeights(
        *myParmText, *mySource,
        iges_CurveSource::wrapOrder(getNumVertices(), isClosed(), false, getOrder()), 0);
}

void
IGES_EntityBezierCurve::writeControlPoints()
{
    iges_CurveSource::writePoints(
        *myParmText, *mySource,
        iges_CurveSource::wrapOrder(getNumVertices(), isClosed(), false, getOrder()), 0);
}

void
IGES_EntityBezierCurve::getParameterRange(fpreal32 &start, fpreal32 &end) const
{
    iges_CurveSource::validRange(mySource->getBasis(), start, end);
}
