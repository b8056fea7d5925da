/*
 * Answers the curve queries for a Bezier profile so that it can be written in B-spline form.
 * Counts and flags come straight from mySource, while knots, weights and points go to myParmText
 * through iges_CurveSource.
 */
#include "IGES_EntityBezierProfile.h"

#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

#include "GB_Basis.h"
#include "GEO_Curve.h"

// src is used without a null test in the methods below, so it must be set.
IGES_EntityBezierProfile::IGES_EntityBezierProfile(IGES_File *file, const GEO_Curve *src) : IGES_EntityCurve(file), mySource(src)
{

}

int
IGES_EntityBezierProfile::getNumVertices() const
{
    return mySource->getVertexCount();
}

bool
IGES_EntityBezierProfile::isClosed() const
{
    return mySource->isClosed();
}

bool
IGES_EntityBezierProfile::isRational() const
{
    return mySource->isRational();
}

bool
IGES_EntityBezierProfile::isPeriodic() const
{
    return false;
}

int
IGES_EntityBezierProfile::getOrder() const
{
    return mySource->getOrder();
}

// Two breakpoints of order 4 are one segment and give 3, for 4 points. The writers must put out
// one point more than this index.
int
IGES_EntityBezierProfile::getUpperIndex() const
{
    const int b = mySource->getBasis() ? mySource->getBasis()->getLength() : 0;
    return (b - 1) * (getOrder() - 1);
}

void
IGES_EntityBezierProfile::writeKnots()
{
    if (mySource->getBasis())
        iges_CurveSource::writeBezierKnots(*myParmText, mySource->getBasis()->getKnots(),
                                           getOrder());
}

void
IGES_EntityBezierProfile::writeWeights()
{
    iges_CurveSource::writeWeights(
        *myParmText, *mySource,
        iges_CurveSource::wrapOrder(getNumVertices(), isClosed(), false, getOrder()), 1);
}

// Shares its index order with writeWeights and also passes the domain surface to writePoints.
void
IGES_EntityBezierProfile::writeControlPoints()
{
    iges_CurveSource::writePoints(
        *myParmText, *mySource,
        iges_CurveSource::wrapOrder(getNumVertices(), isClosed(), false, getOrder()), 1,
        getDomainSurface());
}

void
IGES_EntityBezierProfile::getParameterRange(fpreal32 &start, fpreal32 &end) const
{
    iges_CurveSource::validRange(mySource->getBasis(), start, end);
}
