/*
 * Supplies the numbers for writing a polygon as a B-spline of order 2. A closed polygon repeats
 * its first vertex, and the upper index, knots, weights and points must all count it alike.
 */
#include "IGES_EntityPolyProfile.h"

#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

IGES_EntityPolyProfile::IGES_EntityPolyProfile(IGES_File *file, const GEO_Face *src)
    : IGES_EntityCurve(file), mySource(src)
{
}

int
IGES_EntityPolyProfile::getUpperIndex() const
{
    return getNumVertices() + (isClosed() ? 1 : 0) - 1;
}

void
IGES_EntityPolyProfile::writeKnots()
{
    const int m = getNumVertices() + (isClosed() ? 1 : 0);
    // Both end knots are doubled: a closed triangle has m = 4 and gives 0 0 1 2 3 3, which is m +
    // 2 values.
    myParmText->writeReal(0.0f);
    for (int i = 0; i < m; ++i)
        myParmText->writeReal(fpreal32(i));
    myParmText->writeReal(fpreal32(m - 1));
}

void
IGES_EntityPolyProfile::writeWeights()
{
    iges_CurveSource::writeWeights(
        *myParmText, *mySource, iges_CurveSource::wrapOrder(getNumVertices(), isClosed(), false, 2),
        true);
}

void
IGES_EntityPolyProfile::writeControlPoints()
{
    iges_CurveSource::writePoints(
        *myParmText, *mySource, iges_CurveSource::wrapOrder(getNumVertices(), isClosed(), false, 2),
        true, getDomainSurface());
}

void
IGES_EntityPolyProfile::getParameterRange(fpreal32 &start, fpreal32 &end) const
{
    start = 0.0f;
    end = 1.0f;
}
