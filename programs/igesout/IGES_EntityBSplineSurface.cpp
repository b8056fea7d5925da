/*
 * Converts type 128 parameter data into a NURBS surface and writes such a record from an existing
 * one. readParameters must succeed before buildGeometry, which drops repeated rows and columns,
 * sets knots and weights, and cuts the surface to the range that was read. Throughout, u runs
 * along columns and v along rows, so nets are indexed (v, u). For output, canWrite tests whether
 * the counts agree and writeParameters then emits the record from mySource.
 */
#include "IGES_EntityBSplineSurface.h"

#include "IGES_EntityBSplineCurve.h"
#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

#include "GB_NUBBasis.h"
#include "GEO_Point.h"
#include "GEO_TPSurf.h"
#include "GU_Detail.h"
#include "GU_PrimNURBSurf.h"

#include <cmath>

IGES_EntityBSplineSurface::IGES_EntityBSplineSurface(IGES_File *file, const GEO_TPSurf *src)
    : IGES_Entity(file), mySource(src)
{
    myTypeNum = 128;
    myForm = 0;
    if (src)
        myPrimitive = const_cast<GEO_TPSurf *>(src);
}

// Reads in record order, u before v: upper indices, degrees, five flags, knots, weights, points,
// ranges. The weight and point nets run along u fastest.
int
IGES_EntityBSplineSurface::readParameters(IGES_InText &in)
{
    int type = 0, k1 = -1, k2 = -1, m1 = -1, m2 = -1;
    in.readInt(type, -1);
    in.readInt(k1, -1);
    in.readInt(k2, -1);
    in.readInt(m1, -1);
    in.readInt(m2, -1);
    // Counts, orders and the u x v net must fit in what the record holds.
    const int64 left = in.remainingChars() + 1;
    // The sums and the product are formed in 64 bits, as a net of 100000 by 100000 points would
    // overflow an int. Limiting them by the characters left also stops a short record from asking
    // for huge arrays.
    if (k1 < 0 || k2 < 0 || m1 < 0 || m2 < 0 || int64(k1) + m1 + 2 > left ||
        int64(k2) + m2 + 2 > left || (int64(k1) + 1) * (int64(k2) + 1) > left)
    {
        in.fail();
        return -1;
    }
    myUCount = k1 + 1;
    myVCount = k2 + 1;
    myUOrder = m1 + 1;
    myVOrder = m2 + 1;
    // The array order is the record order of the flags, so it must not be rearranged.
    int *props[] = {&myUClosed, &myVClosed, &myPolynomial, &myUPeriodic, &myVPeriodic};
    for (int *p : props)
        in.readInt(*p, -1);
    myUKnots.assign(size_t(myUCount + myUOrder), 0.0f);
    for (fpreal32 &k : myUKnots)
        in.readReal(k, 0.0f);
    myVKnots.assign(size_t(myVCount + myVOrder), 0.0f);
    for (fpreal32 &k : myVKnots)
        in.readReal(k, 0.0f);
    // One row per v index and one column per u index; the inner loop over c matches the order of
    // values in the record.
    myWeights.setSize(myVCount, myUCount);
    for (int r = 0; r < myVCount; ++r)
        for (int c = 0; c < myUCount; ++c)
            in.readReal(myWeights(r, c), 0.0f);
    myCVs.setSize(myVCount, myUCount);
    for (int r = 0; r < myVCount; ++r)
        for (int c = 0; c < myUCount; ++c)
        {
            UT_Vector3 &p = myCVs(r, c);
            in.readReal(p(0), 0.0f);
            in.readReal(p(1), 0.0f);
            in.readReal(p(2), 0.0f);
        }
    in.readReal(myU0, 0.0f);
    in.readReal(myU1, 0.0f);
    in.readReal(myV0, 0.0f);
    in.readReal(myV1, 0.0f);
    return finishParameters(in);
}

// Gives the number of distinct points in one direction. Seven points of order 4 become 4 when
// closed and periodic, 6 when closed only, and stay 7 when open.
int
IGES_EntityBSplineSurface::builtCount(int count, int order, int closed, int periodic)
{
    if (closed && periodic)
        return count - order + 1;
    if (closed)
        return count - 1;
    return count;
}

// The tolerance is relative to a, with a floor of 1e-5 near zero.
static bool
near(fpreal32 a, fpreal32 b)
{
    return std::fabs(a - b) <= 1e-5f * (1 + std::fabs(a));
}

// Compares the first m columns (along u) or rows (along v) with the last m, over the full width of
// the other direction. m is order - 1 when periodic and 1 otherwise, the same number builtCount
// removes.
bool
IGES_EntityBSplineSurface::repeats(bool along_u) const
{
    const int count = along_u ? myUCount : myVCount;
    const int order = along_u ? myUOrder : myVOrder;
    const bool periodic = (along_u ? myUPeriodic : myVPeriodic) != 0;
    const int m = periodic ? order - 1 : 1;
    // Refuses to wrap when no distinct point would be left, or when a periodic direction has order
    // 1 and so nothing to compare.
    if (m < 1 || count - m < 1)
        return false;
    const int other = along_u ? myVCount : myUCount;
    for (int j = 0; j < m; ++j)
        for (int o = 0; o < other; ++o)
        {
            // j counts across the seam and o along it. For u with 7 columns and m = 3, column 0 is
            // paired with 4, 1 with 5 and 2 with 6.
            const int r0 = along_u ? o : j, c0 = along_u ? j : o;
            const int r1 = along_u ? o : count - m + j, c1 = along_u ? count - m + j : o;
            const UT_Vector3 &a = myCVs(r0, c0), &b = myCVs(r1, c1);
            if (!near(a.x(), b.x()) || !near(a.y(), b.y()) || !near(a.z(), b.z()) ||
                (!myPolynomial && !near(myWeights(r0, c0), myWeights(r1, c1))))
                return false;
        }
    return true;
}

// Returns 0 once a surface is in place and -1 on failure. Any surface that was created but then
// rejected is deleted before returning.
int
IGES_EntityBSplineSurface::buildGeometry(GU_Detail *gdp)
{
    if (!isValid())
        return -1;
    // myBuilt marks that an attempt was made, so a call after a failed attempt returns -1 again
    // instead of repeating the work.
    if (myPrimitive || myBuilt)
        return myPrimitive ? 0 : -1;
    myBuilt = true;
    // A closed direction wraps only when its last control points really
    // repeat its first ones; otherwise every point is kept, unwrapped.
    const int uclosed = myUClosed && repeats(true) ? 1 : 0;
    const int vclosed = myVClosed && repeats(false) ? 1 : 0;
    const int nu = builtCount(myUCount, myUOrder, uclosed, myUPeriodic);
    const int nv = builtCount(myVCount, myVOrder, vclosed, myVPeriodic);
    if (nu < 1 || nv < 1)
        return -1;
    // The sizes are passed as rows then columns, so nv comes before nu, while the orders and flags
    // go u first.
    GU_PrimNURBSurf *s =
        GU_PrimNURBSurf::build(gdp, nv, nu, myUOrder, myVOrder, uclosed, vclosed,
                               myUPeriodic == 0, myVPeriodic == 0, GEO_PATCH_QUADS, 1);
    if (!s)
        return -1;
    // Stops at nv and nu, which leaves out the repeated points beyond them.
    for (int r = 0; r < nv; ++r)
        for (int c = 0; c < nu; ++c)
        {
            UT_Vector4 p = transformPoint(myCVs(r, c));
            if (!myPolynomial)
                p.w() = myWeights(r, c);
            s->getVertex(r, c).getPt()->setPos(p);
        }
    s->setRational(!myPolynomial);
    // Copies, so the knots that were read stay unchanged.
    std::vector<fpreal32> uk = myUKnots, vk = myVKnots;
    // End knots take their neighbours' values, except along a periodic
    // direction (they would look clamped and be rebuilt).
    const bool periodic[2] = {myUPeriodic != 0, myVPeriodic != 0};
    std::vector<fpreal32> *knots[2] = {&uk, &vk};
    for (int d = 0; d < 2; ++d)
        if (std::vector<fpreal32> *k = knots[d]; k->size() >= 2 && !periodic[d])
        {
            // Knots 0 1 1 1 2 2 2 3 become 1 1 1 1 2 2 2 2. Each direction is decided separately.
            k->front() = (*k)[1];
            k->back() = (*k)[k->size() - 2];
        }
    GB_NUBBasis *ub = dynamic_cast<GB_NUBBasis *>(s->getUBasis());
    GB_NUBBasis *vb = dynamic_cast<GB_NUBBasis *>(s->getVBasis());
    // Both bases must be of NURBS type and already have the length of the knot vectors that
    // replace theirs.
    if (!ub || !vb || ub->getLength() != int(uk.size()) || vb->getLength() != int(vk.size()))
    {
        gdp->deletePrimitive(s, 1);
        return -1;
    }
    ub->getKnots() = uk;
    vb->getKnots() = vk;
    // Runs after both knot vectors are in place. Each direction uses its own wrapped result, not
    // the closed flag from the record, so an unwrapped one keeps its knots.
    if (!IGES_EntityBSplineCurve::fixEndCondition(ub, myUPeriodic != 0, uclosed != 0) ||
        !IGES_EntityBSplineCurve::fixEndCondition(vb, myVPeriodic != 0, vclosed != 0) ||
        !s->isValid())
    {
        gdp->deletePrimitive(s, 1);
        return -1;
    }
    GEO_TPSurf *result = s;
    // Parameters are turned into unit values, where 0 to 1 covers a whole direction.
    const fpreal32 ua = ub->realToUnit(myU0), ubb = ub->realToUnit(myU1);
    const fpreal32 va = vb->realToUnit(myV0), vbb = vb->realToUnit(myV1);
    const bool whole = std::fabs(ua) <= 1e-5f && std::fabs(va) <= 1e-5f &&
                       std::fabs(ubb - 1) <= 1e-5f && std::fabs(vbb - 1) <= 1e-5f;
    if (!whole)
    {
        const bool cut_u = !(std::fabs(ua) <= 1e-5f && std::fabs(ubb - 1) <= 1e-5f);
        const bool cut_v = !(std::fabs(va) <= 1e-5f && std::fabs(vbb - 1) <= 1e-5f);
        // The u cut comes first and the v cut is then made on its piece. If a cut returns null,
        // the last surface obtained is kept, so result is not null at the end.
        GEO_TPSurf *upiece = cut_u ? s->cut(ua, ubb, true) : nullptr;
        if (upiece)
        {
            // The original goes once the u piece exists; that piece goes too if a v piece replaces
            // it.
            GEO_TPSurf *vpiece = cut_v ? upiece->cut(va, vbb, false) : nullptr;
            gdp->deletePrimitive(s, 1);
            if (vpiece)
                gdp->deletePrimitive(upiece, 1);
            result = vpiece ? vpiece : upiece;
        }
        else if (GEO_TPSurf *vpiece = cut_v ? s->cut(va, vbb, false) : nullptr)
        {
            gdp->deletePrimitive(s, 1);
            result = vpiece;
        }
    }
    setPrimitive(result);
    applyColor(gdp);
    return 0;
}

// A null basis or one of another type counts as interpolating.
static bool
interpolates(const GB_Basis *b)
{
    const GB_NUBBasis *nb = dynamic_cast<const GB_NUBBasis *>(b);
    return !nb || nb->getEndInterpolation();
}

// Writes the whole record from mySource. The order of the calls is the record layout, the same one
// readParameters expects.
void
IGES_EntityBSplineSurface::writeParameters()
{
    const GEO_TPSurf *s = mySource;
    const GB_Basis *ub = s ? s->getUBasis() : nullptr;
    const GB_Basis *vb = s ? s->getVBasis() : nullptr;
    const int ku = ub ? ub->getLength() : 0, kv = vb ? vb->getLength() : 0;
    // Without a source, or with an empty basis in either direction, nothing is written.
    if (ku == 0 || kv == 0)
        return;
    const int ou = ub->getOrder(), ov = vb->getOrder();
    // The periodic members are set from the source here, since the index lists below depend on
    // them.
    myUPeriodic = interpolates(ub) ? 0 : 1;
    myVPeriodic = interpolates(vb) ? 0 : 1;
    IGES_ParmOutText &out = *myParmText;
    out.writeInt(128);
    // Knot count less order less 1: 11 knots of order 4 give 6, for 7 columns.
    out.writeInt(ku - ou - 1);
    out.writeInt(kv - ov - 1);
    out.writeInt(ou - 1);
    out.writeInt(ov - 1);
    out.writeInt(s->isWrappedU() ? 1 : 0);
    out.writeInt(s->isWrappedV() ? 1 : 0);
    // The flag is 1 for polynomial, so it is the inverse of isRational.
    out.writeInt(s->isRational() ? 0 : 1);
    out.writeInt(myUPeriodic);
    out.writeInt(myVPeriodic);
    for (fpreal32 k : ub->getKnots())
        out.writeReal(k);
    for (fpreal32 k : vb->getKnots())
        out.writeReal(k);
    const int rows = s->getNumRows(), cols = s->getNumCols();
    // These lists repeat the leading indices at the end of a wrapped direction, undoing what
    // builtCount removes on reading. Four periodic columns of order 4 give 0 1 2 3 0 1 2.
    std::vector<int> cidx, ridx;
    for (int c = 0; c < cols; ++c)
        cidx.push_back(c);
    // The remainder keeps the index in range when there are fewer columns than repeats: 2 columns
    // of order 4 give 0 1 0 1 0.
    if (s->isWrappedU() && cols > 0)
        for (int i = 0; i < (myUPeriodic ? ou - 1 : 1); ++i)
            cidx.push_back(i % cols);
    for (int r = 0; r < rows; ++r)
        ridx.push_back(r);
    if (s->isWrappedV() && rows > 0)
        for (int i = 0; i < (myVPeriodic ? ov - 1 : 1); ++i)
            ridx.push_back(i % rows);
    iges_CurveSource::writeSurfaceNet(out, *s, ridx, cidx, *ub, *vb);
    out.flushLine();
}

// True when the net, with its repeated rows and columns, has exactly the size the knot vectors
// call for. Four wrapped periodic columns of order 4 count as 7 and need 11 knots. The repeat
// counts must stay the same as in writeParameters.
bool
IGES_EntityBSplineSurface::canWrite() const
{
    const GEO_TPSurf *s = mySource;
    const GB_Basis *ub = s ? s->getUBasis() : nullptr;
    const GB_Basis *vb = s ? s->getVBasis() : nullptr;
    if (!ub || !vb || ub->getOrder() < 1 || vb->getOrder() < 1)
        return false;
    const int ou = ub->getOrder(), ov = vb->getOrder();
    const int ku = ub->getLength() - ou - 1, kv = vb->getLength() - ov - 1;
    const int cols = s->getNumCols() + (s->isWrappedU() && s->getNumCols() > 0
                                            ? (interpolates(ub) ? 1 : ou - 1)
                                            : 0);
    const int rows = s->getNumRows() + (s->isWrappedV() && s->getNumRows() > 0
                                            ? (interpolates(vb) ? 1 : ov - 1)
                                            : 0);
    return ku >= 0 && kv >= 0 && cols == ku + 1 && rows == kv + 1;
}
