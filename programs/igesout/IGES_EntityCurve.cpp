/*
 * Writes any curve as one B-spline record in a fixed field order, asking the subclass for each
 * number and array.
 */
#include "IGES_EntityCurve.h"

#include "iges_CurveSource.h"

#include "IGES_ParmOutText.h"

IGES_EntityCurve::IGES_EntityCurve(IGES_File *file) : IGES_Face(file)
{
    myTypeNum = 126;
    myForm = 0;
}

void
IGES_EntityCurve::writeCurveParameters()
{
    IGES_ParmOutText &out = *myParmText;
    out.writeInt(126);
    out.writeInt(getUpperIndex());
    // The record holds the degree, so order 4 is written as 3.
    out.writeInt(getOrder() - 1);
    out.writeInt(0);
    out.writeInt(isClosed() ? 1 : 0);
    // The field flags a polynomial curve, hence the inversion.
    out.writeInt(isRational() ? 0 : 1);
    out.writeInt(isPeriodic() ? 1 : 0);
    writeKnots();
    writeWeights();
    writeControlPoints();
    fpreal32 a = 0, b = 1;
    getParameterRange(a, b);
    out.writeReal(a);
    out.writeReal(b);
    out.writeReal(0.0f);
    out.writeReal(0.0f);
    out.writeReal(0.0f, true);
    out.flushLine();
}

bool
IGES_EntityCurve::canWrite() const
{
    const int k = getUpperIndex();
    // An upper index k means k + 1 control points, so the wrapped vertex list must have exactly
    // that length to match the header.
    return getOrder() >= 1 && k >= 0 &&
           iges_CurveSource::wrapOrder(getNumVertices(), isClosed(), isPeriodic(), getOrder()).size() ==
               size_t(k) + 1;
}
