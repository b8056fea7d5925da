#include "GEO_TPSurf.h"

#include "GB_Basis.h"
#include "GEO_Point.h"
#include "gb_Spline.h"

#include <algorithm>

GEO_TPSurf::GEO_TPSurf(GEO_Detail *parent, GB_Basis *ubasis, GB_Basis *vbasis)
    : GEO_Hull(parent), myUBasis(ubasis), myVBasis(vbasis), myRational(false)
{
}

GEO_TPSurf::~GEO_TPSurf()
{
    delete myUBasis;
    delete myVBasis;
}

void
GEO_TPSurf::setUBasis(GB_Basis *basis)
{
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
        setUBasis(s->myUBasis ? s->myUBasis->clone() : nullptr);
        setVBasis(s->myVBasis ? s->myVBasis->clone() : nullptr);
        myRational = s->myRational;
    }
}

bool
GEO_TPSurf::isValid() const
{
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
    return mem;
}

void
GEO_TPSurf::reverse()
{
    GEO_Hull::reverse();
    if (!myUBasis || myUBasis->getLength() < 2)
        return;
    std::vector<fpreal32> &k = myUBasis->getKnots();
    const fpreal32 sum = k.front() + k.back();
    std::reverse(k.begin(), k.end());
    for (fpreal32 &x : k)
        x = sum - x;
}
