/*
 * Turns type 126 parameter data into a NURBS curve or a flat profile, and supplies the values for
 * writing such a record from an existing curve. On the read side readParameters fills the members
 * first; buildGeometry or buildProfiles then makes a primitive from them. Both builders take the
 * point count from builtVertexCount, which depends on wraps, and pass the new knots through
 * fixEndCondition before checkValid. The write side works from mySource and does not look at the
 * members that were read.
 */
#include "IGES_EntityBSplineCurve.h"

#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"
#include "iges_CurveSource.h"

#include "GB_NUBBasis.h"
#include "GD_Detail.h"
#include "GD_PrimNURBCurve.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimNURBCurve.h"

#include <cmath>
#include <cstdio>

IGES_EntityBSplineCurve::IGES_EntityBSplineCurve(IGES_File *file, const GEO_Curve *src)
    : IGES_EntityCurve(file), mySource(src)
{
    // With a source curve myPrimitive is set from the start, so buildGeometry returns 0 without
    // building a second curve.
    if (src)
        myPrimitive = const_cast<GEO_Curve *>(src);
}

// Values are taken strictly in record order: type, upper index k, degree m, four flags, knots,
// weights, points, parameter range, normal. For k = 5 and m = 3 that means 6 points, order 4 and
// 10 knots.
int
IGES_EntityBSplineCurve::readParameters(IGES_InText &in)
{
    // k and m start negative, so a value that was not stored fails the range test below.
    int type = 0, k = -1, m = -1;
    in.readInt(type, -1);
    in.readInt(k, -1);
    in.readInt(m, -1);
    // Orders and counts must be positive and fit in what the record holds.
    if (k < 0 || m < 0 || k >= (1 << 28) || m >= (1 << 28) ||
        !in.checkCount(int(int64(k) + 1)) || !in.checkCount(k + m + 2))
    {
        // Bad counts stop here, before a vector is sized from them. The 1 << 28 limits keep k + m
        // + 2 at or below 1 << 29, so that int sum cannot overflow.
        in.fail();
        return -1;
    }
    myNumCVs = k + 1;
    myOrder = m + 1;
    in.readInt(myPlanar, -1);
    in.readInt(myClosed, -1);
    in.readInt(myPolynomial, -1);
    in.readInt(myPeriodic, -1);
    const int nk = myNumCVs + myOrder;
    myKnots.clear();
    myKnots.reserve(size_t(nk));
    // run is the value of the current group of equal interior knots and count is its size.
    // Interior knots are those from index myOrder to k; the end knots are stored as read.
    fpreal32 run = 0;
    int count = 0;
    for (int i = 0; i < nk; ++i)
    {
        fpreal32 t = 0;
        in.readReal(t, 0.0f);
        if (i == myOrder)
        {
            run = t;
            count = 1;
        }
        else if (i > myOrder && i <= k)
        {
            // A knot has to exceed the group by more than 1e-5 to start a new one. A closer or
            // smaller value is set to run, which keeps the interior knots from decreasing.
            if (t > run + 1e-5f)
            {
                run = t;
                count = 1;
            }
            else
            {
                t = run;
                // A group may hold at most myOrder - 1 equal knots, so the next one is moved up by
                // 0.001 and starts a new group. With order 4, four knots of 0.5 become 0.5, 0.5,
                // 0.5, 0.501.
                if (++count >= myOrder)
                {
                    t += 0.001f;
                    run = t;
                    count = 1;
                }
            }
        }
        myKnots.push_back(t);
    }
    myWeights.clear();
    myWeights.reserve(size_t(myNumCVs));
    for (int i = 0; i < myNumCVs; ++i)
    {
        // Zero, negative and tiny weights are raised to 1e-5, so a rational curve gets no point
        // with zero weight.
        fpreal32 w = 1;
        in.readReal(w, 0.0f);
        myWeights.push_back(w <= 1e-5f ? 1e-5f : w);
    }
    myCVs.clear();
    myCVs.reserve(size_t(myNumCVs));
    for (int i = 0; i < myNumCVs; ++i)
    {
        fpreal32 x = 0, y = 0, z = 0;
        in.readReal(x, 0.0f);
        in.readReal(y, 0.0f);
        in.readReal(z, 0.0f);
        myCVs.emplace_back(x, y, z);
    }
    in.readReal(myStartParam, 0.0f);
    in.readReal(myEndParam, 0.0f);
    for (fpreal32 &n : myNormal)
        in.readReal(n, 0.0f);
    return finishParameters(in);
}

// Leaves out the trailing points that repeat leading ones, because a wrapped primitive joins its
// ends itself. Seven points of order 4 give 4 vertices when periodic and 6 when merely closed.
int
IGES_EntityBSplineCurve::builtVertexCount() const
{
    if (wraps() && myPeriodic)
        return myNumCVs - myOrder + 1;
    if (wraps())
        return myNumCVs - 1;
    return myNumCVs;
}

// Compares the first m points with the last m, where m is order - 1 for a periodic curve and 1
// otherwise. With 7 points, order 4 and periodic, points 0 to 2 are held against 4 to 6. Both
// builders rely on this answer for the vertex count, the closed flag and the knot handling, so it
// must not change between those calls.
bool
IGES_EntityBSplineCurve::wraps() const
{
    // A closed curve wraps only when its last control points really repeat
    // its first ones; otherwise every point is kept, unwrapped.
    if (!myClosed)
        return false;
    const int m = myPeriodic ? myOrder - 1 : 1;
    // At least one point must remain once the repeats are dropped. A periodic curve of order 1 has
    // m = 0 and stays unwrapped.
    if (m < 1 || myNumCVs - m < 1)
        return false;
    for (int j = 0; j < m; ++j)
    {
        // The tolerance grows with the size of the coordinate: about 0.00001 near 0 and about
        // 0.001 near 100.
        const UT_Vector3 &a = myCVs[size_t(j)], &b = myCVs[size_t(myNumCVs - m + j)];
        for (int i = 0; i < 3; ++i)
            if (std::fabs(a(i) - b(i)) > 1e-5f * (1 + std::fabs(a(i))))
                return false;
        // Weights count only for a rational curve, since the builders ignore them when
        // myPolynomial is set.
        if (!myPolynomial && std::fabs(myWeights[size_t(j)] - myWeights[size_t(myNumCVs - m + j)]) >
                                 1e-5f * (1 + myWeights[size_t(j)]))
            return false;
    }
    return true;
}

// The unwrapped case ignores periodic and cannot fail, so a curve flagged periodic whose points do
// not repeat is still accepted.
bool
IGES_EntityBSplineCurve::fixEndCondition(GB_NUBBasis *basis, bool periodic, bool wrapped)
{
    if (wrapped)
        return fixBasisEndCondition(basis, periodic);
    // An open curve keeps its knots, clamped or not.
    basis->updateEndCondition();
    return true;
}

// Succeeds at once when the knots already agree with the flag: end interpolation for a
// non-periodic curve, none for a periodic one. A non-periodic curve without end interpolation is
// refused. Clamped knots on a periodic curve are the one mismatch that gets repaired, by a
// rebuild.
bool
IGES_EntityBSplineCurve::fixBasisEndCondition(GB_NUBBasis *basis, bool periodic)
{
    basis->updateEndCondition();
    const bool interp = basis->getEndInterpolation();
    if (!interp || !periodic)
        return interp == !periodic;
    std::vector<fpreal32> &k = basis->getKnots();
    if (k.empty())
        return false;
    // k refers to the basis's own knots, so the old start and length are saved before rebuild can
    // alter them. Knots from 2 to 10 give k0 = 2 and len = 8 for the map call.
    const fpreal32 k0 = k.front(), len = k.back() - k0;
    basis->setEndInterpolation(false);
    basis->rebuild(0.01f);
    GB_Basis::map(k, len, k0);
    return !basis->getEndInterpolation();
}

// Returns -1 for an invalid entity or when the basis does not accept the knots, and 0 otherwise. A
// curve that could not be created also gives 0, so it is skipped without being reported as an
// error.
int
IGES_EntityBSplineCurve::buildGeometry(GU_Detail *gdp)
{
    if (!isValid())
        return -1;
    if (myPrimitive)
        return 0;
    const int nv = builtVertexCount();
    GU_PrimNURBCurve *c =
        nv > 0 ? GU_PrimNURBCurve::build(gdp, nv, myOrder, wraps(), myPeriodic == 0, 1) : nullptr;
    if (!c)
    {
        if (myFile && myFile->getVerbose())
            std::fprintf(stderr, "WARNING: Bad 3D spline curve. Skipping...\n");
        return 0;
    }
    for (int i = 0; i < nv; ++i)
    {
        GEO_Point *pt = c->getVertex(i).getPt();
        // The weight goes into w beside the transformed position; x, y and z are not multiplied by
        // it.
        UT_Vector4 p = transformPoint(myCVs[size_t(i)]);
        if (!myPolynomial)
            p.w() = myWeights[size_t(i)];
        pt->setPos(p);
    }
    c->setRational(!myPolynomial);
    // Works on a copy, so getKnots still returns the values as they were read.
    std::vector<fpreal32> knots = myKnots;
    // The end knots take their neighbours' values; not for a periodic
    // curve, whose knots would then look clamped and be rebuilt.
    if (knots.size() >= 2 && !myPeriodic)
    {
        // For example 0 1 1 1 2 2 2 3 becomes 1 1 1 1 2 2 2 2, which is clamped at both ends for
        // order 4.
        knots.front() = knots[1];
        knots.back() = knots[knots.size() - 2];
    }
    GB_NUBBasis *basis = c->getNUBBasis();
    // The basis was sized by build from the vertex count, order and flags. Its length must match
    // before the knots are replaced, or the curve and its knots would disagree.
    if (basis->getLength() != int(knots.size()))
    {
        gdp->deletePrimitive(c, 1);
        return -1;
    }
    basis->getKnots() = knots;
    if (!fixEndCondition(basis, myPeriodic != 0, wraps()) || !basis->checkValid(nv, c->isClosed()))
    {
        gdp->deletePrimitive(c, 1);
        return -1;
    }
    GEO_Curve *result = c;
    // The range is compared in unit terms, where 0 to 1 is the whole curve. Any other range is cut
    // out as a separate curve and the full one is deleted, even if cut returns null; in that case
    // no colour is applied.
    const fpreal32 u0 = c->realToUnitDomain(myStartParam), u1 = c->realToUnitDomain(myEndParam);
    if (!(std::fabs(u0) <= 1e-5f && std::fabs(u1 - 1) <= 1e-5f))
    {
        result = c->cut(u0, u1);
        gdp->deletePrimitive(c, 1);
    }
    setPrimitive(result);
    if (result)
        applyColor(gdp);
    return 0;
}

// Makes the planar counterpart of buildGeometry: z is dropped after the transform and the weight
// takes third place. End knots stay as read and nothing is cut. The returned vector is allocated
// here and not kept, so the caller has to free it. Null means no profile was made.
std::vector<GD_Face *> *
IGES_EntityBSplineCurve::buildProfiles(GD_Detail *gdp)
{
    if (!isValid())
        return nullptr;
    const int nv = builtVertexCount();
    GD_PrimNURBCurve *c =
        nv > 0 ? GD_PrimNURBCurve::build(gdp, nv, myOrder, wraps(), myPeriodic == 0, 1) : nullptr;
    if (!c)
    {
        if (myFile && myFile->getVerbose())
            std::fprintf(stderr, "WARNING: Bad profile spline curve. Skipping...\n");
        return nullptr;
    }
    const UT_Matrix4 *xf = getMatrix();
    for (int i = 0; i < nv; ++i)
    {
        UT_Vector3 p = myCVs[size_t(i)];
        if (xf)
            p = rowVecMult(p, *xf);
        const fpreal32 w = myPolynomial ? 1.0f : myWeights[size_t(i)];
        c->getVertex(i).getPt()->setPos(p.x(), p.y(), w);
    }
    c->setRational(!myPolynomial);
    GB_NUBBasis *basis = c->getNUBBasis();
    // A profile the basis cannot hold is removed again.
    if (basis->getLength() != int(myKnots.size()))
    {
        gdp->deletePrimitive(c, 1);
        return nullptr;
    }
    basis->getKnots() = myKnots;
    if (!fixEndCondition(basis, myPeriodic != 0, wraps()) || !basis->checkValid(nv, c->isClosed()))
    {
        gdp->deletePrimitive(c, 1);
        return nullptr;
    }
    // No trimming to the range that was read takes place; the range members are handed to the
    // basis, and getStartParam and getEndParam report what they hold afterwards.
    basis->getValidInterval(myStartParam, myEndParam);
    return new std::vector<GD_Face *>(1, c);
}

// This and the following queries describe mySource. An entity that was filled by readParameters
// without a source reports 0 or false here.
int
IGES_EntityBSplineCurve::getNumVertices() const
{
    return mySource ? mySource->getVertexCount() : 0;
}

bool
IGES_EntityBSplineCurve::isClosed() const
{
    return mySource && mySource->isClosed();
}

bool
IGES_EntityBSplineCurve::isRational() const
{
    return mySource && mySource->isRational();
}

// A missing basis or one of another type fails the cast and counts as not periodic.
bool
IGES_EntityBSplineCurve::isPeriodic() const
{
    const GB_NUBBasis *b =
        mySource ? dynamic_cast<const GB_NUBBasis *>(mySource->getBasis()) : nullptr;
    return b && !b->getEndInterpolation();
}

int
IGES_EntityBSplineCurve::getOrder() const
{
    return mySource ? mySource->getOrder() : 0;
}

// Knot count = upper index + order + 1, solved for the index: 10 knots of order 4 give 5, which
// means 6 points. Without a source the result is -1.
int
IGES_EntityBSplineCurve::getUpperIndex() const
{
    const int k = mySource && mySource->getBasis() ? mySource->getBasis()->getLength() : 0;
    return k - getOrder() - 1;
}

void
IGES_EntityBSplineCurve::writeKnots()
{
    if (mySource && mySource->getBasis())
        for (fpreal32 k : mySource->getBasis()->getKnots())
            myParmText->writeReal(k);
}

// Uses the same wrapOrder arguments as writeControlPoints, so each weight is written in the same
// sequence as its point.
void
IGES_EntityBSplineCurve::writeWeights()
{
    if (mySource)
        iges_CurveSource::writeWeights(*myParmText, *mySource,
                                       iges_CurveSource::wrapOrder(getNumVertices(), isClosed(),
                                                                   isPeriodic(), getOrder()),
                                       false);
}

void
IGES_EntityBSplineCurve::writeControlPoints()
{
    if (mySource)
        iges_CurveSource::writePoints(*myParmText, *mySource,
                                      iges_CurveSource::wrapOrder(getNumVertices(), isClosed(),
                                                                  isPeriodic(), getOrder()),
                                      false);
}

void
IGES_EntityBSplineCurve::getParameterRange(fpreal32 &start, fpreal32 &end) const
{
    iges_CurveSource::validRange(mySource ? mySource->getBasis() : nullptr, start, end);
}
