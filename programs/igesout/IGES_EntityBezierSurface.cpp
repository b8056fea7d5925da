/*
 * Writes a Bezier surface as a type 128 B-spline record. canWrite checks that the net fits the
 * breakpoints and orders; writeParameters then emits counts, flags, expanded knots and the net, in
 * that order. Both get their row and column lists from wrapOrder with the same arguments, so the
 * check describes what is written.
 */
#include "IGES_EntityBezierSurface.h"

#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

#include "GB_Basis.h"
#include "GEO_Point.h"
#include "GEO_TPSurf.h"

#include <vector>

IGES_EntityBezierSurface::IGES_EntityBezierSurface(IGES_File *file, const GEO_TPSurf *src)
    : IGES_Entity(file), mySource(src)
{
    myTypeNum = 128;
    myForm = 0;
    myPrimitive = const_cast<GEO_TPSurf *>(src);
}

void
IGES_EntityBezierSurface::writeParameters()
{
    const GEO_TPSurf *s = mySource;
    const GB_Basis *ub = s ? s->getUBasis() : nullptr;
    const GB_Basis *vb = s ? s->getVBasis() : nullptr;
    const int bu = ub ? ub->getLength() : 0, bv = vb ? vb->getLength() : 0;
    // No source or an empty basis in either direction leaves the record unwritten.
    if (bu == 0 || bv == 0)
        return;
    const int m1 = ub->getOrder() - 1, m2 = vb->getOrder() - 1;
    IGES_ParmOutText &out = *myParmText;
    out.writeInt(128);
    // Upper index from segments times degree: 3 breakpoints of order 4 give 2 * 3 = 6, so 7
    // columns must follow.
    out.writeInt((bu - 1) * m1);
    out.writeInt((bv - 1) * m2);
    out.writeInt(m1);
    out.writeInt(m2);
    out.writeInt(s->isWrappedU() ? 1 : 0);
    out.writeInt(s->isWrappedV() ? 1 : 0);
    out.writeInt(s->isRational() ? 0 : 1);
    // Both periodic flags are 0, in line with the false passed to wrapOrder below.
    out.writeInt(0);
    out.writeInt(0);
    iges_CurveSource::writeBezierKnots(out, ub->getKnots(), m1 + 1);
    iges_CurveSource::writeBezierKnots(out, vb->getKnots(), m2 + 1);
    const std::vector<int> cidx =
        iges_CurveSource::wrapOrder(s->getNumCols(), s->isWrappedU(), false, m1 + 1);
    const std::vector<int> ridx =
        iges_CurveSource::wrapOrder(s->getNumRows(), s->isWrappedV(), false, m2 + 1);
    iges_CurveSource::writeSurfaceNet(out, *s, ridx, cidx, *ub, *vb);
    out.flushLine();
}

// The length and order tests come first so that the unsigned size arithmetic at the end does not
// start from negative values.
bool
IGES_EntityBezierSurface::canWrite() const
{
    const GEO_TPSurf *s = mySource;
    const GB_Basis *ub = s ? s->getUBasis() : nullptr;
    const GB_Basis *vb = s ? s->getVBasis() : nullptr;
    if (!ub || !vb || ub->getLength() < 1 || vb->getLength() < 1 || ub->getOrder() < 1 ||
        vb->getOrder() < 1)
        return false;
    const int m1 = ub->getOrder() - 1, m2 = vb->getOrder() - 1;
    const size_t cols =
        iges_CurveSource::wrapOrder(s->getNumCols(), s->isWrappedU(), false, m1 + 1).size();
    const size_t rows =
        iges_CurveSource::wrapOrder(s->getNumRows(), s->isWrappedV(), false, m2 + 1).size();
    // With 3 breakpoints of order 4 in u, the column list must have (3 - 1) * 3 + 1 = 7 entries,
    // repeats for a wrapped direction included.
    return cols == size_t((ub->getLength() - 1) * m1 + 1) &&
           rows == size_t((vb->getLength() - 1) * m2 + 1);
}
