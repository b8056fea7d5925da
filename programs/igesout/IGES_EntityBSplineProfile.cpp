/*
 * Supplies the type-specific values for writing a NURBS profile curve as a B-spline record. Each
 * query is answered directly from mySource, and the writers send its knots, weights and points to
 * myParmText through iges_CurveSource.
 */
#include "IGES_EntityBSplineProfile.h"

#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

#include "GB_NUBBasis.h"
#include "GEO_Curve.h"

// src must not be null, because the methods below use it without a test.
IGES_EntityBSplineProfile::IGES_EntityBSplineProfile(IGES_File *file, const GEO_Curve *src)
    : IGES_EntityCurve(file), mySource(src)
{
}

// A basis that is not a GB_NUBBasis, or no basis at all, counts as interpolating, so isPeriodic is
// false for it.
static bool
interpolatesEnds(const GEO_Curve *c)
{
    const GB_NUBBasis *b = dynamic_cast<const GB_NUBBasis *>(c->getBasis());
    return !b || b->getEndInterpolation();
}

int
IGES_EntityBSplineProfile::getNumVertices() const
{
    return mySource->getVertexCount();
}

bool
IGES_EntityBSplineProfile::isClosed() const
{
    return mySource->isClosed();
}

bool
IGES_EntityBSplineProfile::isRational() const
{
    return mySource->isRational();
}

bool
IGES_EntityBSplineProfile::isPeriodic() const
{
    return !interpolatesEnds(mySource);
}

int
IGES_EntityBSplineProfile::getOrder() const
{
    return mySource->getOrder();
}

// With 8 knots and order 4 the index is 3, for 4 points. An empty or missing basis gives a
// negative index.
int
IGES_EntityBSplineProfile::getUpperIndex() const
{
    const int k = mySource->getBasis() ? mySource->getBasis()->getLength() : 0;
    return k - getOrder() - 1;
}

void
IGES_EntityBSplineProfile::writeKnots()
{
    if (mySource->getBasis())
        for (fpreal32 k : mySource->getBasis()->getKnots())
            myParmText->writeReal(k);
}

void
IGES_EntityBSplineProfile::writeWeights()
{
    iges_CurveSource::writeWeights(*myParmText, *mySource,
                                   iges_CurveSource::wrapOrder(getNumVertices(), isClosed(),
                                                               isPeriodic(), getOrder()),
                                   true);
}

// Points follow the same wrapOrder sequence as the weights, and the domain surface is passed along
// with them.
void
IGES_EntityBSplineProfile::writeControlPoints()
{
    iges_CurveSource::writePoints(*myParmText, *mySource,
                                  iges_CurveSource::wrapOrder(getNumVertices(), isClosed(),
                                                              isPeriodic(), getOrder()),
                                  true, getDomainSurface());
}

void
IGES_EntityBSplineProfile::getParameterRange(fpreal32 &start, fpreal32 &end) const
{
    iges_CurveSource::validRange(mySource->getBasis(), start, end);
}
