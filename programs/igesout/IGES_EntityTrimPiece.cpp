/*
 * Writes one trim piece as a rational B-spline; the source piece is pointed to, not owned, and
 * must live until the parameters have been written.
 */
#include "IGES_EntityTrimPiece.h"

#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

#include "GD_TrimPiece.h"

IGES_EntityTrimPiece::IGES_EntityTrimPiece(IGES_File *file, const GD_TrimPiece *src)
    : IGES_EntityCurve(file), mySource(src)
{
}

int
IGES_EntityTrimPiece::getOrder() const
{
    return mySource->getOrder();
}

void
IGES_EntityTrimPiece::writeKnots()
{
    // Start and end are each repeated order times, which makes the clamped knot vector of one
    // Bezier span: order 4 from 0 to 1 gives 0 0 0 0 1 1 1 1.
    const int o = getOrder();
    const fpreal32 a = mySource->getStartParam(), b = a + mySource->getLength();
    for (int i = 0; i < o; ++i)
        myParmText->writeReal(a);
    for (int i = 0; i < o; ++i)
        myParmText->writeReal(b);
}

void
IGES_EntityTrimPiece::writeWeights()
{
    for (const UT_Vector3 &p : mySource->cvs())
        myParmText->writeReal(p.z());
}

void
IGES_EntityTrimPiece::writeControlPoints()
{
    for (const UT_Vector3 &p : mySource->cvs())
    {
        fpreal32 u = p.x(), v = p.y();
        iges_CurveSource::unitToSurface(getDomainSurface(), u, v);
        myParmText->writeReal(u);
        myParmText->writeReal(v);
        myParmText->writeReal(0.0f);
    }
}

void
IGES_EntityTrimPiece::getParameterRange(fpreal32 &start, fpreal32 &end) const
{
    start = mySource->getStartParam();
    end = start + mySource->getLength();
}
