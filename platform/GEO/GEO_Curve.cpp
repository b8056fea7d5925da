/*
 * Evaluates, measures, cuts and reverses spline faces through one common form: getBSpline checks
 * the curve and yields homogeneous control points with matching knots, which the gb_Spline
 * routines work on. Unit parameters are first mapped to the basis's real domain. The curve owns
 * its basis and deletes it when it is replaced or the curve is destroyed, so two curves must never
 * share one.
 */
#include "GEO_Curve.h"

#include "GB_Basis.h"
#include "GB_NUBBasis.h"
#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "gb_Spline.h"

#include <algorithm>
#include <cmath>

GEO_Curve::GEO_Curve(GEO_Detail *parent, GB_Basis *basis)
    : GEO_Face(parent), myBasis(basis), myRational(false)
{
    open();
}

GEO_Curve::~GEO_Curve()
{
    delete myBasis;
}

void
GEO_Curve::setBasis(GB_Basis *basis)
{
    // Without this test, setting the current basis again would delete it and keep a dangling
    // pointer.
    if (basis == myBasis)
        return;
    delete myBasis;
    myBasis = basis;
}

int
GEO_Curve::getOrder() const
{
    return myBasis ? myBasis->getOrder() : 0;
}

void
GEO_Curve::copyTypeData(const GEO_Primitive &src)
{
    GEO_Face::copyTypeData(src);
    if (const GEO_Curve *c = dynamic_cast<const GEO_Curve *>(&src))
    {
        setBasis(c->myBasis ? c->myBasis->clone() : nullptr);
        myRational = c->myRational;
    }
}

bool
GEO_Curve::isValid() const
{
    // The null test comes first because the rest reads the basis. An order of at least 2 means a
    // degree of at least 1.
    return myBasis && myBasis->getOrder() >= 2 &&
           myBasis->getOrder() <= gb_Spline::theMaxDegree + 1 &&
           myBasis->checkValid(getVertexCount(), isClosed());
}

bool
GEO_Curve::getBSpline(std::vector<UT_Vector4> &cvs, std::vector<fpreal32> &knots) const
{
    if (!isValid())
        return false;
    const int n = getVertexCount();
    const int ncv = myBasis->controlPoints(n, isClosed());
    cvs.resize(size_t(ncv));
    for (int i = 0; i < ncv; ++i)
    {
        // Control points beyond the vertex count wrap round to the first vertices.
        const GEO_Point *pt = getVertex(i % n).getPt();
        cvs[size_t(i)] =
            gb_Spline::homogeneous(pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1), myRational);
    }
    myBasis->getBSplineKnots(knots, n, isClosed());
    // A B-spline needs as many knots as control points plus the order: 7 control points of order 4
    // need 11.
    return int(knots.size()) == ncv + myBasis->getOrder();
}

int
GEO_Curve::evaluate(fpreal32 u, UT_Vector4 &pos, int deriv) const
{
    std::vector<UT_Vector4> cvs;
    std::vector<fpreal32> knots;
    if (!getBSpline(cvs, knots))
        return -1;
    const fpreal32 t = unitToRealDomain(std::min(std::max(u, 0.0f), 1.0f));
    UT_Vector4 d;
    gb_Spline::evaluate(knots, getOrder() - 1, cvs.data(), int(cvs.size()), t, pos,
                        deriv ? &d : nullptr);
    if (deriv)
    {
        // By the unit parameter.
        fpreal32 a, b;
        myBasis->getValidInterval(a, b);
        // The chain rule scales by the interval's length: over 0 to 3, a real derivative of 2
        // becomes 6. The result is a direction, so its w is 0.
        pos = d * (b - a);
        pos.w() = 0;
    }
    return 0;
}

fpreal32
GEO_Curve::unitToRealDomain(fpreal32 u) const
{
    return myBasis ? myBasis->unitToReal(u) : u;
}

fpreal32
GEO_Curve::realToUnitDomain(fpreal32 t) const
{
    return myBasis ? myBasis->realToUnit(t) : t;
}

fpreal32
GEO_Curve::arcLength(fpreal32 u0, fpreal32 u1, bool use_real_domain, int divs) const
{
    std::vector<UT_Vector4> cvs;
    std::vector<fpreal32> knots;
    if (!getBSpline(cvs, knots))
        return 0;
    fpreal32 a = use_real_domain ? u0 : unitToRealDomain(u0);
    fpreal32 b = use_real_domain ? u1 : unitToRealDomain(u1);
    if (a > b)
        std::swap(a, b);
    const int p = getOrder() - 1, ncv = int(cvs.size());
    fpreal32 lo, hi;
    myBasis->getValidInterval(lo, hi);
    a = std::max(a, lo);
    b = std::min(b, hi);
    // Covers an empty interval and one wholly outside the domain; the negated form also catches
    // NaN bounds.
    if (!(a < b))
        return 0;
    divs = std::max(1, divs);
    // Chords over each knot span the interval touches.
    std::vector<fpreal32> cuts{a};
    // Cutting at the knots keeps chords from bridging a corner there. Knots 0 0 1 2 2 over 0.5 to
    // 2 give cuts 0.5, 1 and 2, so divs = 2 makes four chords.
    for (fpreal32 k : knots)
        if (k > a && k < b && k != cuts.back())
            cuts.push_back(k);
    cuts.push_back(b);
    fpreal64 len = 0;
    UT_Vector4 prev, cur;
    gb_Spline::evaluate(knots, p, cvs.data(), ncv, a, prev, nullptr);
    for (size_t s = 0; s + 1 < cuts.size(); ++s)
        for (int k = 1; k <= divs; ++k)
        {
            const fpreal32 t = cuts[s] + (cuts[s + 1] - cuts[s]) * fpreal32(k) / fpreal32(divs);
            gb_Spline::evaluate(knots, p, cvs.data(), ncv, t, cur, nullptr);
            const fpreal64 dx = cur.x() - prev.x(), dy = cur.y() - prev.y(),
                           dz = cur.z() - prev.z();
            len += std::sqrt(dx * dx + dy * dy + dz * dz);
            prev = cur;
        }
    return fpreal32(len);
}

GEO_Curve *
GEO_Curve::cut(fpreal32 u0, fpreal32 u1) const
{
    std::vector<UT_Vector4> cvs;
    std::vector<fpreal32> knots;
    if (!(u0 < u1) || !getBSpline(cvs, knots))
        return nullptr;
    const int p = getOrder() - 1;
    if (!gb_Spline::extract(knots, p, cvs, unitToRealDomain(std::max(u0, 0.0f)),
                            unitToRealDomain(std::min(u1, 1.0f))))
        return nullptr;
    GEO_Detail *gdp = getParent();
    // The result is of the NURBS type whatever kind this curve is, because the extracted piece
    // carries its own knot list.
    GEO_Curve *c = static_cast<GEO_Curve *>(gdp->appendPrimitive(GEOPRIMNURBCURVE));
    if (!c)
        return nullptr;
    c->copyAttributeData(*this);
    GB_NUBBasis *basis = new GB_NUBBasis(p + 1, true);
    basis->getKnots() = knots;
    // The new curve takes ownership of the basis here, so it must not be deleted in this method.
    c->setBasis(basis);
    c->setRational(myRational);
    for (const UT_Vector4 &h : cvs)
    {
        GEO_Point *pt = gdp->insertPoint();
        // Extracted control points are multiplied by their weight, so that is divided out again:
        // (2, 4, 0, 2) on a rational curve is stored as position (1, 2, 0) with weight 2.
        const fpreal32 w = h.w() != 0 ? h.w() : 1;
        pt->setPos(h.x() / w, h.y() / w, h.z() / w, myRational ? w : 1.0f);
        c->appendVertex(pt);
    }
    return c;
}

int64
GEO_Curve::getMemoryUsage() const
{
    return GEO_Face::getMemoryUsage() +
           (myBasis ? int64(sizeof(*myBasis) + myBasis->getKnots().capacity() * 4) : 0);
}

void
GEO_Curve::reverse()
{
    GEO_Face::reverse();
    if (!myBasis || myBasis->getLength() < 2)
        return;
    std::vector<fpreal32> &k = myBasis->getKnots();
    // Mirrors the knots to fit the reversed vertices while keeping their range and rising order: 0
    // 0 1 3 3 has sum 3 and becomes 0 0 2 3 3.
    const fpreal32 sum = k.front() + k.back();
    std::reverse(k.begin(), k.end());
    for (fpreal32 &x : k)
        x = sum - x;
}
