/*
 * Evaluates, reverses and cuts a spline surface whose control points are the vertices of a hull
 * grid, and manages the lifetime of the bases and profile detail it holds. Evaluation and cutting
 * both begin with isValid(), then ask the bases for B-spline knots and control point counts with
 * wrapped directions written out, and work on homogeneous coordinates that are divided back at the
 * end. Cutting builds its result as a new primitive in the parent detail, while reversing edits
 * the u knots in place.
 */
#include "GEO_TPSurf.h"

#include "GB_Basis.h"
#include "GB_NUBBasis.h"
#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "GEO_Profiles.h"
#include "gb_Spline.h"

#include <algorithm>

// Takes over both bases, which the destructor deletes. Either may be null: its order then reads as
// 0 and isValid() fails.
GEO_TPSurf::GEO_TPSurf(GEO_Detail *parent, GB_Basis *ubasis, GB_Basis *vbasis)
    : GEO_Hull(parent), myUBasis(ubasis), myVBasis(vbasis), myProfiles(nullptr), myRational(false)
{
}

GEO_TPSurf::~GEO_TPSurf()
{
    delete myUBasis;
    delete myVBasis;
    delete myProfiles;
}

GEO_Profiles *
GEO_TPSurf::profiles(int create)
{
    if (!myProfiles && create)
        myProfiles = new GEO_Profiles;
    return myProfiles;
}

bool
GEO_TPSurf::hasProfiles() const
{
    // A profile detail that was made but is still empty counts as none.
    return myProfiles && myProfiles->getNumPrimitives() > 0;
}

void
GEO_TPSurf::setUBasis(GB_Basis *basis)
{
    // Passing the basis already held must do nothing, since deleting it first would leave the
    // member pointing at freed memory.
    if (basis != myUBasis)
    {
        delete myUBasis;
        myUBasis = basis;
    }
}

void
GEO_TPSurf::setVBasis(GB_Basis *basis)
{
    if (basis != myVBasis)
    {
        delete myVBasis;
        myVBasis = basis;
    }
}

int
GEO_TPSurf::getUOrder() const
{
    return myUBasis ? myUBasis->getOrder() : 0;
}

int
GEO_TPSurf::getVOrder() const
{
    return myVBasis ? myVBasis->getOrder() : 0;
}

void
GEO_TPSurf::copyTypeData(const GEO_Primitive &src)
{
    GEO_Hull::copyTypeData(src);
    if (const GEO_TPSurf *s = dynamic_cast<const GEO_TPSurf *>(&src))
    {
        // Clones keep each surface the sole owner of its bases; shared pointers would be deleted
        // twice.
        setUBasis(s->myUBasis ? s->myUBasis->clone() : nullptr);
        setVBasis(s->myVBasis ? s->myVBasis->clone() : nullptr);
        myRational = s->myRational;
        delete myProfiles;
        myProfiles = nullptr;
        if (s->myProfiles)
            profiles(1)->copyProfiles(*s->myProfiles);
    }
}

bool
GEO_TPSurf::isValid() const
{
    // The upper limit on the order keeps the p + 1 basis values within the fixed arrays of
    // evaluatePoint(). The null tests must come first because the later ones call into the bases.
    const int maxorder = gb_Spline::theMaxDegree + 1;
    return myUBasis && myVBasis && getUOrder() >= 2 && getVOrder() >= 2 &&
           getUOrder() <= maxorder && getVOrder() <= maxorder &&
           myUBasis->checkValid(getNumCols(), isWrappedU()) &&
           myVBasis->checkValid(getNumRows(), isWrappedV());
}

int
GEO_TPSurf::evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v) const
{
    if (!isValid())
        return -1;
    const int nc = getNumCols(), nr = getNumRows();
    const int ncu = myUBasis->controlPoints(nc, isWrappedU());
    const int ncv = myVBasis->controlPoints(nr, isWrappedV());
    std::vector<fpreal32> uk, vk;
    myUBasis->getBSplineKnots(uk, nc, isWrappedU());
    myVBasis->getBSplineKnots(vk, nr, isWrappedV());
    const int p = getUOrder() - 1, q = getVOrder() - 1;
    // Parameters outside the unit square are clamped before being mapped to the knot range, so u =
    // 1.3 evaluates as u = 1.
    const fpreal32 tu = myUBasis->unitToReal(std::min(std::max(u, 0.0f), 1.0f));
    const fpreal32 tv = myVBasis->unitToReal(std::min(std::max(v, 0.0f), 1.0f));
    const int su = gb_Spline::findSpan(uk, p, ncu, tu);
    const int sv = gb_Spline::findSpan(vk, q, ncv, tv);
    fpreal64 nu[gb_Spline::theMaxDegree + 1], nv[gb_Spline::theMaxDegree + 1];
    gb_Spline::basis(uk, su, p, tu, nu, nullptr);
    gb_Spline::basis(vk, sv, q, tv, nv, nullptr);
    fpreal64 h[4] = {0, 0, 0, 0};
    for (int j = 0; j <= q; ++j)
        for (int i = 0; i <= p; ++i)
        {
            // The p + 1 by q + 1 block of points ending at the two spans is summed. The modulo
            // brings repeated wrap points back to stored ones: with 5 rows, row 6 reads row 1.
            const int r = (sv - q + j) % nr, c = (su - p + i) % nc;
            const GEO_Point *pt = getVertex(r, c).getPt();
            const UT_Vector4 cv =
                gb_Spline::homogeneous(pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1), myRational);
            const fpreal64 w = nu[i] * nv[j];
            for (int a = 0; a < 4; ++a)
                h[a] += w * cv(a);
        }
    const fpreal64 w = h[3] != 0 ? h[3] : 1;
    pos.assign(fpreal32(h[0] / w), fpreal32(h[1] / w), fpreal32(h[2] / w), 1);
    return 0;
}

int64
GEO_TPSurf::getMemoryUsage() const
{
    int64 mem = GEO_Hull::getMemoryUsage();
    for (const GB_Basis *b : {myUBasis, myVBasis})
        if (b)
            mem += int64(sizeof(*b) + b->getKnots().capacity() * sizeof(fpreal32));
    if (myProfiles)
        mem += myProfiles->getMemoryUsage();
    return mem;
}

void
GEO_TPSurf::reverse()
{
    GEO_Hull::reverse();
    if (!myUBasis || myUBasis->getLength() < 2)
        return;
    std::vector<fpreal32> &k = myUBasis->getKnots();
    // Each knot x becomes front + back - x, which keeps the range and, after the reversal, the
    // ascending order: 0 0 1 3 3 turns into 0 0 2 3 3.
    const fpreal32 sum = k.front() + k.back();
    std::reverse(k.begin(), k.end());
    for (fpreal32 &x : k)
        x = sum - x;
}

GEO_TPSurf *
GEO_TPSurf::cut(fpreal32 p0, fpreal32 p1, bool along_u) const
{
    // Written as a negation so that a NaN parameter is refused too.
    if (!(p0 < p1) || !isValid())
        return nullptr;
    // The whole control net, wraps repeated, in homogeneous form.
    const int nc = getNumCols(), nr = getNumRows();
    const int ncu = myUBasis->controlPoints(nc, isWrappedU());
    const int ncv = myVBasis->controlPoints(nr, isWrappedV());
    std::vector<fpreal32> uk, vk;
    myUBasis->getBSplineKnots(uk, nc, isWrappedU());
    myVBasis->getBSplineKnots(vk, nr, isWrappedV());
    std::vector<std::vector<UT_Vector4>> lines; // rows when cutting u, else columns
    const int nlines = along_u ? ncv : ncu, len = along_u ? ncu : ncv;
    for (int l = 0; l < nlines; ++l)
    {
        std::vector<UT_Vector4> line(static_cast<size_t>(len));
        for (int k = 0; k < len; ++k)
        {
            const int r = along_u ? l : k, c = along_u ? k : l;
            const GEO_Point *pt = getVertex(r % nr, c % nc).getPt();
            line[size_t(k)] =
                gb_Spline::homogeneous(pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1), myRational);
        }
        lines.push_back(std::move(line));
    }
    const GB_Basis *cutb = along_u ? myUBasis : myVBasis;
    const int p = cutb->getOrder() - 1;
    const fpreal32 a = cutb->unitToReal(std::max(p0, 0.0f));
    const fpreal32 b = cutb->unitToReal(std::min(p1, 1.0f));
    std::vector<fpreal32> newk;
    // Each line is cut with its own copy of the same starting knots, because extract() changes
    // them; the last resulting set serves all lines. A failure returns before anything has been
    // added to the detail.
    for (std::vector<UT_Vector4> &line : lines)
    {
        std::vector<fpreal32> k = along_u ? uk : vk;
        if (!gb_Spline::extract(k, p, line, a, b))
            return nullptr;
        newk.swap(k);
    }
    const int newlen = int(lines[0].size());

    GEO_Detail *gdp = getParent();
    GEO_TPSurf *s = static_cast<GEO_TPSurf *>(gdp->appendPrimitive(GEOPRIMNURBSURF));
    if (!s)
        return nullptr;
    s->copyAttributeData(*this);
    GB_NUBBasis *cb = new GB_NUBBasis(p + 1, true);
    cb->getKnots() = newk;
    // The direction kept whole takes the written-out knots, which go with its nlines control
    // points, so a wrapped one becomes open.
    GB_NUBBasis *kb = new GB_NUBBasis(along_u ? getVOrder() : getUOrder(), true);
    kb->getKnots() = along_u ? vk : uk;
    kb->updateEndCondition();
    s->setUBasis(along_u ? cb : kb);
    s->setVBasis(along_u ? kb : cb);
    s->setRational(myRational);
    s->setSurfaceType(getSurfaceType());
    const int rows = along_u ? nlines : newlen, cols = along_u ? newlen : nlines;
    s->setSize(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const UT_Vector4 &h = along_u ? lines[size_t(r)][size_t(c)] : lines[size_t(c)][size_t(r)];
            // Undoes the homogeneous form: the position is divided by the weight, and a rational
            // surface keeps that weight in the point's w.
            const fpreal32 w = h.w() != 0 ? h.w() : 1;
            GEO_Point *pt = gdp->insertPoint();
            pt->setPos(h.x() / w, h.y() / w, h.z() / w, myRational ? w : 1.0f);
            s->getVertex(r, c).setPt(pt);
        }
    return s;
}
